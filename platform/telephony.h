// Telephony stand-ins for reading the device's serial number: the line-device calls the
// serial-number steps make, over a single line device 0 that answers the serial-number setting
// (platform/serial_number.h). Each call answers 0 on success and a negative code on failure, as
// the handheld's do. Tests can make any step fail and can count what is still open, to check that
// a caller closes exactly what it opened.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

struct KtLineApp;
struct KtLine;
using HLINEAPP = KtLineApp*;
using LPHLINEAPP = HLINEAPP*;
using HLINE = KtLine*;
using LPHLINE = HLINE*;
using DWORD_PTR = std::uintptr_t;
using LINECALLBACK = void (*)(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2,
                              DWORD_PTR param3);

inline constexpr LONG LINEERR_OPERATIONFAILED = static_cast<LONG>(0x80000048);
inline constexpr LONG LINEERR_BADDEVICEID = static_cast<LONG>(0x80000002);
inline constexpr LONG LINEERR_INVALLINEHANDLE = static_cast<LONG>(0x8000002B);
inline constexpr LONG LINEERR_INVALAPPHANDLE = static_cast<LONG>(0x80000015);
inline constexpr LONG LINEERR_STRUCTURETOOSMALL = static_cast<LONG>(0x8000004D);
inline constexpr DWORD LINECALLPRIVILEGE_NONE = 0x1;

// The line's general information. The texts follow the fixed part inside the caller's record:
// each is a size in bytes and an offset from the record's start (UTF-16, zero-terminated).
struct LINEGENERALINFO {
    DWORD dwTotalSize = 0;   // Set by the caller: the whole record, fixed part and room for texts.
    DWORD dwNeededSize = 0;
    DWORD dwUsedSize = 0;
    DWORD dwManufacturerSize = 0;
    DWORD dwManufacturerOffset = 0;
    DWORD dwModelSize = 0;
    DWORD dwModelOffset = 0;
    DWORD dwRevisionSize = 0;
    DWORD dwRevisionOffset = 0;
    DWORD dwSerialNumberSize = 0;    // At byte 36 of the record.
    DWORD dwSerialNumberOffset = 0;  // At byte 40.
    DWORD dwSubscriberNumberSize = 0;
    DWORD dwSubscriberNumberOffset = 0;
};
using LPLINEGENERALINFO = LINEGENERALINFO*;
static_assert(sizeof(LINEGENERALINFO) == 52, "the fixed part of the general information is 52 bytes");

LONG lineInitialize(LPHLINEAPP lineApp, HINSTANCE instance, LINECALLBACK callback, LPCWSTR appName, LPDWORD deviceCount);
LONG lineNegotiateExtVersion(HLINEAPP lineApp, DWORD deviceId, DWORD apiVersion, DWORD extLowVersion,
                             DWORD extHighVersion, LPDWORD extVersion);
LONG lineOpen(HLINEAPP lineApp, DWORD deviceId, LPHLINE line, DWORD apiVersion, DWORD extVersion,
              DWORD_PTR callbackInstance, DWORD privileges, DWORD mediaModes, LPVOID callParams);
// Fills the record (dwTotalSize bytes, set by the caller) with the line's general information;
// the serial number text is placed after the fixed part when it fits, and its size is 0 when it
// does not (dwNeededSize then tells what would). Answers 0 on success.
LONG lineGetGeneralInfo(HLINE line, LPLINEGENERALINFO info);
LONG lineClose(HLINE line);
LONG lineShutdown(HLINEAPP lineApp);

// For tests: which calls fail, and how many applications and lines are open now.
struct STelephonyFaults {
    bool initialize = false;
    bool negotiate = false;
    bool open = false;
    bool generalInfo = false;
};
void SetTelephonyFaults(const STelephonyFaults& faults);
int OpenLineApplications();
int OpenLines();
