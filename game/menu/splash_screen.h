// The first screen: shown while the program loads, it fades in from black and runs its progress
// bar; after five seconds or at a key press it fades out to black and hands over to the main menu.
#pragma once

#include "game/app/app_screen.h"

#include <memory>

class CKtSkinData;

class CSplashScreen : public CAppScreen {
public:
    static constexpr UINT kTimerId = 1;
    static constexpr UINT kShowMs = 5000;
    static constexpr UINT kSplashSkin = 101;

    CSplashScreen();
    ~CSplashScreen() override;

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    LRESULT OnActivate(CKtApp* app) override;

    void SetProgress(int percent) { m_progress = percent; }
    int GetProgress() const { return m_progress; }

    // Marks the splash as never drawn, so the next splash fades in again (for a new start).
    static void ResetFirstDraw();

private:
    void DrawSplash(CKtCanvas* canvas);
    void DrawBar(CKtCanvas* canvas);
    // Fades to black, makes and shows the main menu, and deletes this splash.
    void LeaveToMainMenu();

    int m_progress = 0;
    std::unique_ptr<CKtSkinData> m_skin;
};
