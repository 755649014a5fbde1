/*
 * Measures a text on the screen's device context, selecting the given font only for the call.
 */
#include "framework/fonts/measure_text_gdi.h"

#include "platform/text.h"

bool MeasureTextGdi(HFONT font, const WCHAR* text, int length, int* width, int* height)
{
    if (width != nullptr)
        *width = 0;
    if (height != nullptr)
        *height = 0;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return false;
    // With a null font the context's current font is measured.
    HGDIOBJ previous = font != nullptr ? SelectObject(screen, font) : nullptr;
    SIZE extent;
    const BOOL measured = GetTextExtentExPointW(screen, text, length, 0, nullptr, nullptr, &extent);
    // The old font must go back before the release, or the caller's font would stay selected.
    if (previous != nullptr)
        SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    if (!measured)
        return false;
    if (width != nullptr)
        *width = extent.cx;
    if (height != nullptr)
        *height = extent.cy;
    return true;
}
