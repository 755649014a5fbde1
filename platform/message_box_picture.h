// The system message box as the desktop shows it: the text above a row of buttons, drawn with the
// system font into 0x00RRGGBB pixels, and which answer each way of leaving it gives. Kept apart
// from the window that shows it, so its layout and answers can be tested without a display.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string_view>
#include <vector>

class CMessageBoxPicture {
public:
    CMessageBoxPicture(std::u16string_view text, UINT type);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Rows packed.
    const std::vector<std::uint32_t>& Pixels() const { return m_pixels; }

    // The answer of the button under a point of the box, 0 for none.
    int ButtonAt(int x, int y) const;
    // The centre of the button with this answer (tests click it).
    POINT ButtonCentre(int answer) const;
    // Return answers the first (default) button.
    int ReturnAnswer() const;
    // Escape, and closing the box without a button, answer Cancel or No, else the only or first
    // button.
    int CloseAnswer() const;

    static const char16_t* ButtonText(int answer);

private:
    struct CButton {
        int answer = 0;
        RECT area{};  // Inclusive.
    };
    void Layout(std::u16string_view text);
    void Draw(std::u16string_view text);

    std::vector<CButton> m_buttons;
    RECT m_textArea{};
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};
