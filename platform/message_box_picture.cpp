/*
 * Lays out and paints a message box in memory, then answers clicks and keys from the same button
 * list. The constructor fixes the order: the answers come from MessageBoxButtons, Layout measures
 * the text and places the buttons, and Draw paints at those sizes and copies the result to
 * m_pixels. CTextBitmap serves both passes with the same font, so measured and drawn text agree.
 * The layout does not change after construction, so hit tests keep matching the picture.
 */
#include "platform/message_box_picture.h"

#include "platform/gdi.h"
#include "platform/message_box.h"
#include "platform/text.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kMargin = 16;
constexpr int kLongestLine = 360;  // Text wider than this wraps at words.
constexpr int kShortestBox = 220;
constexpr int kButtonHeight = 26;
constexpr int kButtonWidth = 76;
constexpr int kButtonGap = 8;
constexpr LONG kFontCellHeight = 16;
// Measuring and drawing must share these flags, or the lines would break differently. DT_NOPREFIX
// shows "&" as itself.
constexpr UINT kTextFormat = DT_WORDBREAK | DT_NOPREFIX;

constexpr std::uint32_t kBackground = 0xEEEEEE;
constexpr std::uint32_t kButtonFace = 0xDDDDDD;
constexpr std::uint32_t kButtonEdge = 0x888888;
constexpr std::uint32_t kDefaultEdge = 0x202020;
constexpr COLORREF kTextColour = RGB(0, 0, 0);

// A 24-bit memory context with the message box font, for measuring and drawing text.
class CTextBitmap {
public:
    CTextBitmap(int width, int height)
    {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // Top-down rows.
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        LOGFONTW logFont;
        // In GDI a positive height is that of the whole character cell, a negative one that of the
        // characters alone.
        logFont.lfHeight = kFontCellHeight;
        logFont.lfWeight = FW_NORMAL;
        const std::u16string_view face = u"Arial";
        std::copy(face.begin(), face.end(), logFont.lfFaceName);
        m_font = CreateFontIndirectW(&logFont);
        SelectObject(m_dc, m_bitmap);
        SelectObject(m_dc, m_font);
        // Keeps the colour already painted behind the letters, which differs between the box and
        // its buttons.
        SetBkMode(m_dc, TRANSPARENT);
        SetTextColor(m_dc, kTextColour);
    }
    ~CTextBitmap()
    {
        // By GDI's rules an object must not be deleted while selected into a context, so the
        // context goes first.
        DeleteDC(m_dc);
        DeleteObject(m_font);
        DeleteObject(m_bitmap);
    }
    // A copy would delete the same three handles a second time.
    CTextBitmap(const CTextBitmap&) = delete;
    CTextBitmap& operator=(const CTextBitmap&) = delete;

    // The text's extent when it wraps at `width` (and its widest line).
    SIZE Measure(std::u16string_view text, int width)
    {
        const std::u16string terminated(text);
        // Only the width limits the wrapping. DT_CALCRECT draws nothing and writes the needed size
        // back into the area, which starts at 0, so right and bottom are the width and height.
        RECT area{0, 0, width, 0};
        DrawTextW(m_dc, terminated.c_str(), static_cast<int>(terminated.size()), &area, kTextFormat | DT_CALCRECT);
        return SIZE{area.right, area.bottom};
    }
    void Draw(std::u16string_view text, RECT area, UINT format)
    {
        const std::u16string terminated(text);
        DrawTextW(m_dc, terminated.c_str(), static_cast<int>(terminated.size()), &area, format);
    }
    // The bitmap's pixels as 0x00RRGGBB words.
    std::uint32_t At(int x, int y) const
    {
        // Rows lie pitch bytes apart, not width * 3, since DIB rows are padded to four bytes: 5
        // pixels use 15 bytes of a 16-byte row. Blue comes first in memory. The caller keeps x and
        // y inside the bitmap.
        const BYTE* pixel = m_bitmap->bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_bitmap->pitch) +
                            static_cast<std::size_t>(x) * 3;
        return (static_cast<std::uint32_t>(pixel[2]) << 16) | (static_cast<std::uint32_t>(pixel[1]) << 8) | pixel[0];
    }
    void Set(int x, int y, std::uint32_t colour)
    {
        BYTE* pixel = m_bitmap->bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_bitmap->pitch) +
                      static_cast<std::size_t>(x) * 3;
        pixel[0] = static_cast<BYTE>(colour);
        pixel[1] = static_cast<BYTE>(colour >> 8);
        pixel[2] = static_cast<BYTE>(colour >> 16);
    }
    void Fill(const RECT& area, std::uint32_t colour)
    {
        // Both far edges are painted too, as in CButton::area, so a whole canvas ends at width - 1
        // and height - 1.
        for (int y = area.top; y <= area.bottom; ++y)
            for (int x = area.left; x <= area.right; ++x)
                Set(x, y, colour);
    }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HFONT m_font = nullptr;
};

