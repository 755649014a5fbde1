/*
 * Appends incoming messages to an event log that the test owns and can share between several
 * screens and popups, so one log holds the order across them; the queries pick out one screen's
 * entries by its id.
 */
#include "tests/framework/support/screen_test_support.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"

LRESULT CRecordingScreen::OnMessage(CKtApp*, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    m_log->push_back({GetId(), message, wParam, lParam});
    if (m_handleEverything) *handled = 1;
    return 0;
}

std::vector<std::pair<int, int>> CRecordingScreen::Notifications() const
{
    // The sender packs the pair into wParam: 0x00030065 yields control id 0x65 and code 3. Ids
    // above 0xFFFF come back as their low 16 bits.
    std::vector<std::pair<int, int>> found;
    for (const CScreenEvent& event : *m_log)
        if (event.screenId == GetId() && event.message == KTM_NOTIFY)
            found.emplace_back(static_cast<int>(event.wParam & 0xFFFF), static_cast<int>(event.wParam >> 16));
    return found;
}

int CRecordingScreen::CountOf(UINT message) const
{
    int count = 0;
    for (const CScreenEvent& event : *m_log)
        if (event.screenId == GetId() && event.message == message) ++count;
    return count;
}

LRESULT CRecordingPopup::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    m_log->push_back({GetId(), message, wParam, lParam});
    return CKtPopup::OnMessage(app, message, wParam, lParam, handled);
}

void RunLater(std::uint64_t afterMs, std::function<void()> action) { RunLaterFrom(100, afterMs, std::move(action)); }
