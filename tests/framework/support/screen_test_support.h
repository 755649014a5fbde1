// Screens for the controls' and screens' tests: a screen that records what reaches its own
// OnMessage (notifications included), and one-shot actions run from an application timer, so a
// test can act while a modal run is going on.
#pragma once

#include "framework/screens/popup.h"
#include "framework/screens/screen.h"
#include "tests/framework/support/later_actions.h"

#include <functional>
#include <vector>

struct CScreenEvent {
    int screenId = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// A screen recording every message its own OnMessage receives. It handles nothing unless told to.
class CRecordingScreen : public CKtScreen {
public:
    CRecordingScreen(int id, int x, int y, int width, int height, CKtObject* parent, std::vector<CScreenEvent>* log)
        : CKtScreen(id, x, y, width, height, parent), m_log(log)
    {
    }
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    // The (control id, code) pairs of the notifications received, in order.
    std::vector<std::pair<int, int>> Notifications() const;
    int CountOf(UINT message) const;
    bool m_handleEverything = false;

private:
    std::vector<CScreenEvent>* m_log;
};

// A popup that records its own messages too (a plain popup handles paint, time-out and close modes).
class CRecordingPopup : public CKtPopup {
public:
    CRecordingPopup(int id, int x, int y, int width, int height, CKtObject* parent, std::vector<CScreenEvent>* log)
        : CKtPopup(id, x, y, width, height, parent), m_log(log)
    {
    }
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

private:
    std::vector<CScreenEvent>* m_log;
};

// Runs the action once, afterMs from now, from the message loop that is running then (a modal
// run's included). Ids from 100 up; every action is dropped when the test ends (ForgetLaterActions).
void RunLater(std::uint64_t afterMs, std::function<void()> action);
