// The handheld's device contexts and drawing objects, as far as the renderer uses them: a device
// context for the screen or for memory, 24-bit device-independent bitmap sections to draw text
// into, object selection, and text and background colours. Fonts and text drawing are in
// platform/text.h.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <memory>
#include <vector>

struct KtGdiObject {
    enum class EType { Font, Bitmap };
    explicit KtGdiObject(EType objectType) : type(objectType) {}
    virtual ~KtGdiObject() = default;
    const EType type;
    bool stock = false;  // Stock objects are never deleted.
};

struct KtFontInstance;  // The face, sizes and glyph cache behind a font (platform/text.cpp).
struct KtGdiFont : KtGdiObject {
    KtGdiFont() : KtGdiObject(EType::Font) {}
    std::shared_ptr<KtFontInstance> instance;
};

struct KtGdiBitmap : KtGdiObject {
    KtGdiBitmap() : KtGdiObject(EType::Bitmap) {}
    int width = 0;
    int height = 0;     // Positive: rows bottom-up in memory; the stored height is always positive.
    bool bottomUp = true;
    int bitsPerPixel = 24;
    int pitch = 0;      // Rows rounded up to 4 bytes.
    std::vector<BYTE> bits;
};

using HGDIOBJ = KtGdiObject*;
using HFONT = KtGdiFont*;
using HBITMAP = KtGdiBitmap*;

struct KtDeviceContext {
    bool screen = false;  // The screen's context (from GetDC or CreateDC): nothing is drawn on it.
    HBITMAP bitmap = nullptr;
    HFONT font = nullptr;  // Null: the stock system font.
    COLORREF textColor = 0x000000;
    COLORREF backgroundColor = 0xFFFFFF;
    int backgroundMode = 2;
};
using HDC = KtDeviceContext*;

struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

HDC GetDC(HWND window);  // Null window: the screen.
int ReleaseDC(HWND window, HDC dc);
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// Only uncompressed 24-bit sections are made; any other format answers null.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int which);

COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
