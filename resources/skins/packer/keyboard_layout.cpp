/*
 * Computes the pixel rectangle of each on-screen key from a fixed table of rows whose key widths
 * are given in units, not pixels. KeyboardLayout walks the table row by row and left to right,
 * scales the units to the requested picture size and returns one flat list. The table is built on
 * the first call and shared by later ones, and the labels in the result point at its string
 * literals, so nobody has to free them.
 */
#include "resources/skins/packer/keyboard_layout.h"

namespace skinpack {

namespace {

struct SKeyDef {
    uint32_t colorRef;
    const char* plain;
    const char* shifted;
    double units;  // width in key units
};

// Five rows; every row adds up to 15 units so the rows line up.
const std::vector<std::vector<SKeyDef>>& Rows()
{
    static const std::vector<std::vector<SKeyDef>> rows = {
        {{0x00FCF8, "`", "~", 1}, {0x0000F8, "1", "!", 1}, {0x0000E8, "2", "@", 1}, {0x0000D8, "3", "#", 1},
         {0x0000C8, "4", "$", 1}, {0x0000B8, "5", "%", 1}, {0x0000A8, "6", "^", 1}, {0x0000A0, "7", "&", 1},
         {0x000090, "8", "*", 1}, {0x000080, "9", "(", 1}, {0x000070, "0", ")", 1}, {0x000060, "-", "_", 1},
         {0x004400, "=", "+", 1}, {0x000050, "Bksp", "Del", 2}},
        {{0x00F0F0, "q", "Q", 1}, {0x00E0E0, "w", "W", 1}, {0x00D0D0, "e", "E", 1}, {0x00C0C0, "r", "R", 1},
         {0x00ACA8, "t", "T", 1}, {0x00A0A0, "y", "Y", 1}, {0x009090, "u", "U", 1}, {0x007878, "i", "I", 1},
         {0x006868, "o", "O", 1}, {0x005C58, "p", "P", 1}, {0x004440, "[", "{", 1}, {0x003C38, "]", "}", 1},
         {0xF800F8, "\\", "|", 3}},
        {{0xF80000, "Caps", "Caps", 2}, {0xF00000, "a", "A", 1}, {0xD00000, "s", "S", 1}, {0xC80000, "d", "D", 1},
         {0xB80000, "f", "F", 1}, {0xA80000, "g", "G", 1}, {0x980000, "h", "H", 1}, {0x800000, "j", "J", 1},
         {0x700000, "k", "K", 1}, {0x600000, "l", "L", 1}, {0x480000, ";", ":", 1}, {0x380000, "'", "\"", 1},
         {0x006C00, ".", ">", 2}},
        {{0x00FC00, "Shift", "Shift", 3}, {0x00F000, "z", "Z", 1}, {0x00E000, "x", "X", 1}, {0x00D000, "c", "C", 1},
         {0x00C000, "v", "V", 1}, {0x00B400, "b", "B", 1}, {0x00A400, "n", "N", 1}, {0x009400, "m", "M", 1},
         {0x008400, ",", "<", 1}, {0x005C00, "/", "?", 1}, {0x900090, "\u25C4", "\u25C4", 1.5}, {0x600060, "\u25BA", "\u25BA", 1.5}},
        {{0xC800C8, "space", "space", 15}},
    };
    return rows;
}

}  // namespace

std::vector<SKeyboardKey> KeyboardLayout(int width, int height)
{
    std::vector<SKeyboardKey> keys;
    const auto& rows = Rows();
    const int margin = 2;
    int rowCount = static_cast<int>(rows.size());
    // The extra 1 is the gap after the last row, which may fall into the margin. At height 103 a
    // row is (103 - 4 + 1) / 5 = 20 pixels.
    double rowHeight = (height - 2.0 * margin + 1) / rowCount;
    double unit = (width - 2.0 * margin + 1) / 15.0;
    for (int r = 0; r < rowCount; ++r) {
        int top = margin + static_cast<int>(r * rowHeight);
        int bottom = margin + static_cast<int>((r + 1) * rowHeight) - 1;  // one pixel gap
        double units = 0;
        for (const SKeyDef& def : rows[r]) {
            // Both edges come from the running total of units, so rounding does not pile up along
            // a row; equally wide keys may differ by a pixel instead.
            int left = margin + static_cast<int>(units * unit);
            units += def.units;
            int right = margin + static_cast<int>(units * unit) - 1;
            // At width 153 a unit is 10 pixels: the first key has left 2, right 11 and width 9,
            // covers 2 to 10, and the next one starts at 12.
            keys.push_back({def.colorRef, def.plain, def.shifted, left, top, right - left, bottom - top});
        }
    }
    return keys;
}

}  // namespace skinpack
