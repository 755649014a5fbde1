/*
 * Draws one borrowed picture at the control's screen position, in the control's size.
 */
#include "framework/controls/picture.h"

#include "framework/canvas/canvas.h"
#include "framework/widgets/layer.h"

#include <utility>

CKtPicture::CKtPicture(int id, int x, int y, int width, int height, CSurface* picture, CKtObject* parent)
    : CKtControl(id, nullptr, parent), m_image(picture)
{
    // Inclusive edges: y 5 with height 10 gives bottom 14.
    const RECT rect{x, y, x + width - 1, y + height - 1};
    CKtControl::SetRect(&rect);
}

int CKtPicture::Draw(CKtCanvas* canvas)
{
    // No picture is a normal state that simply draws nothing.
    if (canvas == nullptr || m_image == nullptr || !IsVisible()) return 0;
    if (GetLayer() != nullptr && !GetLayer()->IsVisible()) return 0;
    POINT position;
    GetScreenPos(&position);
    canvas->DrawBitmap(position.x, position.y, GetWidth(), GetHeight(), m_image, 0, 0, m_colorKey, m_alpha, 0);
    return 1;
}

// The previous picture is returned, so a caller that owns it can release it or put it back.
CSurface* CKtPicture::SetImage(CSurface* picture) { return std::exchange(m_image, picture); }
COLORREF CKtPicture::SetColorKey(COLORREF key) { return std::exchange(m_colorKey, key); }
int CKtPicture::SetAlpha(int alpha) { return std::exchange(m_alpha, alpha); }
