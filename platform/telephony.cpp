/*
 * Keeps the open application and line handles in two sets and refuses calls whose handle is not in
 * them. lineInitialize yields the application handle that lineOpen checks, and lineOpen yields the
 * line handle that lineGetGeneralInfo needs to write the serial number into the caller's record.
 * The sets and the test faults share one mutex. Handle checks come before the fault flags, so a
 * bad handle gets its own error even while a fault is set.
 */
#include "platform/telephony.h"

#include "platform/serial_number.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>

// Both types are empty: an object's address is its whole identity, serving as handle and as set
// key.
struct KtLineApp {};
struct KtLine {};

namespace {

// Which handles are open, so a wrong or doubled close is refused and tests can count.
struct CTelephonyState {
    std::mutex mutex;
    std::set<KtLineApp*> applications;
    std::set<KtLine*> lines;
    STelephonyFaults faults;
};

CTelephonyState& State()
{
    static CTelephonyState* state = new CTelephonyState;  // Never destroyed: closes may run at exit.
    return *state;
}

constexpr DWORD kFixedBytes = sizeof(LINEGENERALINFO);

}  // namespace

LONG lineInitialize(LPHLINEAPP lineApp, HINSTANCE, LINECALLBACK, LPCWSTR, LPDWORD deviceCount)
{
    // The caller's handle is cleared before the other checks, so a failed call leaves null there.
    if (lineApp == nullptr) return LINEERR_OPERATIONFAILED;
    *lineApp = nullptr;
    CTelephonyState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.faults.initialize) return LINEERR_OPERATIONFAILED;
    *lineApp = new KtLineApp;
    state.applications.insert(*lineApp);
    if (deviceCount != nullptr) *deviceCount = 1;
    return 0;
}

LONG lineNegotiateExtVersion(HLINEAPP lineApp, DWORD deviceId, DWORD, DWORD extLowVersion, DWORD extHighVersion,
                             LPDWORD extVersion)
{
    CTelephonyState& state = State();
    std::lock_guard lock(state.mutex);
    // The handle is only compared by address, not dereferenced, so a stale or null one is answered
    // with an error.
    if (state.applications.count(lineApp) == 0) return LINEERR_INVALAPPHANDLE;
    if (deviceId != 0) return LINEERR_BADDEVICEID;
    // The top of the asked range is granted: 1 to 3 gives 3.
    if (state.faults.negotiate || extLowVersion > extHighVersion) return LINEERR_OPERATIONFAILED;
    if (extVersion != nullptr) *extVersion = extHighVersion;
    return 0;
}

LONG lineOpen(HLINEAPP lineApp, DWORD deviceId, LPHLINE line, DWORD, DWORD, DWORD_PTR, DWORD, DWORD, LPVOID)
{
    if (line == nullptr) return LINEERR_OPERATIONFAILED;
    *line = nullptr;
    CTelephonyState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.applications.count(lineApp) == 0) return LINEERR_INVALAPPHANDLE;
    if (deviceId != 0) return LINEERR_BADDEVICEID;
    if (state.faults.open) return LINEERR_OPERATIONFAILED;
    *line = new KtLine;
    state.lines.insert(*line);
    return 0;
}

LONG lineGetGeneralInfo(HLINE line, LPLINEGENERALINFO info)
{
    {
        // This block releases the mutex before the setting is read and the record filled.
        CTelephonyState& state = State();
        std::lock_guard lock(state.mutex);
        if (state.lines.count(line) == 0) return LINEERR_INVALLINEHANDLE;
        if (state.faults.generalInfo) return LINEERR_OPERATIONFAILED;
    }
    if (info == nullptr || info->dwTotalSize < kFixedBytes) return LINEERR_STRUCTURETOOSMALL;
    // Saved because the reset below zeroes the caller's size too.
    const DWORD totalSize = info->dwTotalSize;
    *info = LINEGENERALINFO{};
    info->dwTotalSize = totalSize;
    const std::u16string serial = DeviceSerialNumberSetting();
    // A 15-character serial takes (15 + 1) * 2 = 32 bytes, so 52 + 32 = 84 are needed. With less
    // room the call still answers 0, leaving the serial's size and offset 0.
    const auto serialBytes = static_cast<DWORD>((serial.size() + 1) * sizeof(char16_t));
    info->dwNeededSize = kFixedBytes + serialBytes;
    info->dwUsedSize = kFixedBytes;
    if (info->dwNeededSize <= totalSize) {
        // The texts live in the caller's record right after the fixed part.
        BYTE* text = reinterpret_cast<BYTE*>(info) + kFixedBytes;
        // Runs one past the end to write the terminator, low byte first.
        for (std::size_t i = 0; i <= serial.size(); ++i) {
            const char16_t unit = i < serial.size() ? serial[i] : u'\0';
            text[2 * i] = static_cast<BYTE>(unit & 0xFF);
            text[2 * i + 1] = static_cast<BYTE>(unit >> 8);
        }
        info->dwSerialNumberSize = serialBytes;
        info->dwSerialNumberOffset = kFixedBytes;
        info->dwUsedSize = info->dwNeededSize;
    }
    return 0;
}

LONG lineClose(HLINE line)
{
    CTelephonyState& state = State();
    std::lock_guard lock(state.mutex);
    // Only a handle still in the set reaches the delete, so a second close cannot free it twice.
    if (state.lines.erase(line) == 0) return LINEERR_INVALLINEHANDLE;
    delete line;
    return 0;
}

LONG lineShutdown(HLINEAPP lineApp)
{
    CTelephonyState& state = State();
    std::lock_guard lock(state.mutex);
    // Lines are not tied to their application: those still open stay counted until lineClose.
    if (state.applications.erase(lineApp) == 0) return LINEERR_INVALAPPHANDLE;
    delete lineApp;
    return 0;
}

void SetTelephonyFaults(const STelephonyFaults& faults)
{
    CTelephonyState& state = State();
    std::lock_guard lock(state.mutex);
    // Replaces all the flags at once, and they hold until the next call.
    state.faults = faults;
}

int OpenLineApplications()
{
    CTelephonyState& state = State();
    std::lock_guard lock(state.mutex);
    return static_cast<int>(state.applications.size());
}

int OpenLines()
{
    CTelephonyState& state = State();
    std::lock_guard lock(state.mutex);
    return static_cast<int>(state.lines.size());
}
