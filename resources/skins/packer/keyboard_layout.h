// The on-screen keyboard's keys: where each one sits and the colour that identifies it in the key
// map. The colours are the keyboard's own table; the key map and the pictures are drawn from this
// one list so they always agree.
#pragma once

#include <cstdint>
#include <vector>

namespace skinpack {

struct SKeyboardKey {
    uint32_t colorRef;  // 0x00BBGGRR, exactly as the key map yields it after widening
    const char* plain;
    const char* shifted;
    int x, y, width, height;
};

// Keys of a keyboard picture of the given size (rows of equal height, gaps of one pixel).
std::vector<SKeyboardKey> KeyboardLayout(int width, int height);

}  // namespace skinpack
