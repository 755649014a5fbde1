/*
 * Blends a dialog into the picture already on the target. CSoftPanel::Draw hands itself to
 * DrawDialogSoftly, which takes any CKtPopup; whatever lies beneath must be drawn first, because
 * edge pixels mix with it.
 */
#include "game/table/soft_panel.h"

#include "engine/drawing/ball_drawing.h"
#include "framework/canvas/canvas.h"
#include "game/table/soft_blit.h"

CSoftPanel::CSoftPanel(int id, int x, int y, int width, int height, void* reserved, CKtObject* parent)
    : CKtSkinDialog(id, x, y, width, height, reserved, parent)
{
    SetBackdropAlpha(0);
    SetBounds(x, y, width, height);
}

int CSoftPanel::Draw(CKtCanvas* canvas)
{
    DrawDialogSoftly(*this, canvas, m_keyColor);
    return 1;
}

void DrawDialogSoftly(CKtPopup& dialog, CKtCanvas* target, COLORREF key)
{
    if (target == nullptr || target->GetSurface() == nullptr) return;
    CKtCanvas composed(target->GetWidth(), target->GetHeight());
    composed.FillRect(0, 0, target->GetWidth(), target->GetHeight(), key, key, 100);
    // The qualified call bypasses the virtual Draw; for a CSoftPanel that one would come back here
    // without end.
    dialog.CKtPopup::Draw(&composed);
    target->BeginPaint(nullptr, nullptr);
    SoftBackdropCopy(RowsOf(*target), RowsOf(composed), 0, 0, key, 1, 1000);
    // The copy wrote past the canvas's own operations: present the dialog's area.
    POINT position{};
    dialog.GetScreenPos(&position);
    // The right and bottom edges are inclusive: a dialog 100 wide at x = 20 ends at 119.
    const RECT area{position.x, position.y, position.x + dialog.GetWidth() - 1, position.y + dialog.GetHeight() - 1};
    RECT saved{};
    target->BeginPaint(&area, &saved);
    target->EndPaint(&saved);
    target->EndPaint(nullptr);
}
