/*
 * Runs the splash from its first paint to its own deletion. OnActivate starts a timer; the first
 * Draw plays the fade-in and the bar, later ones paint a single frame. A key or timer message in
 * OnMessage leads to LeaveToMainMenu, which fades out, shows the menu and deletes the object. The
 * animations sleep on the calling thread, so its messages wait until they end. The first-draw flag
 * is static and outlives a splash.
 */
#include "game/menu/splash_screen.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "game/app/game_app.h"
#include "game/menu/main_menu_screen.h"
#include "game/menu/skin_widgets.h"
#include "platform/clock.h"

namespace {

bool s_neverDrawn = true;

}  // namespace

void CSplashScreen::ResetFirstDraw() { s_neverDrawn = true; }

CSplashScreen::CSplashScreen() : CAppScreen(1, 0, 0, 320, 240, nullptr), m_skin(std::make_unique<CKtSkinData>())
{
    CGameApp* game = GetGameApp();
    // Loaded before the pictures are added, because AddSkinPicture looks up place and bitmap at
    // once.
    m_skin->Load(game != nullptr ? game->GetInstance() : nullptr, kSplashSkin);
    AddSkinPicture(this, 1, 2, game != nullptr ? game->m_pSkinMain : nullptr, "wndBackground", true);
    AddSkinPicture(this, 2, 3, m_skin.get(), "wndSplashProgressFrame");
    AddSkinPicture(this, 3, 3, m_skin.get(), "wndVelnorLogo");
    AddSkinPicture(this, 4, 3, m_skin.get(), "wndSplashCopyRight");
    AddSkinPicture(this, 5, 3, m_skin.get(), "wndKuvoBmp");
}

// m_skin belongs to this class and would be destroyed before the inherited layers, so they are
// emptied by hand while the bitmaps still exist.
CSplashScreen::~CSplashScreen()
{
    // The pictures borrow the splash container's bitmaps: they go first.
    m_layers.clear();
}

LRESULT CSplashScreen::OnActivate(CKtApp* app)
{
    SetWidgetTimer(this, kTimerId, kShowMs);
    return 0;
}

void CSplashScreen::DrawSplash(CKtCanvas* canvas) { DrawLayers(canvas); }

void CSplashScreen::DrawBar(CKtCanvas* canvas)
{
    int width = 0;
    int height = 0;
    CSurface* bar = m_skin->GetBitmap("wndSplashProgress");
    if (bar == nullptr || m_skin->GetPixels("wndSplashProgress", &width, &height) == nullptr) return;
    POINT position{0, 0};
    m_skin->GetPosition("wndSplashProgress", &position);
    // Multiplying before dividing keeps the integer result useful: a bar 150 pixels wide at 20
    // percent shows 20 * 150 / 100 = 30 pixels, while 20 / 100 first would give 0.
    const int shown = m_progress * width / 100;
    if (shown > 0) canvas->DrawBitmap(position.x, position.y, shown, height, bar, 0, 0, 0xFFFFFFFF, 100, 0);
}

int CSplashScreen::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr) return 0;
    RECT saved;
    if (s_neverDrawn) {
        s_neverDrawn = false;
        CKtCanvas picture(canvas->GetWidth(), canvas->GetHeight());
        DrawSplash(&picture);
        // Eleven steps from full black to the plain picture, which is composed once off screen and
        // copied for each step.
        for (int alpha = 100; alpha >= 0; alpha -= 10) {
            PresentFadeStep(canvas, &picture, alpha);
            Sleep(10);
        }
        // Six frames, from 0 to 100 percent. Progress is left at 100, so later paints show the
        // full bar unless SetProgress changes it.
        for (int progress = 0; progress <= 100; progress += 20) {
            SetProgress(progress);
            canvas->BeginPaint(nullptr, &saved);
            DrawSplash(canvas);
            DrawBar(canvas);
            canvas->EndPaint(&saved);
            Sleep(55);
        }
    }
    canvas->BeginPaint(nullptr, &saved);
    DrawSplash(canvas);
    DrawBar(canvas);
    canvas->EndPaint(&saved);
    return 1;
}

LRESULT CSplashScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    // The volume keys do not end the splash; they go on to the base class.
    const bool key = (message == WM_KEYDOWN || message == WM_KEYUP) && wParam != KEY_VOLUME_UP && wParam != KEY_VOLUME_DOWN;
    if (key || message == KTM_TIMER) {
        *handled = 1;
        LeaveToMainMenu();  // Nothing of the splash is touched afterwards.
        return 0;
    }
    return CAppScreen::OnMessage(app, message, wParam, lParam, handled);
}

void CSplashScreen::LeaveToMainMenu()
{
    KillWidgetTimer(this, kTimerId);
    CKtCanvas* canvas = GetAppCanvas();
    if (canvas != nullptr) {
        // If the splash was never painted, this call plays the whole fade-in and bar first.
        Draw(canvas);
        CKtCanvas picture(canvas->GetWidth(), canvas->GetHeight());
        DrawSplash(&picture);
        DrawBar(&picture);
        for (int alpha = 0; alpha <= 100; alpha += 10) {
            PresentFadeStep(canvas, &picture, alpha);
            Sleep(5);
        }
    }
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    if (game->m_pMainMenu == nullptr) game->m_pMainMenu = new CMainMenuScreen;
    game->m_pMainMenu->Show();
    // The application's pointer is cleared before the deletion so that it does not dangle.
    // Deleting itself means the splash must have been made with new.
    if (game->m_pSplash == this) game->m_pSplash = nullptr;
    delete this;
}
