// Review pictures: a contact sheet of a whole container and the layout of each screen.
#pragma once

#include "resources/skins/packer/skin_artwork.h"
#include "resources/skins/packer/skin_manifest.h"

#include <string>
#include <vector>

namespace skinpack {

struct SDrawnItem {
    const SManifestItem* item;
    std::vector<uint16_t> pixels;  // as stored in the container
};

// Every item at its own size on a checkerboard (so keyed pixels show), labelled with its name;
// small pictures enlarged, long containers split into pages "NAME-1.png", "NAME-2.png"...
bool WriteContactSheet(const SManifest& manifest, const std::vector<SDrawnItem>& items, const std::string& path,
                       std::string& error);

// One 320 x 240 picture (shown doubled) per value of the items' "screen" parameter: the items of
// that screen drawn in manifest order (whole-screen pictures first) at their positions, keyed and blended as the game draws them.
// Items with "parent=NAME" sit relative to that item.
bool WriteScreenLayouts(const std::vector<SDrawnItem>& items, const std::string& directory, std::string& error);

}  // namespace skinpack
