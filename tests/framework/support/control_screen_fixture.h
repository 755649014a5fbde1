// A running headless application with a memory canvas and a full-screen recording screen, for the
// tests of controls, lists, edit boxes and the keyboard.
#pragma once

#include "framework/app/app_globals.h"
#include "framework/canvas/canvas.h"
#include "framework/render/surface.h"
#include "tests/framework/support/screen_test_support.h"
#include "tests/framework/support/test_app.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

class ControlScreenTest : public ::testing::Test {
protected:
    static constexpr COLORREF kBackground = 0x102030;

    ControlScreenTest()
    {
        m_fixture.App().SetCanvas(new CKtCanvas(320, 240));
        m_screen = new CRecordingScreen(1, 0, 0, 320, 240, nullptr, &m_log);
        m_screen->Show();  // The application owns it from here on.
        ClearCanvas();
        m_log.clear();
    }
    ~ControlScreenTest() override { ForgetLaterActions(); }

    CKtCanvas* Canvas() { return GetAppCanvas(); }
    void ClearCanvas() { Canvas()->FillRect(0, 0, 319, 239, kBackground, kBackground, 100); }
    COLORREF PixelAt(int x, int y) { return Canvas()->GetSurface()->GetPixel(x, y); }
    CHeadlessHarness& Harness() { return m_fixture.Harness(); }
    CKtApp& App() { return m_fixture.App(); }

    template <class TControl>
    TControl* Add(unsigned layer, TControl* control)
    {
        m_screen->AddChild(layer, control);
        return control;
    }
    // The (control id, code) pairs the screen was notified of, then forgotten.
    std::vector<std::pair<int, int>> TakeNotifications()
    {
        auto notifications = m_screen->Notifications();
        m_log.clear();
        return notifications;
    }

    CAppFixture m_fixture;
    std::vector<CScreenEvent> m_log;
    CRecordingScreen* m_screen = nullptr;
};
