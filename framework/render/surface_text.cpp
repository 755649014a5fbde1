// System-font text onto a surface: the platform draws the text into a 24-bit picture filled with
// the background colour, and the picture is blended into the surface, glyph pixels at the text
// alpha and background pixels (told apart by exact colour) at the background alpha.
#include "framework/render/surface.h"

#include "framework/render/pixel.h"
#include "framework/render/text_overflow.h"
#include "platform/text.h"

#include <algorithm>

using namespace kt_pixel;

namespace {

// The observer lives inside the function, so it exists from the first call on, whatever order
// other statics are built in.
std::function<void(const KtTextOverflow&)>& OverflowObserver()
{
    static std::function<void(const KtTextOverflow&)> observer;
    return observer;
}

// The platform objects of one text drawing, released in reverse order.
class CTextPicture {
public:
    CTextPicture(int width, int height)
    {
        m_screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;  // Bottom-up.
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        m_bitmap = CreateDIBSection(m_screen, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_memory = CreateCompatibleDC(m_screen);
        // Bitmap rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes and
        // gives a pitch of 16.
        m_pitch = (width * 3 + 3) & ~3;
    }
    ~CTextPicture()
    {
        if (m_memory != nullptr) {
            // A bitmap cannot be deleted while a device context holds it, so the old one is
            // selected back first.
            if (m_previousBitmap != nullptr)
                SelectObject(m_memory, m_previousBitmap);
            DeleteDC(m_memory);
        }
        if (m_bitmap != nullptr)
            DeleteObject(m_bitmap);
        if (m_screen != nullptr)
            DeleteDC(m_screen);
    }
    CTextPicture(const CTextPicture&) = delete;
    CTextPicture& operator=(const CTextPicture&) = delete;

    bool Ok() const { return m_bits != nullptr && m_memory != nullptr; }
    // The bitmap is stored bottom-up, so with a height of 10 picture row 0 lies at memory row 9.
    const BYTE* Row(int pictureRow, int height) const { return m_bits + static_cast<std::ptrdiff_t>(height - 1 - pictureRow) * m_pitch; }

    void Fill(int width, int height, COLORREF colour)
    {
        for (int row = 0; row < height; ++row) {
            BYTE* pixel = m_bits + static_cast<std::ptrdiff_t>(row) * m_pitch;
            for (int column = 0; column < width; ++column, pixel += 3)
                Store24(pixel, colour);
        }
    }

    // Font and colours are put back, but the bitmap stays selected until the destructor. Call this
    // once per picture: a second call would record m_bitmap itself as the previous bitmap.
    void Draw(const WCHAR* text, UINT format, int width, int height, COLORREF textColor, COLORREF fillColor, HFONT font)
    {
        HGDIOBJ previousBitmap = SelectObject(m_memory, m_bitmap);
        m_previousBitmap = previousBitmap;
        HGDIOBJ previousFont = font != nullptr ? SelectObject(m_memory, font) : nullptr;
        const COLORREF previousText = SetTextColor(m_memory, textColor);
        // Character cells painted with an opaque background get the fill colour too, so
        // BlendPicture still takes them for background.
        const COLORREF previousBackground = SetBkColor(m_memory, fillColor);
        RECT area{0, 0, width - 1, height - 1};
        DrawTextW(m_memory, text, -1, &area, format);
        SetTextColor(m_memory, previousText);
        SetBkColor(m_memory, previousBackground);
        if (previousFont != nullptr)
            SelectObject(m_memory, previousFont);
    }

    // Lays the text out as Draw would and tells the observer when it does not fit the area.
    void CheckFits(const WCHAR* text, UINT format, int width, int height, HFONT font)
    {
        HGDIOBJ previousFont = font != nullptr ? SelectObject(m_memory, font) : nullptr;
        RECT needed{0, 0, width - 1, height - 1};
        const int textHeight = DrawTextW(m_memory, text, -1, &needed, format | DT_CALCRECT);
        TEXTMETRICW metrics{};
        GetTextMetricsW(m_memory, &metrics);
        if (previousFont != nullptr)
            SelectObject(m_memory, previousFont);
        // Failed metrics stay zero, and the limit of 1 keeps the divisions below valid.
        const int cell = std::max<int>(1, metrics.tmHeight);
        KtTextOverflow overflow;
        overflow.boxWidth = width - 1;  // The layout's area leaves the last column and row out.
        overflow.boxHeight = height - 1;
        overflow.textWidth = needed.right - needed.left;
        overflow.lines = textHeight / cell;
        // With a cell of 16, a box height of 39 holds 2 lines, so a text height of 48 makes 3
        // lines and is reported. One line counts as fitting even in a box lower than a cell.
        overflow.linesThatFit = std::max(1, overflow.boxHeight / cell);
        if (overflow.textWidth <= overflow.boxWidth && overflow.lines <= overflow.linesThatFit)
            return;
        overflow.text = text;
        OverflowObserver()(overflow);
    }

private:
    HDC m_screen = nullptr;
    HDC m_memory = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previousBitmap = nullptr;
    BYTE* m_bits = nullptr;
    int m_pitch = 0;
};

// The area is inclusive, in surface coordinates, and must already lie inside both surface and
// picture, as no bounds are checked here.
template <int Bytes>
void BlendPicture(CSurface& surface, const CTextPicture& picture, int left, int top, int width, int height,
                  const RECT& area, COLORREF backgroundColor, bool transparentFill, COLORREF fillColor, int textAlpha,
                  int backgroundAlpha)
{
    BYTE* const* rows = surface.GetRows();
    const COLORREF background = backgroundColor & 0xFFFFFF;
    for (int y = area.top; y <= area.bottom; ++y) {
        // A clipped left edge skips picture pixels: with left at -5 and area.left at 0 the row
        // starts 15 bytes in.
        const BYTE* source = picture.Row(y - top, height) + (area.left - left) * 3;
        BYTE* destination = rows[y] + area.left * Bytes;
        for (int x = area.left; x <= area.right; ++x, source += 3, destination += Bytes) {
            const COLORREF colour = Load24(source);
            int alpha = textAlpha;
            // Without a background the masked backgroundColor would be 0 and black text would pass
            // for background, so the fill colour is compared instead. Every other colour counts as
            // glyph, smoothed edges included.
            if (transparentFill ? colour == fillColor : colour == background)
                alpha = backgroundAlpha;
            if (alpha <= 0)
                continue;
            if constexpr (Bytes == 3) {
                // Source and destination keep the channels in the same byte order, so bytes are
                // mixed in pairs: 200 over 100 at alpha 30 gives (6000 + 7000) / 100 = 130.
                for (int channel = 0; channel < 3; ++channel)
                    destination[channel] = static_cast<BYTE>((source[channel] * alpha + destination[channel] * (100 - alpha)) / 100);
            } else {
                const COLORREF old = From565(Load16(destination));
                // The new colour is cut to the bits that 565 keeps before mixing, so full red at
                // alpha 50 over black gives 248 * 50 / 100 = 124.
                const int red = (static_cast<int>(colour & 0xF8) * alpha + static_cast<int>(old & 0xFF) * (100 - alpha)) / 100;
                const int green = (static_cast<int>((colour >> 8) & 0xFC) * alpha + static_cast<int>((old >> 8) & 0xFF) * (100 - alpha)) / 100;
                const int blue = (static_cast<int>((colour >> 16) & 0xF8) * alpha + static_cast<int>((old >> 16) & 0xFF) * (100 - alpha)) / 100;
                Store16(destination, To565(red, green, blue));
            }
        }
    }
}

}  // namespace

int CSurface::DrawTextBlock(const KtTextBlock* block)
{
    if (block == nullptr)
        return 0;
    return DrawText(block->left, block->top, block->right, block->bottom, block->text, block->format, block->textColor,
                    block->backgroundColor, block->textAlpha, block->backgroundAlpha, block->font);
}

// The rectangle is inclusive. The result is 0 only when the display lock fails; bad sizes, null
// text, a failed picture and an area clipped away all return 1 with nothing drawn.
int CSurface::DrawText(int left, int top, int right, int bottom, const WCHAR* text, UINT format, COLORREF textColor,
                       COLORREF backgroundColor, int textAlpha, int backgroundAlpha, HFONT font, const RECT* clip)
{
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    if (width <= 0 || height <= 0 || text == nullptr || width > 16384 || height > 16384)
        return 1;
    textAlpha = std::clamp(textAlpha, 0, 100);
    backgroundAlpha = std::clamp(backgroundAlpha, 0, 100);
    // Without a background the picture is filled with the text colour's complement, and those
    // pixels are left untouched.
    const bool noBackground = backgroundColor == 0xFF000000;
    // The complement differs from the text colour in every channel, so solid glyph pixels never
    // match it: text 0x0000FF is drawn on 0xFFFF00.
    const COLORREF fillColor = noBackground ? (~textColor & 0xFFFFFF) : (backgroundColor & 0xFFFFFF);
    if (noBackground)
        backgroundAlpha = 0;

    CTextPicture picture(width, height);
    if (!picture.Ok())
        return 1;
    // Must come before Draw, since the blend knows background pixels only by this exact colour.
    picture.Fill(width, height, fillColor);
    picture.Draw(text, format, width, height, textColor & 0xFFFFFF, fillColor, font);
    // With DT_NOCLIP the text may leave its box uncut, so there is no overflow to report.
    if (OverflowObserver() && (format & DT_NOCLIP) == 0)
        picture.CheckFits(text, format, width, height, font);

    // The lock is taken only once the picture is finished, so the display is held for the blend
    // and not for the platform's text drawing.
    CKtSurfaceDisplayLock lock(this);
    if (!lock.Ok())
        return 0;
    if (m_rows == nullptr || (m_bytesPerPixel != 2 && m_bytesPerPixel != 3))
        return 1;
    // Only the part of the rectangle inside the buffer (and the clip) is written.
    RECT area{std::max(left, 0), std::max(top, 0), std::min(right, m_width - 1), std::min(bottom, m_height - 1)};
    if (clip != nullptr) {
        area.left = std::max(area.left, clip->left);
        area.top = std::max(area.top, clip->top);
        area.right = std::min(area.right, clip->right);
        area.bottom = std::min(area.bottom, clip->bottom);
    }
    if (area.left > area.right || area.top > area.bottom)
        return 1;
    if (m_bytesPerPixel == 3)
        BlendPicture<3>(*this, picture, left, top, width, height, area, backgroundColor, noBackground, fillColor,
                        textAlpha, backgroundAlpha);
    else
        BlendPicture<2>(*this, picture, left, top, width, height, area, backgroundColor, noBackground, fillColor,
                        textAlpha, backgroundAlpha);
    return 1;
}

void SetTextOverflowObserver(std::function<void(const KtTextOverflow&)> observer) { OverflowObserver() = std::move(observer); }

bool IsWatchingTextOverflow() { return static_cast<bool>(OverflowObserver()); }

void ReportTextOverflow(const KtTextOverflow& overflow)
{
    if (OverflowObserver())
        OverflowObserver()(overflow);
}
