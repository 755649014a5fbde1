/*
 * Brings up and tears down an application with a real main window on the headless device, and
 * supplies widgets that log the messages they get. CAppFixture's members build the harness, then
 * the device root, then the application, and are destroyed in the reverse order, so the
 * application goes while its device folder still exists. The logs belong to the test and must
 * outlive the widgets writing to them.
 */
#include "tests/framework/support/test_app.h"

#include "framework/app/entry.h"
#include "framework/app/framework_messages.h"
#include "platform/registry.h"
#include "platform/window.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

CTempDeviceRoot::CTempDeviceRoot()
{
    char pattern[] = "/tmp/kuvo-test-XXXXXX";
    // mkdtemp fills in the X's of the array in place, so the pattern has to be a writable array
    // and not a literal.
    m_path = mkdtemp(pattern);
    if (const char* previous = std::getenv("KUVO_DEVICE_ROOT")) {
        // The old value is copied because the setenv below may invalidate the pointer getenv
        // returned.
        m_previous = previous;
        m_hadPrevious = true;
    }
    setenv("KUVO_DEVICE_ROOT", (m_path + "/device").c_str(), 1);
}

CTempDeviceRoot::~CTempDeviceRoot()
{
    if (m_hadPrevious) {
        setenv("KUVO_DEVICE_ROOT", m_previous.c_str(), 1);
    } else {
        unsetenv("KUVO_DEVICE_ROOT");
    }
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void CTestApp::GetCreateParams(KtCreateParams* params)
{
    params->title = u"Test";
    params->windowClass = u"TestApplication";
    params->width = 320;
    params->height = 240;
    params->orientation = m_orientation;
}

void CTestScreen::SetCapture(CKtObject* child)
{
    // The container notes which child captures, while the application is given the screen itself,
    // so captured input still enters through the screen.
    CKtContainer::SetCapture(child);
    if (GetApp()) {
        GetApp()->SetCapture<CKtObject>(this);
    }
}

void CTestScreen::ReleaseCapture()
{
    CKtContainer::ReleaseCapture();
    if (GetApp()) {
        GetApp()->ReleaseCapture();
    }
}

LRESULT CTestScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    m_log->push_back({GetId(), message, wParam, lParam, app && app->IsDisplayActive(), app && app->IsSuspended()});
    if (m_handleEverything) {
        *handled = 1;
    }
    return 0;
}

CRecordingControl::CRecordingControl(int id, const RECT& rect, CKtObject* parent, std::vector<CSeenMessage>* log, bool focusable)
    : CKtControl(id, rect, nullptr, parent), m_log(log)
{
    const CKtRectRegion region(rect);
    // Hit testing passes over a control that has no region, so the pen would never reach this one
    // without it.
    SetRegion(&region);
    SetFocusable(focusable);
}

LRESULT CRecordingControl::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    m_log->push_back({GetId(), message, wParam, lParam, app && app->IsDisplayActive(), app && app->IsSuspended()});
    // Focus is accepted whatever m_handlePen says; that flag only decides whether pen messages
    // stop here or go on to the parent.
    if (message == KTM_SETFOCUS || (m_handlePen && IsPenMessage(message))) {
        *handled = 1;
    }
    return 0;
}

CAppFixture::CAppFixture(int orientation, const char* profile) : m_app(orientation)
{
    // The profile is set before the parameters are prepared and the window is created. It is a
    // global setting, which the destructor puts back to null.
    SetDeviceProfileForTesting(FindDeviceProfile(profile));
    const KtCreateParams params = PrepareCreateParams(&m_app);
    RegisterMainWindowClass(nullptr, params);
    m_window = CreateMainWindow(nullptr, params, &m_app);
    m_app.SetParams(params);
    m_app.ComputeScreenAngle();
    m_harness.RunUntilIdle();
}

CAppFixture::~CAppFixture() { SetDeviceProfileForTesting(nullptr); }

void CAppFixture::SetRotationAngle(DWORD angle)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\System\\GDI\\Rotation", 0, nullptr, 0, 0, nullptr, &key, nullptr);
    RegSetValueExW(key, u"Angle", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&angle), sizeof(angle));
    RegCloseKey(key);
}

// RECT edges are inclusive here: MakeRect(10, 20, 200, 100) gives right 209 and bottom 119.
RECT MakeRect(int left, int top, int width, int height) { return RECT{left, top, left + width - 1, top + height - 1}; }
