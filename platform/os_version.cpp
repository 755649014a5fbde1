/*
 * Keeps one process-wide version number and hands it out through GetVersionExW. The environment is
 * read once, on first use, and SetReportedOsVersion replaces the numbers afterwards.
 */
#include "platform/os_version.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr DWORD kPlatformIdHandheld = 3;

struct SReportedVersion {
    std::atomic<DWORD> major{5};
    std::atomic<DWORD> minor{2};

    SReportedVersion()
    {
        const char* text = std::getenv("KUVO_OS_VERSION");
        unsigned majorRead = 0;
        unsigned minorRead = 0;
        // Both numbers must parse: "6.1" gives 6 and 1, while "6" alone leaves the default 5.2.
        if (text && std::sscanf(text, "%u.%u", &majorRead, &minorRead) == 2) {
            major = majorRead;
            minor = minorRead;
        }
    }
};

SReportedVersion& Reported()
{
    static SReportedVersion version;
    return version;
}

}  // namespace

BOOL GetVersionExW(OSVERSIONINFOW* info)
{
    if (!info) return FALSE;
    info->dwMajorVersion = Reported().major;
    info->dwMinorVersion = Reported().minor;
    info->dwBuildNumber = 1;
    info->dwPlatformId = kPlatformIdHandheld;
    info->szCSDVersion[0] = 0;
    return TRUE;
}

void SetReportedOsVersion(DWORD major, DWORD minor)
{
    Reported().major = major;
    Reported().minor = minor;
}
