/*
 * Gives each ball the pictures it is drawn with. Colour and kind select a skin item, the item is
 * loaded once and kept as a table of row pointers, and the ball receives pointers into that table.
 * The lighting picture goes the same way and is shared by all balls.
 */
#include "engine/drawing/ball_art.h"

#include "engine/ball_kind.h"
#include "engine/ball_renderer.h"
#include "framework/skins/skin_data.h"

#include <array>

namespace {

constexpr int kBallRadius = 6;
constexpr std::string_view kLightingItem = "Lighting";

struct ColourItems {
    std::string_view solid;
    std::string_view striped;
};

// Indexed by the ball's colour number, so the order of the rows matters.
constexpr std::array<ColourItems, 9> kColourItems {{
    {"SolidTextureCue", ""},
    {"SolidTextureBlack", ""},
    {"SolidTextureY", "TextureY"},
    {"SolidTextureB", "TextureB"},
    {"SolidTextureR", "TextureR"},
    {"SolidTexturePurp", "TexturePurp"},
    {"SolidTextureOrange", "TextureOrange"},
    {"SolidTextureGreen", "TextureGreen"},
    {"SolidTextureDR", "TextureDR"},
}};

}  // namespace

std::string_view TextureItemFor(std::int32_t colour, std::int32_t kind)
{
    if (colour < 0 || colour >= static_cast<std::int32_t>(kColourItems.size())) return {};
    if (colour == 0 && kind != kKindCue) return {};
    const ColourItems& items = kColourItems[static_cast<std::size_t>(colour)];
    // The 9 of 9-ball is the yellow stripe.
    const bool striped = kind == kKindStripe || (colour == 2 && kind == kKindNine);
    // A striped ball whose row has no striped item falls back to the solid one.
    return striped && !items.striped.empty() ? items.striped : items.solid;
}

CBallArtCache::Picture* CBallArtCache::Load(std::string_view item)
{
    // Pointers to map entries stay valid as more are added, so balls can keep using rows handed
    // out earlier. A failed load is not stored and is tried again next time.
    if (auto found = m_pictures.find(item); found != m_pictures.end()) return &found->second;
    int width = 0;
    int height = 0;
    BYTE* pixels = m_skin.GetPixels24(item, &width, &height);
    if (pixels == nullptr || width <= 0 || height <= 0) return nullptr;
    Picture picture;
    picture.width = width;
    picture.height = height;
    // Skin pictures are packed rows, top first, three bytes per pixel.
    for (int y = 0; y < height; ++y)
        picture.rows.push_back(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3);
    return &m_pictures.emplace(std::string(item), std::move(picture)).first->second;
}

bool CBallArtCache::LoadTextures(CBall& ball)
{
    // Cleared first, so that every early return leaves the ball without old pictures.
    ball.pictures = {};
    const std::string_view item = TextureItemFor(ball.colour, ball.kind);
    if (item.empty()) return false;
    Picture* texture = Load(item);
    Picture* lighting = Load(kLightingItem);
    if (texture == nullptr || lighting == nullptr) return false;
    // The renderer reads the lighting picture over the ball's whole 12 x 12 box.
    if (lighting->width < 2 * kBallRadius || lighting->height < 2 * kBallRadius) return false;
    // Once per cache is enough, as the mask depends only on the shared lighting picture.
    if (!m_rimMaskBuilt) {
        BuildRimMask(lighting->rows.data(), kBallRadius);
        m_rimMaskBuilt = true;
    }
    ball.pictures.textureRows = texture->rows.data();
    ball.pictures.lightingRows = lighting->rows.data();
    ball.pictures.textureHeight = texture->height;
    return true;
}
