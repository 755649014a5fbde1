/*
 * Answers questions about the emulated device: its display profile, its screen metrics and its
 * memory. A profile set by a test wins over the one picked from the environment, and
 * GetSystemMetrics takes its numbers from whichever is in force. Memory works the same way:
 * GlobalMemoryStatus hands out a test's values if there are any, and otherwise passes the text of
 * /proc/meminfo through ParseMemoryStatus. The two overrides are shared by the whole process, one
 * as an atomic pointer and one under a mutex.
 */
#include "platform/device.h"

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace {

// The first entry is the fallback of EnvironmentProfile, so the order matters.
const CDeviceProfile kProfiles[] = {
    {"landscape", 240, 320, 320, 240, 90, 90, 2},
    // The game turns its landscape screen onto the portrait display (by 90 degrees, its default
    // orientation); the player turns the device back to play.
    {"portrait", 240, 320, 240, 320, 0, 90, 2},
    // The larger displays report the 320 x 240 screen a program that is not made for them sees;
    // the system scales the stylus, and the program fills the frame buffer doubled or stretched.
    {"480x640", 480, 640, 320, 240, 90, 90, 1},
    {"480x800", 480, 800, 320, 240, 90, 90, 1},
};

std::atomic<const CDeviceProfile*> g_testProfile{nullptr};
std::mutex g_testMemoryMutex;  // Guards the two below.
bool g_hasTestMemory = false;
MEMORYSTATUS g_testMemory;

// The choice is made on the first call and kept, so a later change of the variable has no effect.
// An unset or unknown name gives the first table entry.
const CDeviceProfile& EnvironmentProfile()
{
    static const CDeviceProfile* profile = [] {
        const char* name = std::getenv("KUVO_DEVICE");
        const CDeviceProfile* found = name ? FindDeviceProfile(name) : nullptr;
        return found ? found : &kProfiles[0];
    }();
    return *profile;
}

DWORD ClampToDword(std::uint64_t value) { return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value); }

}  // namespace

const CDeviceProfile& DeviceProfile()
{
    const CDeviceProfile* test = g_testProfile.load();
    return test ? *test : EnvironmentProfile();
}

const CDeviceProfile* FindDeviceProfile(std::string_view name)
{
    // Two screen sizes serve as aliases; matching is exact, case included.
    if (name == "240x320") {
        name = "portrait";
    } else if (name == "320x240") {
        name = "landscape";
    }
    for (const CDeviceProfile& profile : kProfiles) {
        if (name == profile.name) {
            return &profile;
        }
    }
    return nullptr;
}

// Keeps the pointer, not a copy, so a test's profile must outlive its use.
void SetDeviceProfileForTesting(const CDeviceProfile* profile) { g_testProfile = profile; }

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return DeviceProfile().screenWidth;
    case SM_CYSCREEN:
        return DeviceProfile().screenHeight;
    default:
        return 0;
    }
}

void ParseMemoryStatus(std::string_view meminfo, MEMORYSTATUS* status)
{
    std::uint64_t totalKb = 0, availableKb = 0, freeKb = 0, swapTotalKb = 0, swapFreeKb = 0;
    bool haveAvailable = false;
    std::istringstream lines{std::string(meminfo)};
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        if (!(fields >> key >> value)) {
            continue;
        }
        if (key == "MemTotal:") {
            totalKb = value;
        } else if (key == "MemAvailable:") {
            availableKb = value;
            haveAvailable = true;
        } else if (key == "MemFree:") {
            freeKb = value;
        } else if (key == "SwapTotal:") {
            swapTotalKb = value;
        } else if (key == "SwapFree:") {
            swapFreeKb = value;
        }
    }
    // Older kernels have no MemAvailable line; free memory then stands in for it.
    if (!haveAvailable) {
        availableKb = freeKb;
    }
    *status = MEMORYSTATUS{};
    status->dwLength = sizeof(MEMORYSTATUS);
    // With 4000 kB in total and 1000 available this is 100 - 25 = 75 percent in use. The zero test
    // avoids a division by zero on text without MemTotal.
    status->dwMemoryLoad = totalKb == 0 ? 0 : static_cast<DWORD>(100 - (availableKb * 100) / totalKb);
    status->dwTotalPhys = ClampToDword(totalKb * 1024);
    status->dwAvailPhys = ClampToDword(availableKb * 1024);
    status->dwTotalPageFile = ClampToDword(swapTotalKb * 1024);
    status->dwAvailPageFile = ClampToDword(swapFreeKb * 1024);
    // The handheld gave each process a 32 MB slot; report that, all of it free.
    status->dwTotalVirtual = 32u * 1024 * 1024;
    status->dwAvailVirtual = 32u * 1024 * 1024;
}

void SetMemoryStatusForTesting(const MEMORYSTATUS* status)
{
    std::lock_guard lock(g_testMemoryMutex);
    g_hasTestMemory = status != nullptr;
    if (status) {
        g_testMemory = *status;
    }
}

void GlobalMemoryStatus(MEMORYSTATUS* status)
{
    {
        std::lock_guard lock(g_testMemoryMutex);
        if (g_hasTestMemory) {
            *status = g_testMemory;
            return;
        }
    }
    std::ifstream file("/proc/meminfo");
    std::stringstream text;
    // If the file cannot be read the text stays empty, and the parser then reports zero physical
    // memory and page file.
    text << file.rdbuf();
    ParseMemoryStatus(text.str(), status);
}
