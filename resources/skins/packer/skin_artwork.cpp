/*
 * Draws a manifest item and reduces the result to the 16-bit pixels the container stores. DrawItem
 * looks up the item's recipe by name, lets it paint on a fresh canvas and hands over the ARGB
 * pixels. FlattenToRgb565 then decides for each pixel whether it becomes the colour key or an
 * opaque, dithered colour.
 */
#include "resources/skins/packer/skin_artwork.h"

#include "resources/skins/packer/art_canvas.h"
#include "resources/skins/packer/skin_container_writer.h"

#include <algorithm>

namespace skinpack {

namespace {

RecipeFunction FindRecipe(const std::string& name)
{
    // The families are searched in this order and the first match wins, so a recipe name repeated
    // in a later family is never reached.
    for (const auto* family : {&WidgetRecipes(), &TableRecipes(), &GlyphRecipes(), &PictureRecipes()}) {
        for (const SRecipe& recipe : *family) {
            if (name == recipe.name)
                return recipe.draw;
        }
    }
    return nullptr;
}

}  // namespace

bool DrawItem(const SManifestItem& item, SPicture& picture, std::string& error)
{
    RecipeFunction draw = FindRecipe(item.recipe);
    if (!draw) {
        error = "unknown recipe " + item.recipe;
        return false;
    }
    CArtCanvas canvas(item.width, item.height);
    // On failure the recipe is left to fill in the error, and picture stays untouched.
    if (!draw(item, canvas, error))
        return false;
    picture.width = item.width;
    picture.height = item.height;
    picture.argb = canvas.Pixels();
    return true;
}

int KeyThreshold(const SManifestItem& item) { return item.IntParam("threshold", 110); }

std::vector<uint16_t> FlattenToRgb565(const SManifestItem& item, const SPicture& picture)
{
    // Recipes that draw exact colours (key maps, font separators) ask for no blending at all.
    bool exact = item.Param("exact") == "1";
    SRgb matte = ParseColor(item.Param("matte"), palette::kPanel);
    int threshold = KeyThreshold(item);
    uint16_t key565 = item.colorKey <= 0xFFFFFF ? NarrowToRgb565(item.colorKey) : 0;
    // Keying needs a key that RGB565 can represent exactly; otherwise the item is flattened as if
    // it had none.
    bool hasKey = item.colorKey <= 0xFFFFFF && WidenRgb565(key565) == item.colorKey;
    std::vector<uint16_t> out(picture.argb.size());
    for (size_t i = 0; i < picture.argb.size(); ++i) {
        uint32_t p = picture.argb[i];
        uint32_t a = p >> 24;
        double r = ((p >> 16) & 0xFF) / 255.0, g = ((p >> 8) & 0xFF) / 255.0, b = (p & 0xFF) / 255.0;
        // With a threshold of 110, alpha 109 turns into the key and 110 is kept. This applies to
        // exact pictures as well.
        if (hasKey && static_cast<int>(a) < threshold) {
            out[i] = key565;
            continue;
        }
        if (!exact && a < 255) {
            double t = a / 255.0;
            r = matte.r + (r - matte.r) * t;
            g = matte.g + (g - matte.g) * t;
            b = matte.b + (b - matte.b) * t;
        }
        // An ordered dither spreads gradients over the 565 steps instead of banding them; exact
        // pictures (key maps, font separators) keep their colours untouched.
        static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        int x = static_cast<int>(i % static_cast<size_t>(picture.width));
        int y = static_cast<int>(i / static_cast<size_t>(picture.width));
        // Cells run from -7.5 / 16 to 7.5 / 16, so the shift stays under half a step. Red 100 with
        // step 8 becomes 96 at a cell of 0 and 104 at a cell of 15, two neighbouring five-bit
        // levels.
        double threshold = exact ? 0.0 : (kBayer[y & 3][x & 3] - 7.5) / 16.0;
        auto channel = [threshold](double v, double step) {
            double value = v * 255.0 + threshold * step;
            return static_cast<uint32_t>(std::clamp(value + 0.5, 0.0, 255.0));
        };
        uint32_t colorRef = channel(r, 8) | (channel(g, 4) << 8) | (channel(b, 8) << 16);
        uint16_t value = NarrowToRgb565(colorRef);
        // Flipping the lowest green bit always yields a value other than the key: 0xF81F becomes
        // 0xF83F.
        if (hasKey && value == key565)
            value ^= 0x0020;  // one green step: visible as the same colour, never as see-through
        out[i] = value;
    }
    return out;
}

}  // namespace skinpack
