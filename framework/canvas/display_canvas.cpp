/*
 * Draws into a back buffer laid out as the user sees the screen, then carries the changed area to
 * the device display. The drawing overrides let the base class paint and then hand the touched
 * rectangle to PresentArea, which does nothing while a paint bracket is open. Present takes its
 * area from the current clip rectangle, so the clip is both the drawing limit and the argument of
 * a present. It first tries to write straight into a host view; failing that, it turns the area
 * into the rotation surface, brings that to the frame buffer and flushes the changed part.
 */
#include "framework/canvas/display_canvas.h"

#include "framework/canvas/display_host.h"
#include "framework/render/scalers.h"
#include "framework/render/surface.h"
#include "framework/render/video_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Cuts an inclusive rectangle to a width x height screen; false when nothing of it is left.
bool ClipToScreen(RECT* area, int width, int height)
{
    // Edges are inclusive, so on a 240 wide screen the last column is 239. A rectangle at 250..260
    // becomes 250..239 and is reported as empty.
    area->left = std::max<LONG>(area->left, 0);
    area->top = std::max<LONG>(area->top, 0);
    area->right = std::min<LONG>(area->right, width - 1);
    area->bottom = std::min<LONG>(area->bottom, height - 1);
    return area->left <= area->right && area->top <= area->bottom;
}

}  // namespace

CKtDisplayCanvas::CKtDisplayCanvas(const GXDisplayProperties* display)
{
    if (display != nullptr)
        m_display = *display;
    int width = static_cast<int>(m_display.cxWidth);
    int height = static_cast<int>(m_display.cyHeight);
    // The back buffer has the logical layout: a 240 x 320 display with a non-zero orientation gets
    // a 320 x 240 surface.
    if (Orientation() != 0)
        std::swap(width, height);
    Create(width, height);
    CreateDisplaySurfaces();
}

CKtDisplayCanvas::~CKtDisplayCanvas()
{
    delete m_frame;
    delete m_rotation;
}

int CKtDisplayCanvas::Orientation() const
{
    const IKtDisplayHost* host = KtDisplayHost();
    return host != nullptr ? host->GetOrientation() : 0;
}

bool CKtDisplayCanvas::IsDrawingSuspended() const
{
    const IKtDisplayHost* host = KtDisplayHost();
    // Without a host, drawing goes ahead; a host has to report itself suspended or its display
    // inactive to stop it.
    return host != nullptr && (host->IsSuspended() || !host->IsDisplayActive());
}

void CKtDisplayCanvas::CreateDisplaySurfaces()
{
    RawFrameBufferInfo raw;
    if (QueryRawFrameBuffer(&raw)) {
        m_frame = new CSurface(nullptr, CSurface::KIND_DISPLAY, raw.cxPixels, raw.cyPixels, raw.wBPP / 8, 1);
        m_frame->Attach(static_cast<BYTE*>(raw.pFramePointer));
    } else {
        m_frame = new CSurface(nullptr, CSurface::KIND_DISPLAY, static_cast<int>(m_display.cxWidth),
                               static_cast<int>(m_display.cyHeight), m_display.cBPP / 8, 1);
        m_frame->AllocPixels();
    }
    // The logical screen in the display's physical orientation.
    int logicalWidth = static_cast<int>(m_display.cxWidth);
    // The physical size stands in when there is no host or it gives no logical size, and then no
    // swap is done. A host's answer is in logical layout, so 320 x 240 on a turned display becomes
    // 240 x 320 here.
    int logicalHeight = static_cast<int>(m_display.cyHeight);
    const IKtDisplayHost* host = KtDisplayHost();
    if (host != nullptr && host->GetLogicalSize(&logicalWidth, &logicalHeight) && Orientation() != 0)
        std::swap(logicalWidth, logicalHeight);
    // Both dimensions must match for a mode to be chosen: with a 240 x 320 logical screen, a 480 x
    // 640 frame is doubled, while 480 x 800 falls to bilinear scaling.
    const int frameWidth = m_frame->GetBufferWidth();
    const int frameHeight = m_frame->GetBufferHeight();
    if (frameWidth == logicalWidth && frameHeight == logicalHeight)
        m_presentMode = PRESENT_COPY;
    else if (frameWidth == 2 * logicalWidth && frameHeight == 2 * logicalHeight)
        m_presentMode = PRESENT_DOUBLE;
    else
        m_presentMode = PRESENT_BILINEAR;
    // Its pixels come with the first present that needs them (HasRotationPixels).
    m_rotation = new CSurface(nullptr, CSurface::KIND_MEMORY, logicalWidth, logicalHeight, m_display.cBPP / 8, 1);
}

bool CKtDisplayCanvas::HasRotationPixels()
{
    // Cleared, since the copy mode shows the whole rotation surface from the first present on.
    if (m_rotation->GetRows() == nullptr && m_rotation->AllocPixels() != nullptr)
        std::memset(m_rotation->GetPixels(), 0, static_cast<std::size_t>(m_rotation->GetSize()));
    return m_rotation->GetRows() != nullptr;
}

