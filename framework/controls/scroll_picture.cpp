/*
 * Shows part of a larger picture through a fixed viewport. Scroll moves the offset into the
 * picture and notifies the parent at either end; it does not repaint, and Draw uses the new
 * offset.
 */
#include "framework/controls/scroll_picture.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/render/surface.h"

#include <algorithm>
#include <utility>

CKtScrollPicture::CKtScrollPicture(int id, const RECT* rect, CSurface* picture, CKtObject* parent)
    : CKtControl(id, nullptr, parent), m_picture(picture)
{
    SetRect(rect);
    // The offset starts at the viewport's corner, not at zero: with a top of 40 the picture can
    // first scroll up by 40.
    m_origin = {rect->left, rect->top};
}

void CKtScrollPicture::SetRect(const RECT* rect)
{
    CKtControl::SetRect(rect);
    m_viewport = *rect;
}

CSurface* CKtScrollPicture::SetPicture(CSurface* picture) { return std::exchange(m_picture, picture); }
COLORREF CKtScrollPicture::SetColorKey(COLORREF key) { return std::exchange(m_colorKey, key); }

int CKtScrollPicture::Scroll(int dy)
{
    if (dy <= 0) {
        // The distance comes back positive: an offset of 20 scrolled by -30 stops at 0 and returns
        // 20.
        const int moved = std::min(m_origin.y, -dy);
        m_origin.y -= moved;
        if (m_origin.y == 0) {
            int handled = 0;
            NotifyParent(this, KTN_SCROLLTOP, &handled);
        }
        return moved;
    }
    // A picture shorter than the viewport has no room to scroll down (never a negative room).
    const int pictureHeight = m_picture != nullptr ? m_picture->GetHeight() : 0;
    // A height of 300, a viewport of 100 and an offset of 150 leave room for 50, so a request for
    // 80 moves 50.
    const int room = std::max(0, pictureHeight - ViewportHeight() - static_cast<int>(m_origin.y));
    const int moved = std::min(room, dy);
    m_origin.y += moved;
    // Also true when there was no room at all, so each further attempt at the bottom notifies
    // again.
    if (moved == room) {
        int handled = 0;
        NotifyParent(this, KTN_SCROLLBOTTOM, &handled);
    }
    return moved;
}

int CKtScrollPicture::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr || m_picture == nullptr || !IsVisible()) return 0;
    const int viewportWidth = m_viewport.right - m_viewport.left + 1;
    const int width = std::min(viewportWidth, m_picture->GetWidth());
    const int height = std::min(ViewportHeight(), m_picture->GetHeight() + static_cast<int>(m_viewport.top));
    canvas->DrawBitmap(m_viewport.left, m_viewport.top, width, height, m_picture, m_origin.x, m_origin.y, m_colorKey,
                       m_alpha, 0);
    return 1;
}
