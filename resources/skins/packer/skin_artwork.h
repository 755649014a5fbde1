// Draws the picture of one manifest item by its recipe and turns it into the RGB565 pixels the
// container stores.
#pragma once

#include "resources/skins/packer/skin_manifest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace skinpack {

// Straight 0xAARRGGBB pixels of one drawn item.
struct SPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

bool DrawItem(const SManifestItem& item, SPicture& picture, std::string& error);

// The opacity (0-255) below which a pixel of a keyed item becomes the key: see-through.
int KeyThreshold(const SManifestItem& item);

// RGB565 of a drawn picture. With a colour key, clear pixels become the key and no opaque pixel
// may end up equal to it (such a pixel is moved one green step away); without a key, pixels that
// are partly clear are laid over the item's matte colour.
std::vector<uint16_t> FlattenToRgb565(const SManifestItem& item, const SPicture& picture);

// The recipes, one family per source file.
class CArtCanvas;
using RecipeFunction = bool (*)(const SManifestItem& item, CArtCanvas& canvas, std::string& error);
struct SRecipe {
    const char* name;
    RecipeFunction draw;
};
const std::vector<SRecipe>& WidgetRecipes();
const std::vector<SRecipe>& TableRecipes();
const std::vector<SRecipe>& GlyphRecipes();
const std::vector<SRecipe>& PictureRecipes();

}  // namespace skinpack