void CKtDisplayCanvas::Present()
{
    if (IsDrawingSuspended() || GetSurface() == nullptr || m_rotation == nullptr)
        return;
    RECT area = GetClipRect();
    if (!ClipToScreen(&area, GetWidth(), GetHeight()))
        return;
    // The order matters: the rotation pixels are allocated only once the view has declined the
    // area.
    if (PresentToView(area) || !HasRotationPixels())
        return;
    const int displayWidth = static_cast<int>(m_display.cxWidth);
    const int displayHeight = static_cast<int>(m_display.cyHeight);
    RECT rotated = area;
    int angle = 1;
    // Turning swaps the axes and mirrors one of them. On a 240 x 320 display, the area (10,
    // 20)-(39, 29) becomes (20, 280)-(29, 309) in orientation 1 and (210, 10)-(219, 39) in
    // orientation 2; 30 x 10 pixels become 10 x 30 both times.
    switch (Orientation()) {
    case 1:
        angle = -90;
        rotated = RECT{area.top, displayHeight - 1 - area.right, area.bottom, displayHeight - 1 - area.left};
        break;
    case 2:
        angle = 90;
        rotated = RECT{displayWidth - 1 - area.bottom, area.left, displayWidth - 1 - area.top, area.right};
        break;
    default:
        break;
    }
    m_rotation->Blt(rotated.left, rotated.top, rotated.right, rotated.bottom, GetSurface(), area.left, area.top, angle);
    switch (m_presentMode) {
    case PRESENT_COPY:
        m_frame->Blt(0, 0, m_frame->GetBufferWidth(), m_frame->GetBufferHeight(), m_rotation, 0, 0, 0);
        break;
    case PRESENT_DOUBLE:
        if (m_frame->GetRows() != nullptr && m_rotation->GetBytesPerPixel() == 2)
            Double16To16(m_frame->GetRows(), m_frame->GetBufferWidth(), m_frame->GetBufferHeight(), m_rotation->GetRows(),
                         m_rotation->GetBufferWidth(), m_rotation->GetBufferHeight(), rotated.left, rotated.top,
                         rotated.right, rotated.bottom);
        break;
    default:
        // Right and bottom are passed one past the last pixel here, whereas the doubling routine
        // above is given the last pixel itself.
        if (m_frame->GetRows() != nullptr && m_rotation->GetBytesPerPixel() == 2)
            ScaleBilinear16To16(m_frame->GetRows(), m_frame->GetBufferWidth(), m_frame->GetBufferHeight(),
                                m_rotation->GetRows(), m_rotation->GetBufferWidth(), m_rotation->GetBufferHeight(),
                                rotated.left, rotated.top, rotated.right + 1, rotated.bottom + 1, 1);
        break;
    }
    const RECT changed = ChangedFrameRect(rotated);
    KtFlushFrameBuffer(&changed);
}

// True means the view has taken the area, so Present must not go on to the frame buffer; this
// holds even if no view pixel was written.
bool CKtDisplayCanvas::PresentToView(const RECT& area)
{
    KtViewSurface view;
    if (!KtLockViewSurface(&view))
        return false;
    const DWORD orientationAngle = Orientation() == 1 ? 90 : Orientation() == 2 ? 270 : 0;
    if (view.turnAngle != orientationAngle)
        return false;
    const CSurface* back = GetSurface();
    RECT written;
    if (view.width == GetWidth() && view.height == GetHeight())
        CopyToView(view, back->GetRows(), GetWidth(), GetHeight(), area, &written);
    else if (view.width == 2 * GetWidth() && view.height == 2 * GetHeight())
        DoubleToView(view, back->GetRows(), GetWidth(), GetHeight(), area, &written);
    else
        m_smoothView.Scale(view, back->GetRows(), GetWidth(), GetHeight(), area, &written);
    // The scalers report what they wrote through this rectangle; left beyond right means nothing
    // was written and there is nothing to show.
    if (written.left <= written.right)
        KtPresentViewRects(&written, 1);
    return true;
}

RECT CKtDisplayCanvas::ChangedFrameRect(const RECT& rotated) const
{
    switch (m_presentMode) {
    case PRESENT_COPY:
        return rotated;
    case PRESENT_DOUBLE:
        // Each pixel becomes two, so the inclusive end needs the extra 1: columns 20..29 become
        // 40..59, which is 20 columns.
        return RECT{2 * rotated.left, 2 * rotated.top, 2 * rotated.right + 1, 2 * rotated.bottom + 1};
    default:
        // Stretched edges are not worth working out for this path: the whole frame.
        return RECT{0, 0, m_frame->GetBufferWidth() - 1, m_frame->GetBufferHeight() - 1};
    }
}

