/*
 * Drives the telephony line calls in order: initialize, negotiate, open, read the general
 * information, close, shut down. One test follows the serial number from its setting to the
 * returned record, the other makes one step fail at a time and counts what remains open. Faults
 * and open counts are shared state outside the tests, so each pass closes what it opened.
 */
#include "platform/telephony.h"

#include "platform/registry.h"
#include "platform/serial_number.h"
#include "tests/platform/support/device_root_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The general information as the serial-number steps ask for it: a 180-byte record.
std::u16string SerialThroughLine()
{
    HLINEAPP app = nullptr;
    HLINE line = nullptr;
    // Only EXPECT works here, since gtest's ASSERT macros need a function returning void. After a
    // failure the later steps still run.
    EXPECT_EQ(lineInitialize(&app, nullptr, nullptr, nullptr, nullptr), 0);
    DWORD extVersion = 0;
    EXPECT_EQ(lineNegotiateExtVersion(app, 0, 0x10003, 0x20000, 0x20000, &extVersion), 0);
    EXPECT_EQ(lineOpen(app, 0, &line, 0x20000, 0, 0, LINECALLPRIVILEGE_NONE, 0, nullptr), 0);
    alignas(LINEGENERALINFO) BYTE record[180] = {};
    auto* info = reinterpret_cast<LPLINEGENERALINFO>(record);
    info->dwTotalSize = sizeof record;
    EXPECT_EQ(lineGetGeneralInfo(line, info), 0);
    DWORD size = 0;
    DWORD offset = 0;
    // The text's size and its offset from the start of the record, both in bytes.
    std::memcpy(&size, record + 36, 4);
    std::memcpy(&offset, record + 40, 4);
    std::u16string serial;
    // Joins byte pairs, low byte first, and stops at a zero unit, the stated size or the record's
    // end. With offset 100 and size 6, it reads at 100, 102 and 104.
    for (DWORD i = offset; size > 0 && i + 1 < offset + size && i + 1 < sizeof record; i += 2) {
        const auto unit = static_cast<char16_t>(record[i] | (record[i + 1] << 8));
        if (unit == 0) break;
        serial.push_back(unit);
    }
    EXPECT_EQ(lineClose(line), 0);
    EXPECT_EQ(lineShutdown(app), 0);
    return serial;
}

}  // namespace

TEST(SerialNumber, ComesFromTheSettingEmptyByDefault)
{
    CDeviceRootEnv device;
    // A value inherited from the surrounding environment would hide the registry's.
    unsetenv("KUVO_SERIAL_NUMBER");
    EXPECT_EQ(SerialThroughLine(), u"");

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\Platform\\Device", 0, nullptr, 0, 0, nullptr, &key, nullptr), 0);
    const char16_t stored[] = u"IMEI-0042";
    // The size is in bytes and includes the terminator: 10 units, 20 bytes.
    ASSERT_EQ(RegSetValueExW(key, u"SerialNumber", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored), sizeof stored), 0);
    RegCloseKey(key);
    EXPECT_EQ(SerialThroughLine(), u"IMEI-0042");

    setenv("KUVO_SERIAL_NUMBER", "ENV-7", 1);
    EXPECT_EQ(SerialThroughLine(), u"ENV-7") << "the environment wins over the registry";
    unsetenv("KUVO_SERIAL_NUMBER");
}

TEST(Telephony, FailingStepsOpenNothingAndClosesAreChecked)
{
    struct Case { const char* name; STelephonyFaults faults; };
    const Case cases[] = {
        {"initialize", {.initialize = true}},
        {"negotiate", {.negotiate = true}},
        {"open", {.open = true}},
        {"general info", {.generalInfo = true}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SetTelephonyFaults(row.faults);
        HLINEAPP app = nullptr;
        HLINE line = nullptr;
        DWORD ext = 0;
        LINEGENERALINFO info;
        info.dwTotalSize = sizeof info;
        const bool initialized = lineInitialize(&app, nullptr, nullptr, nullptr, nullptr) == 0;
        EXPECT_EQ(initialized, !row.faults.initialize);
        EXPECT_EQ(initialized && lineNegotiateExtVersion(app, 0, 0x10003, 0x20000, 0x20000, &ext) == 0,
                  !row.faults.initialize && !row.faults.negotiate);
        // Opening is tried even after a failed negotiation and is expected to succeed, so the
        // "negotiate" row still ends with one open line.
        const bool opened = initialized && lineOpen(app, 0, &line, 0x20000, 0, 0, LINECALLPRIVILEGE_NONE, 0, nullptr) == 0;
        EXPECT_EQ(opened, initialized && !row.faults.open);
        EXPECT_EQ(opened && lineGetGeneralInfo(line, &info) == 0, opened && !row.faults.generalInfo);
        // With "open" failing, no line but one application stays open; with "initialize" failing,
        // neither does.
        EXPECT_EQ(OpenLines(), opened ? 1 : 0);
        EXPECT_EQ(OpenLineApplications(), initialized ? 1 : 0);
        if (opened) {
            EXPECT_EQ(lineClose(line), 0);
        }
        if (initialized) {
            EXPECT_EQ(lineShutdown(app), 0);
        }
        // The line was either closed just above or never opened, so a second close must fail in
        // every row.
        EXPECT_NE(lineClose(line), 0) << "closing what is not open is refused";
        EXPECT_NE(lineShutdown(app), 0);
    }
    // The faults outlive the loop, so they are cleared for whatever test runs next.
    SetTelephonyFaults({});
    EXPECT_EQ(OpenLines(), 0);
    EXPECT_EQ(OpenLineApplications(), 0);
}
