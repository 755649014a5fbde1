// A modal screen with an optional time-out, close-on-input modes and a light white veil over
// everything below it.
#pragma once

#include "framework/screens/screen.h"

class CKtPopup : public CKtScreen {
public:
    enum ECloseMode : int { CLOSE_NONE = 0, CLOSE_ON_PEN = 1, CLOSE_ON_KEY = 2 };
    static constexpr UINT kTimeoutTimerId = 1;

    CKtPopup(int id, int x, int y, int width, int height, CKtObject* parent);

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    int EndModal(int result) override;
    // Runs modally; with a time-out other than -1 the run ends with 0 after that many ms.
    virtual int DoModalTimeout(int timeoutMs);

    void SetBackdropAlpha(int alpha) { m_backdropAlpha = alpha; }
    void SetCloseMode(int mode) { m_closeMode = mode; }
    void SetFillColor(COLORREF colour) { m_fillColor = colour; }
    void SetFrameColor(COLORREF colour) { m_frameColor = colour; }
    void SetBoxAlpha(int alpha) { m_boxAlpha = alpha; }

protected:
    COLORREF m_fillColor = 0xC0C0C0;
    COLORREF m_frameColor = 0xC0C0C0;
    int m_boxAlpha = 100;
    int m_backdropAlpha = 30;
    int m_closeMode = CLOSE_NONE;
};
