// The picture references a ball draws with. The drawing code fills them; the physics only copies
// them into the recorded snapshots so a replay draws the same pictures.
#pragma once

#include <cstdint>

struct CBallPictures {
    std::uint8_t** textureRows = nullptr;   // One address per texture row.
    std::uint8_t** lightingRows = nullptr;  // One address per lighting row.
    std::int32_t textureHeight = 0;
};