void CKtDisplayCanvas::PresentArea(RECT area)
{
    if (m_paintNesting != 0)
        return;
    if (!ClipToScreen(&area, GetWidth(), GetHeight()))
        return;
    // This must be a copy: GetClipRect returns a reference to the live clip, which the next call
    // overwrites. The clip is only borrowed to tell Present its area and is put back afterwards.
    const RECT saved = GetClipRect();
    SetClipRect(&area);
    Present();
    SetClipRect(&saved);
}

void CKtDisplayCanvas::AddColor(int x, int y, int w, int h, int deltaRed, int deltaGreen, int deltaBlue)
{
    if (IsDrawingSuspended())
        return;
    CKtCanvas::AddColor(x, y, w, h, deltaRed, deltaGreen, deltaBlue);
    PresentArea(RECT{x, y, x + w - 1, y + h - 1});
}

void CKtDisplayCanvas::AddColorRect(const RECT* rect, int deltaRed, int deltaGreen, int deltaBlue)
{
    if (IsDrawingSuspended() || rect == nullptr)
        return;
    // The base fill covers w + 1 by h + 1 pixels, so plain differences fit an inclusive rectangle:
    // 10..19 gives a width of 9 and covers 10 columns, the same ones presented below.
    CKtCanvas::AddColor(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, deltaRed, deltaGreen,
                        deltaBlue);
    PresentArea(*rect);
}

BYTE* CKtDisplayCanvas::DrawBitmap(int x, int y, int w, int h, CSurface* source, int sourceX, int sourceY,
                                   COLORREF colorKey, int alpha, int angle)
{
    if (IsDrawingSuspended())
        return nullptr;
    BYTE* result = CKtCanvas::DrawBitmap(x, y, w, h, source, sourceX, sourceY, colorKey, alpha, angle);
    // Bitmaps cover exactly w by h pixels, so x = 10 and w = 20 present columns 10..29.
    PresentArea(RECT{x, y, x + w - 1, y + h - 1});
    return result;
}

void CKtDisplayCanvas::DrawLine(int x1, int y1, int x2, int y2, int penWidth, COLORREF colour)
{
    if (IsDrawingSuspended())
        return;
    CKtCanvas::DrawLine(x1, y1, x2, y2, penWidth, colour);
    // The end points may come in any order, but a reversed rectangle would count as empty. A line
    // from (50, 10) to (20, 40) presents (20, 10)-(50, 40).
    PresentArea(RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
}

int CKtDisplayCanvas::DrawText(const WCHAR* text, const RECT* rect, UINT format, HFONT font, COLORREF textColor,
                               int textAlpha, COLORREF backgroundColor, int backgroundAlpha)
{
    if (IsDrawingSuspended() || rect == nullptr)
        return 0;
    const int result =
        CKtCanvas::DrawText(text, rect, format, font, textColor, textAlpha, backgroundColor, backgroundAlpha);
    PresentArea(*rect);
    return result;
}

int CKtDisplayCanvas::DrawTextDefaultFont(const WCHAR* text, const RECT* rect, UINT format, COLORREF textColor,
                                          int textAlpha, COLORREF backgroundColor, int backgroundAlpha)
{
    // DrawText makes the suspension and null checks and does the present, so none of it is
    // repeated here.
    return CKtDisplayCanvas::DrawText(text, rect, format, nullptr, textColor, textAlpha, backgroundColor, backgroundAlpha);
}

void CKtDisplayCanvas::FillRect(int x, int y, int w, int h, COLORREF fillColor, COLORREF frameColor, int alpha)
{
    if (IsDrawingSuspended())
        return;
    CKtCanvas::FillRect(x, y, w, h, fillColor, frameColor, alpha);
    PresentArea(RECT{x, y, x + w - 1, y + h - 1});
}

void CKtDisplayCanvas::FrameRect(int x, int y, int w, int h, COLORREF colour)
{
    if (IsDrawingSuspended())
        return;
    CKtCanvas::FrameRect(x, y, w, h, colour);
    PresentArea(RECT{x, y, x + w - 1, y + h - 1});
}

void CKtDisplayCanvas::BeginPaint(const RECT* newClip, RECT* savedClip)
{
    // Brackets are counted even while drawing is suspended, so a suspension that starts or ends
    // inside one leaves the count balanced.
    CKtCanvas::BeginPaint(newClip, savedClip);
    ++m_paintNesting;
}

void CKtDisplayCanvas::EndPaint(const RECT* restoreClip)
{
    // An unbalanced end never drives the count below 0, which would stop every later present.
    if (m_paintNesting == 1) {
        // Present reads the clip in force, so it has to run before the base class is given the
        // rectangle to restore. Closing an inner bracket, say from 2 to 1, presents nothing.
        m_paintNesting = 0;
        Present();
    } else if (m_paintNesting > 1) {
        --m_paintNesting;
    }
    CKtCanvas::EndPaint(restoreClip);
}
