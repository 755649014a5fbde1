/*
 * Keeps device contexts and bitmaps as heap objects: the context getters allocate what ReleaseDC
 * or DeleteDC frees, and CreateDIBSection allocates what DeleteObject frees. SelectObject stores
 * only a pointer in the context, so deleting a context leaves its selected objects alive, and an
 * object must outlive its use there. Nothing is drawn here; the setters record colours and mode
 * and answer the previous value.
 */
#include "platform/gdi.h"

#include "platform/text.h"

HDC GetDC(HWND)
{
    HDC dc = new KtDeviceContext;
    dc->screen = true;
    return dc;
}

int ReleaseDC(HWND, HDC dc)
{
    delete dc;
    return 1;
}

HDC CreateDCW(LPCWSTR, LPCWSTR, LPCWSTR, const void*)
{
    return GetDC(nullptr);
}

HDC CreateCompatibleDC(HDC)
{
    return new KtDeviceContext;
}

BOOL DeleteDC(HDC dc)
{
    delete dc;
    return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD)
{
    // Cleared first, so each refusal below leaves the caller with a null pointer.
    if (bits != nullptr)
        *bits = nullptr;
    if (info == nullptr)
        return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biBitCount != 24 || header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0)
        return nullptr;
    const LONG height = header.biHeight > 0 ? header.biHeight : -header.biHeight;
    // Refuse absurd sizes rather than overflow: the renderer's pictures are screen-sized.
    if (header.biWidth > 16384 || height > 16384)
        return nullptr;
    HBITMAP bitmap = new KtGdiBitmap;
    bitmap->width = header.biWidth;
    bitmap->height = height;
    bitmap->bottomUp = header.biHeight > 0;
    // Rounds a row up to a multiple of 4 bytes: width 5 needs 15 and gets 16.
    bitmap->pitch = (header.biWidth * 3 + 3) & ~3;
    bitmap->bits.assign(static_cast<std::size_t>(bitmap->pitch) * static_cast<std::size_t>(height), 0);
    // The caller gets the vector's own storage, so resizing `bits` later could leave this pointer
    // dangling.
    if (bits != nullptr)
        *bits = bitmap->bits.data();
    return bitmap;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (dc == nullptr || object == nullptr)
        return nullptr;
    if (object->type == KtGdiObject::EType::Bitmap) {
        HGDIOBJ previous = dc->bitmap;
        dc->bitmap = static_cast<HBITMAP>(object);
        return previous;
    }
    // An unset font is answered as the stock one, so the caller can select the result back later.
    HGDIOBJ previous = dc->font != nullptr ? static_cast<HGDIOBJ>(dc->font) : GetStockObject(SYSTEM_FONT);
    dc->font = static_cast<HFONT>(object);
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (object == nullptr)
        return FALSE;
    // Reports success but frees nothing, so the stock font stays usable.
    if (object->stock)
        return TRUE;
    delete object;
    return TRUE;
}

HGDIOBJ GetStockObject(int which)
{
    if (which != SYSTEM_FONT)
        return nullptr;
    return KtStockSystemFont();
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    if (dc == nullptr)
        return CLR_INVALID;
    const COLORREF previous = dc->textColor;
    dc->textColor = colour;
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    if (dc == nullptr)
        return CLR_INVALID;
    const COLORREF previous = dc->backgroundColor;
    dc->backgroundColor = colour;
    return previous;
}

int SetBkMode(HDC dc, int mode)
{
    if (dc == nullptr)
        return 0;
    const int previous = dc->backgroundMode;
    dc->backgroundMode = mode;
    return previous;
}
