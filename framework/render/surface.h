// CSurface: a rectangle of pixels of the software renderer, either a memory picture (24-bit, the
// renderer's own format) or the device display (RGB565, its frame buffer obtained per operation).
#pragma once

#include "platform/base/types.h"
#include "platform/gdi.h"

#include <cstdint>

// Raster-operation modes of the raster-operation blits.
enum : int {
    KT_ROP_NOT = 0x100,
    KT_ROP_AND = 0x400,
    KT_ROP_OR = 0x500,
    KT_ROP_ANDNOT = 0x600,
    KT_ROP_ALPHA = 0x700,
    KT_ROP_XOR = 0x800,
    KT_ROP_ADD = 0x900,  // Keyed raster operation only.
};

// The text parameter block read by CSurface::DrawTextBlock.
struct KtTextBlock {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    COLORREF textColor = 0;
    COLORREF backgroundColor = 0xFF000000;  // 0xFF000000: no background.
    int textAlpha = 100;
    int backgroundAlpha = 100;
    HFONT font = nullptr;  // Null: the default font.
    UINT format = 0;       // DrawTextW flags.
    const WCHAR* text = nullptr;
};

class CSurface {
public:
    enum : int { KIND_DISPLAY = 1, KIND_MEMORY = 2 };

    CSurface(BYTE* pixels, int kind, int width, int height, int bytesPerPixel, int angle);
    ~CSurface();
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    BYTE* AllocPixels();
    BYTE* Attach(BYTE* buffer);
    BYTE* Reset(BYTE* pixels, int kind, int width, int height, int bytesPerPixel, int angle);
    void FreePixels();
    int PackRows();

    // Logical size (a quarter-turned surface swaps its buffer's width and height).
    int GetWidth() const;
    int GetHeight() const;

    COLORREF SetColorKey(COLORREF key);
    COLORREF GetColorKey() const { return m_colorKey; }
    int SetAlpha(int percent);
    int GetAlpha() const { return m_alpha; }

    // Single pixels, in logical coordinates; callers keep them inside the logical size.
    void SetPixel(int x, int y, COLORREF colour);
    COLORREF GetPixel(int x, int y) const;
    void SetPixel16(int x, int y, WORD value);
    void FlipVertical();

    // A logical rectangle mapped into buffer coordinates by the angle.
    void RotateRect(RECT* rect) const;

    // Blits: the destination rectangle is in this surface's buffer coordinates; the angle says how
    // the source is laid into it (0: this surface's angle). They return this surface's pixels, or
    // null when nothing was drawn. Rectangles are shortened to the source and clipped to this
    // buffer.
    BYTE* Blt(int left, int top, int right, int bottom, CSurface* source, int sourceX, int sourceY, int angle);
    BYTE* BltKeyed(int left, int top, int right, int bottom, CSurface* source, int sourceX, int sourceY, int angle);
    BYTE* BltRop(int left, int top, int right, int bottom, CSurface* source, int sourceX, int sourceY, int mode,
                 int angle);
    BYTE* BltRopKeyed(int left, int top, int right, int bottom, CSurface* source, int mode, int sourceX,
                      int sourceY, int deltaRed, int deltaGreen, int deltaBlue);
    void BltStretch(int left, int top, int right, int bottom, CSurface* source, int sourceLeft, int sourceTop,
                    int sourceRight, int sourceBottom);

    // Fills and adds on a logical rectangle, clipped to the surface.
    void FillRectAlpha(int left, int top, int right, int bottom, int red, int green, int blue, int alpha);
    void AddColorRect(int left, int top, int right, int bottom, int deltaRed, int deltaGreen, int deltaBlue);

    // Outlines, in logical coordinates, clipped to the surface.
    void DrawThickLine(int penWidth, int x1, int y1, int x2, int y2, int red, int green, int blue,
                       const RECT* clip = nullptr);
    void DrawFrame(int left, int top, int right, int bottom, int red, int green, int blue);
    void FillFramedRect(int left, int top, int right, int bottom, COLORREF frameColor, COLORREF fillColor);
    void DrawEllipse(int left, int top, int right, int bottom, int red, int green, int blue);

    // System-font text drawn into the inclusive rectangle (buffer coordinates) and blended into the
    // surface; only pixels inside the clip (if given) and the buffer are written.
    int DrawTextBlock(const KtTextBlock* block);
    int DrawText(int left, int top, int right, int bottom, const WCHAR* text, UINT format, COLORREF textColor,
                 COLORREF backgroundColor, int textAlpha, int backgroundAlpha, HFONT font,
                 const RECT* clip = nullptr);

    // Geometry of the buffer itself.
    BYTE* GetPixels() const { return m_pixels; }
    BYTE* const* GetRows() const { return m_rows; }
    int GetBufferWidth() const { return m_width; }
    int GetBufferHeight() const { return m_height; }
    int GetBytesPerPixel() const { return m_bytesPerPixel; }
    int GetPitch() const { return m_pitch; }
    int GetSize() const { return m_size; }
    int GetKind() const { return m_kind; }
    int GetAngle() const { return m_angle; }
    std::uint16_t GetColorKey16() const { return m_colorKey16; }

    // Buffer address of a logical pixel.
    BYTE* PixelAddress(int x, int y) const;
    // Clips a logical rectangle to the logical size and maps it to the buffer; false when empty or
    // when the surface has no pixels.
    bool LogicalToBuffer(int& left, int& top, int& right, int& bottom) const;

private:
    void Init(BYTE* pixels, int kind, int width, int height, int bytesPerPixel, int angle);
    void BuildRows();

    BYTE* m_pixels = nullptr;
    BYTE** m_rows = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_size = 0;
    COLORREF m_colorKey = 0xFF000000;
    std::uint16_t m_colorKey16 = 0;
    int m_alpha = 100;
    int m_angle = 1;
    int m_bytesPerPixel = 3;
    int m_pitch = 0;
    int m_kind = KIND_MEMORY;

    friend class CKtSurfaceDisplayLock;
};

// Solid fills and one-pixel lines, chosen by the caller for the surface's format; they do no
// frame-buffer locking. Rectangles and lines are in logical coordinates and clipped to the surface.
void FillRect24(CSurface* surface, int left, int top, int right, int bottom, int red, int green, int blue);
void FillRect16(CSurface* surface, int left, int top, int right, int bottom, int red, int green, int blue);
void DrawLine24(CSurface* surface, int x1, int y1, int x2, int y2, int red, int green, int blue);
void DrawLine16(CSurface* surface, int x1, int y1, int x2, int y2, int red, int green, int blue);

// Holds a display surface's frame buffer for one operation (a no-op for memory surfaces). Ok() is
// false when the display surface's frame buffer is not available.
class CKtSurfaceDisplayLock {
public:
    explicit CKtSurfaceDisplayLock(CSurface* surface, bool asSource = false);
    ~CKtSurfaceDisplayLock();
    CKtSurfaceDisplayLock(const CKtSurfaceDisplayLock&) = delete;
    CKtSurfaceDisplayLock& operator=(const CKtSurfaceDisplayLock&) = delete;
    bool Ok() const { return m_ok; }

private:
    CSurface* m_surface = nullptr;
    bool m_locked = false;
    bool m_asSource = false;
    bool m_ok = true;
};