bool Inside(const RECT& area, int x, int y)
{
    return x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
}

}  // namespace

CMessageBoxPicture::CMessageBoxPicture(std::u16string_view text, UINT type)
{
    // The list's order is kept, because the first button is the default.
    for (const int* answer = MessageBoxButtons(type); *answer != 0; ++answer) {
        m_buttons.push_back(CButton{*answer, {}});
    }
    Layout(text);
    Draw(text);
}

void CMessageBoxPicture::Layout(std::u16string_view text)
{
    SIZE textSize;
    {
        // Measuring paints nothing, so one pixel is enough to carry the font.
        CTextBitmap measuring(1, 1);
        textSize = measuring.Measure(text, kLongestLine);
    }
    const int buttonCount = static_cast<int>(m_buttons.size());
    // Gaps lie only between buttons: three take 3 * 76 + 2 * 8 = 244 pixels.
    const int rowWidth = buttonCount * kButtonWidth + (buttonCount - 1) * kButtonGap;
    // The widest need wins: a short text with one button needs 76 + 32 = 108, so the box gets 220;
    // three buttons need 276.
    m_width = std::max({static_cast<int>(textSize.cx) + 2 * kMargin, rowWidth + 2 * kMargin, kShortestBox});
    m_height = kMargin + static_cast<int>(textSize.cy) + kMargin + kButtonHeight + kMargin;
    // Unless a single word is wider than kLongestLine, this area is no narrower than the widest
    // measured line and no wider than that limit, so the text breaks as it did when measured.
    m_textArea = RECT{kMargin, kMargin, m_width - kMargin, kMargin + textSize.cy};
    // The buttons sit centred in a row at the bottom.
    int left = (m_width - rowWidth) / 2;
    const int top = m_height - kMargin - kButtonHeight;
    for (CButton& button : m_buttons) {
        // The - 1 makes the edges inclusive: a lone button in a 220-pixel box starts at (220 - 76)
        // / 2 = 72 and ends at 147.
        button.area = RECT{left, top, left + kButtonWidth - 1, top + kButtonHeight - 1};
        left += kButtonWidth + kButtonGap;
    }
}

void CMessageBoxPicture::Draw(std::u16string_view text)
{
    CTextBitmap canvas(m_width, m_height);
    canvas.Fill(RECT{0, 0, m_width - 1, m_height - 1}, kBackground);
    canvas.Draw(text, m_textArea, kTextFormat);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const RECT& area = m_buttons[i].area;
        // The default button has a dark edge two pixels wide.
        const int edge = i == 0 ? 2 : 1;
        // The edge colour fills the whole button, and the smaller face painted over it leaves just
        // the border.
        canvas.Fill(area, i == 0 ? kDefaultEdge : kButtonEdge);
        canvas.Fill(RECT{area.left + edge, area.top + edge, area.right - edge, area.bottom - edge}, kButtonFace);
        // DrawTextW takes right and bottom as exclusive, hence the + 1 on the inclusive area.
        canvas.Draw(ButtonText(m_buttons[i].answer), RECT{area.left, area.top, area.right + 1, area.bottom + 1},
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // Copied out before the canvas is destroyed, which also drops the padding at the row ends.
    m_pixels.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] = canvas.At(x, y);
}

int CMessageBoxPicture::ButtonAt(int x, int y) const
{
    for (const CButton& button : m_buttons) {
        if (Inside(button.area, x, y)) {
            return button.answer;
        }
    }
    // The margins and the gaps between buttons end here; 0 cannot be an answer, as it ends the
    // button list.
    return 0;
}

POINT CMessageBoxPicture::ButtonCentre(int answer) const
{
    for (const CButton& button : m_buttons) {
        if (button.answer == answer) {
            // Inclusive edges 72 and 147 give 109, a point ButtonAt finds again.
            return POINT{(button.area.left + button.area.right) / 2, (button.area.top + button.area.bottom) / 2};
        }
    }
    // Outside the box, so ButtonAt gives 0 for it.
    return POINT{-1, -1};
}

// The list is never empty: each type has at least one button.
int CMessageBoxPicture::ReturnAnswer() const { return m_buttons.front().answer; }

int CMessageBoxPicture::CloseAnswer() const
{
    for (const CButton& button : m_buttons) {
        if (button.answer == IDCANCEL || button.answer == IDNO) {
            return button.answer;
        }
    }
    // Reached by OK alone and by Abort, Retry, Ignore, which answer OK and Abort.
    return m_buttons.front().answer;
}

const char16_t* CMessageBoxPicture::ButtonText(int answer)
{
    switch (answer) {
    case IDOK:
        return u"OK";
    case IDCANCEL:
        return u"Cancel";
    case IDABORT:
        return u"Abort";
    case IDRETRY:
        return u"Retry";
    case IDIGNORE:
        return u"Ignore";
    case IDYES:
        return u"Yes";
    default:
        return u"No";
    }
}
