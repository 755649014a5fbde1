// The version of the handheld's operating system that the platform reports. The default device
// reports 5.2; tests and device profiles may report another.
#pragma once

#include "platform/base/types.h"

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize = 0;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    WCHAR szCSDVersion[128] = {};
};

BOOL GetVersionExW(OSVERSIONINFOW* info);

// Sets the version reported from now on (KUVO_OS_VERSION="major.minor" sets it at start-up).
void SetReportedOsVersion(DWORD major, DWORD minor);
