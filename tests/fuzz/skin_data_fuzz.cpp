// Feeds arbitrary bytes to the skin container reader: it must load or refuse, never read outside
// the bytes, and every picture it answers must be as large as it says.
#include "framework/skins/skin_data.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy, so any read past the end is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    CKtSkinData skin;
    if (!skin.LoadFromMemory(bytes)) {
        if (skin.GetCount() != 0) std::abort();
        return 0;
    }
    // Ask for every item name the records could hold.
    const std::size_t count = skin.GetCount();
    for (std::size_t i = 0; i < count && 12 + (i + 1) * 108 <= size; ++i) {
        const char* field = reinterpret_cast<const char*>(data + 12 + i * 108);
        std::size_t length = 0;
        while (length < 64 && field[length] != 0)
            ++length;
        const std::string name(field, length);
        int width = -1;
        int height = -1;
        const BYTE* pixels = skin.GetPixels(name, &width, &height);
        if (pixels == nullptr) continue;
        if (width <= 0 || height <= 0) std::abort();
        volatile unsigned sum = 0;
        const std::size_t bytesToRead = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
        for (std::size_t b = 0; b < bytesToRead; b += 97)
            sum = sum + pixels[b];
        sum = sum + pixels[bytesToRead - 1];
    }
    return 0;
}
