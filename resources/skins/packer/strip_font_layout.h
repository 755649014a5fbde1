// The characters of the strip-font picture, cell by cell from the left.
#pragma once

#include <string>

namespace skinpack {

// The ninety characters the message box cuts from the strip, in cell order (the grave accent
// comes three times), followed by one more blank cell.
inline const std::string& StripFontCells()
{
    static const std::string cells = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890,'?()!-/;:+=.") +
                                     "@#$%^&*}{`><`` " + " ";
    return cells;
}

// Separator columns between cells carry this colour in the top row (0x00BBGGRR).
constexpr unsigned kStripSeparator = 0x00FC00;

}  // namespace skinpack
