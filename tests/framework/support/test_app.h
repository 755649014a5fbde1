// A running application on the headless device for framework tests: a fresh device root, the
// headless harness, a small application bound to its main window, and a screen stand-in that
// records what reaches it.
#pragma once

#include "framework/app/app.h"
#include "framework/app/app_globals.h"
#include "framework/widgets/container.h"
#include "framework/widgets/rect_region.h"
#include "platform/device.h"
#include "platform/headless/harness.h"

#include <string>
#include <vector>

// Points KUVO_DEVICE_ROOT at a fresh folder while it lives.
class CTempDeviceRoot {
public:
    CTempDeviceRoot();
    ~CTempDeviceRoot();
    CTempDeviceRoot(const CTempDeviceRoot&) = delete;
    CTempDeviceRoot& operator=(const CTempDeviceRoot&) = delete;

private:
    std::string m_path;
    std::string m_previous;
    bool m_hadPrevious = false;
};

class CTestApp : public CKtApp {
public:
    explicit CTestApp(int orientation = 1) : m_orientation(orientation) {}
    void GetCreateParams(KtCreateParams* params) override;
    int OnInit(GXDisplayProperties*) override { return 1; }
    int OnExit() override { return 0; }

private:
    int m_orientation = 1;
};

// What a recording widget saw: its id, the message, and the application's state at that moment.
struct CSeenMessage {
    int id = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool displayActive = false;
    bool suspended = false;
};

// A top-level screen stand-in: a container with an overlay, which asks the application for the
// capture itself, and records every message its own OnMessage sees.
class CTestScreen : public CKtContainer {
public:
    CTestScreen(int id, const RECT& rect, std::vector<CSeenMessage>* log) : CKtContainer(id, rect, nullptr, nullptr), m_log(log) {}
    void SetCapture(CKtObject* child) override;
    void ReleaseCapture() override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    CKtObject* GetOverlayObject() const override { return m_pOverlay; }
    void SetOverlay(CKtObject* overlay) { m_pOverlay = overlay; }
    bool m_handleEverything = false;

private:
    std::vector<CSeenMessage>* m_log;
    CKtObject* m_pOverlay = nullptr;
};

// A control with a rectangular region that records what reaches it and may take the focus.
class CRecordingControl : public CKtControl {
public:
    CRecordingControl(int id, const RECT& rect, CKtObject* parent, std::vector<CSeenMessage>* log, bool focusable = true);
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    bool m_handlePen = true;

private:
    std::vector<CSeenMessage>* m_log;
};

// Harness, device root, device profile and an application with its main window.
class CAppFixture {
public:
    explicit CAppFixture(int orientation = 1, const char* profile = "landscape");
    ~CAppFixture();

    CHeadlessHarness& Harness() { return m_harness; }
    CTestApp& App() { return m_app; }
    HWND Window() const { return m_window; }
    // Stores the display rotation angle in the registry.
    static void SetRotationAngle(DWORD angle);

private:
    CHeadlessHarness m_harness;
    CTempDeviceRoot m_root;
    CTestApp m_app;
    HWND m_window = nullptr;
};

RECT MakeRect(int left, int top, int width, int height);
