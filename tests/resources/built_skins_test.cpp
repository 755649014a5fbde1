// The skin containers linked into the program, read through the game's own skin container: they
// hold what their manifests say, and the pictures whose pixels the game reads as data are laid
// out as the game reads them.
#include "engine/ball_kind.h"
#include "engine/ball_renderer.h"
#include "engine/drawing/ball_art.h"
#include "engine/physics/physics_constants.h"
#include "engine/shot_geometry.h"
#include "framework/canvas/canvas.h"
#include "framework/fonts/strip_font.h"
#include "framework/keyboard/keyboard.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "platform/resources.h"
#include "resources/skins/packer/keyboard_layout.h"
#include "resources/skins/packer/skin_manifest.h"
#include "tests/framework/support/glyph_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>
#include <set>
#include <string>
#include <string_view>
#include <utility>

using namespace skinpack;

namespace {

struct SContainerSource {
    UINT id;
    const char* manifest;
};
const SContainerSource kContainers[] = {
    {101, "splash.skin"}, {102, "main.skin"}, {105, "avatars.skin"}, {165, "smileys.skin"}};

SManifest LoadManifest(const char* file)
{
    SManifest manifest;
    std::string error;
    EXPECT_TRUE(LoadManifestFile(std::string(KUVO_SOURCE_DIR) + "/resources/skins/" + file, manifest, error)) << error;
    return manifest;
}

// The blue, green, red bytes of one pixel as a COLORREF.
COLORREF PixelAt(const BYTE* pixels, int width, int x, int y)
{
    const BYTE* p = pixels + 3 * (static_cast<size_t>(y) * width + x);
    return static_cast<COLORREF>(p[2] | (p[1] << 8) | (p[0] << 16));
}

double ColourDistance(COLORREF a, COLORREF b)
{
    auto channel = [](COLORREF c, int shift) { return static_cast<double>((c >> shift) & 0xFF); };
    double sum = 0;
    for (int shift : {0, 8, 16})
        sum += (channel(a, shift) - channel(b, shift)) * (channel(a, shift) - channel(b, shift));
    return std::sqrt(sum);
}

class BuiltSkins : public ::testing::Test {
protected:
    static CKtSkinData& Main()
    {
        static CKtSkinData skin;
        if (skin.GetCount() == 0) {
            EXPECT_TRUE(skin.Load(nullptr, 102));
        }
        return skin;
    }
};

}  // namespace

TEST_F(BuiltSkins, EveryManifestItemIsInItsContainerAsWritten)
{
    for (const SContainerSource& source : kContainers) {
        SCOPED_TRACE(source.manifest);
        SManifest manifest = LoadManifest(source.manifest);
        ASSERT_EQ(manifest.resourceId, static_cast<int>(source.id));
        CKtSkinData skin;
        ASSERT_TRUE(skin.Load(nullptr, source.id));
        EXPECT_EQ(skin.GetCount(), static_cast<int>(manifest.items.size()));
        for (const SManifestItem& item : manifest.items) {
            SCOPED_TRACE(item.name);
            int w = 0, h = 0;
            const BYTE* pixels = skin.GetPixels(item.name, &w, &h);
            ASSERT_NE(pixels, nullptr);
            EXPECT_EQ(w, item.width);
            EXPECT_EQ(h, item.height);
            COLORREF key = 0;
            int alpha = 0;
            POINT position{};
            ASSERT_TRUE(skin.GetColorKey(item.name, &key));
            ASSERT_TRUE(skin.GetAlpha(item.name, &alpha));
            ASSERT_TRUE(skin.GetPosition(item.name, &position));
            EXPECT_EQ(key, item.colorKey);
            EXPECT_EQ(alpha, item.alpha);
            EXPECT_EQ(position.x, item.x);
            EXPECT_EQ(position.y, item.y);
            // A keyed picture that is all key would draw nothing at all.
            if (item.colorKey <= 0xFFFFFF) {
                int opaque = 0;
                for (int i = 0; i < w * h; ++i)
                    opaque += PixelAt(pixels, w, i % w, i / w) != key;
                EXPECT_GT(opaque, 0) << "nothing visible";
            }
        }
    }
}

TEST_F(BuiltSkins, SixteenBitPicturesDrawExactlyAsWidenedOnes)
{
    // What a 16-bit display's containers keep in memory draws, keyed and blended as each item says,
    // to the same bytes as the widened pictures, in two thirds of the memory.
    for (const SContainerSource& source : kContainers) {
        SCOPED_TRACE(source.manifest);
        const SManifest manifest = LoadManifest(source.manifest);
        CKtSkinData wide;
        CKtSkinData kept;
        kept.SetKeepRgb565(true);
        ASSERT_TRUE(wide.Load(nullptr, source.id));
        ASSERT_TRUE(kept.Load(nullptr, source.id));
        for (const SManifestItem& item : manifest.items) {
            SCOPED_TRACE(item.name);
            CSurface* widePicture = wide.GetBitmap(item.name);
            CSurface* keptPicture = kept.GetBitmap(item.name);
            ASSERT_NE(widePicture, nullptr);
            ASSERT_NE(keptPicture, nullptr);
            EXPECT_EQ(keptPicture->GetBytesPerPixel(), 2);
            const int w = widePicture->GetWidth();
            const int h = widePicture->GetHeight();
            CKtCanvas fromWide(w, h);
            CKtCanvas fromKept(w, h);
            for (CKtCanvas* canvas : {&fromWide, &fromKept}) canvas->FillRect(0, 0, w, h, 0x503070, 0x503070, 100);
            fromWide.DrawBitmap(0, 0, w, h, widePicture, 0, 0, item.colorKey, item.alpha, 0);
            fromKept.DrawBitmap(0, 0, w, h, keptPicture, 0, 0, item.colorKey, item.alpha, 0);
            const CSurface& a = *fromWide.GetSurface();
            const CSurface& b = *fromKept.GetSurface();
            ASSERT_EQ(std::memcmp(a.GetPixels(), b.GetPixels(), static_cast<std::size_t>(a.GetSize())), 0);
        }
    }
}

// Sizes and places that the screens rely on (item, x, y, width, height; -1 where not fixed).
TEST_F(BuiltSkins, FixedSizesAndPositions)
{
    struct Case {
        const char* name;
        int x, y, width, height;
    };
    const Case kCases[] = {
        {"wndKuvoGameBoard", 0, 0, 320, 240},
        {"wndBackground", 0, 0, 320, 240},
        {"wndLogin", 0, 0, 320, 240},
        {"wndTurnIndiocatorLeft", 0, 178, -1, -1},
        {"wndTurnIndiocatorRight", 261, 178, -1, -1},
        {"wndTGBButtonShoot", 230, 212, -1, -1},
        {"wndTGBRightArrow", 249, 213, -1, -1},
        {"wndTGBLeftArrow", 214, 213, -1, -1},
        {"WndMMButtonRight", 3, 37, -1, -1},
        {"wndSitDownButton", 276, 195, -1, -1},
        {"wndSitDownButtonLeft", 7, 195, -1, -1},
        {"wndPlayBot", 276, 195, -1, -1},
        {"wndTimerProgressFrame", 37, 3, -1, -1},
        {"wndDificultyBox", 125, 132, 71, 27},
        {"wndEnglishCtrl", -1, -1, 7, 7},
        {"wndEightBallHitArrow", -1, -1, 12, 12},
        {"wndTGBChat", -1, -1, 199, 13},
        {"wndPower", -1, -1, 89, 13},
        {"wndToolBarMainMenu", 16, 0, -1, 13},
        {"wndToolBarLeave", 16, 13, -1, 13},
        {"wndToolBarOptions", 16, 13, -1, 13},
        {"wndToolBarTableInfo", 16, 13, -1, 13},
        {"wndToolBarChat", 16, 26, -1, 13},
        {"wndToolBarHint", 16, 39, -1, 13},
        {"wndToolBarSound", 16, 52, -1, 13},
        {"wndSoundCheckBox", 85, 53, -1, -1},
        {"wndHintCheckBox", 85, 40, -1, -1},
        {"solidBall", -1, -1, 16, 16},
        {"wndNineBallYellow_stripped", -1, -1, 16, 16},
        {"Lighting", -1, -1, 12, 12},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        int w = 0, h = 0;
        ASSERT_NE(Main().GetPixels(row.name, &w, &h), nullptr);
        POINT position{};
        ASSERT_TRUE(Main().GetPosition(row.name, &position));
        if (row.x >= 0) {
            EXPECT_EQ(position.x, row.x);
        }
        if (row.y >= 0) {
            EXPECT_EQ(position.y, row.y);
        }
        if (row.width >= 0) {
            EXPECT_EQ(w, row.width);
        }
        if (row.height >= 0) {
            EXPECT_EQ(h, row.height);
        }
    }
}

TEST_F(BuiltSkins, AvatarCarouselSpansItsShippedRectangle)
{
    // The carousel is the union of its box and its two arrows: (74, 45) to (248, 88).
    int left = 1000, top = 1000, right = 0, bottom = 0;
    for (const char* name : {"wndOptionsAvatarBox", "wndOptionsAvatarLeft", "wndOptionsAvatarRight"}) {
        int w = 0, h = 0;
        POINT p{};
        ASSERT_NE(Main().GetPixels(name, &w, &h), nullptr);
        ASSERT_TRUE(Main().GetPosition(name, &p));
        left = std::min(left, static_cast<int>(p.x));
        top = std::min(top, static_cast<int>(p.y));
        right = std::max(right, static_cast<int>(p.x) + w);
        bottom = std::max(bottom, static_cast<int>(p.y) + h);
    }
    EXPECT_EQ(left, 74);
    EXPECT_EQ(top, 45);
    EXPECT_EQ(right, 248);
    EXPECT_EQ(bottom, 89);
}

TEST_F(BuiltSkins, StripFontCellsFollowTheMessageBoxOrderAndEndBlank)
{
    CSurface* strip = Main().GetBitmap("ABC");
    ASSERT_NE(strip, nullptr);
    COLORREF key = 0;
    ASSERT_TRUE(Main().GetColorKey("ABC", &key));
    EXPECT_NE(key & 0xFFFFFF, 0x00FC00u);  // the separator colour must not be see-through glyph space

    // Ninety cells in the message box's order plus one blank cell: 91 separators in row 0.
    int separators = 0;
    for (int x = 0; x < strip->GetWidth(); ++x)
        separators += (strip->GetPixel(x, 0) & 0xFFFFFF) == 0x00FC00;
    EXPECT_EQ(separators, 91);

    CKtStripFont font(strip, kKtAbcStripCells, 0x00FC00, key);
    for (const char* c = kKtAbcStripCells; *c; ++c) {
        RECT rect{};
        ASSERT_TRUE(font.GetCharRect(static_cast<BYTE>(*c), &rect)) << *c;
        EXPECT_GT(rect.right, rect.left) << "empty cell for " << *c;
        int ink = 0;
        for (int y = 0; y < strip->GetHeight(); ++y)
            for (int x = rect.left; x < rect.right; ++x)
                ink += (strip->GetPixel(x, y) & 0xFFFFFF) != key;
        if (*c == ' ') {
            EXPECT_EQ(ink, 0) << "the blank must be blank";
        } else {
            EXPECT_GT(ink, 0) << "no glyph drawn for " << *c;
        }
    }
}

// The character a key's face promises: its one character, or the code of a named key.
WCHAR CharacterOnFace(std::string_view face)
{
    const std::pair<std::string_view, WCHAR> kNamed[] = {
        {"Bksp", 8}, {"Del", 127}, {"Caps", CKtKeyboard::kCapsLockKey}, {"Shift", CKtKeyboard::kShiftKey},
        {"space", u' '}, {"\u25C4", 31}, {"\u25BA", 30},  // The caret moves left and right.
    };
    for (const auto& [name, code] : kNamed)
        if (face == name) return code;
    return face.size() == 1 ? static_cast<WCHAR>(face[0]) : 0;
}

TEST_F(BuiltSkins, EveryKeyOfTheKeyboardTypesTheCharacterOnItsFace)
{
    int w = 0, h = 0;
    const BYTE* mask = Main().GetPixels("wndKeyboardMask", &w, &h);
    ASSERT_NE(mask, nullptr);
    COLORREF ignore = 0;
    ASSERT_TRUE(Main().GetColorKey("wndKeyboardMask", &ignore));
    CKtKeyboard keyboard(1, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr, nullptr, ignore, nullptr);

    // A tap on the middle of a key picks the key map's colour there; the keyboard turns it into
    // a character, plain or shifted.
    std::set<COLORREF> keyColours;
    std::set<WCHAR> plainCharacters;
    const std::vector<skinpack::SKeyboardKey> keys = skinpack::KeyboardLayout(w, h);
    for (const skinpack::SKeyboardKey& key : keys) {
        SCOPED_TRACE(key.plain);
        const COLORREF colour = PixelAt(mask, w, key.x + key.width / 2, key.y + key.height / 2);
        ASSERT_NE(colour, ignore);
        EXPECT_TRUE(keyColours.insert(colour).second) << "each key has a colour of its own";
        ASSERT_NE(CharacterOnFace(key.plain), 0);
        keyboard.SetMode(CKtKeyboard::MODE_PLAIN);
        EXPECT_EQ(keyboard.CharacterFor(colour), CharacterOnFace(key.plain));
        keyboard.SetMode(CKtKeyboard::MODE_SHIFT);
        EXPECT_EQ(keyboard.CharacterFor(colour), CharacterOnFace(key.shifted));
        plainCharacters.insert(CharacterOnFace(key.plain));
    }
    EXPECT_EQ(keys.size(), 53u);
    EXPECT_EQ(plainCharacters.size(), keys.size()) << "no two keys type the same";

    // The key map paints nothing but keys, and every picture of the keyboard has its size.
    std::set<COLORREF> painted;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (const COLORREF c = PixelAt(mask, w, x, y); c != ignore) painted.insert(c);
    EXPECT_EQ(painted, keyColours);
    for (const char* picture : {"wndKeyboardNormal", "wndKeyboardNormalActive", "wndKeyboardCapsLock",
                                "wndKeyboardCapsLockActive"}) {
        int pw = 0, ph = 0;
        ASSERT_NE(Main().GetPixels(picture, &pw, &ph), nullptr) << picture;
        EXPECT_EQ(pw, w) << picture;
        EXPECT_EQ(ph, h) << picture;
    }
}

TEST_F(BuiltSkins, TablePictureShowsThePocketsWhereThePhysicsHasThem)
{
    int w = 0, h = 0;
    const BYTE* board = Main().GetPixels("wndKuvoGameBoard", &w, &h);
    ASSERT_NE(board, nullptr);
    auto brightness = [&](int x, int y) {
        COLORREF c = PixelAt(board, w, x, y);
        return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
    };
    auto isCloth = [&](int x, int y) {
        COLORREF c = PixelAt(board, w, x, y);
        int red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
        return green >= 90 && green > red + 30 && green > blue + 30;
    };
    for (const ShotPocket& pocket : kTablePockets) {
        SCOPED_TRACE(pocket.id);
        // Dark within the capture radius, on every side of the centre.
        for (int d : {0, -6, 6}) {
            EXPECT_LT(brightness(static_cast<int>(pocket.x) + d, static_cast<int>(pocket.y)), 90);
            EXPECT_LT(brightness(static_cast<int>(pocket.x), static_cast<int>(pocket.y) + d), 90);
        }
    }
    // Cloth where the balls roll: both spots' surroundings and just inside each cushion line.
    for (auto [x, y] : {std::pair{100, 82}, std::pair{229, 90}, std::pair{31, 82}, std::pair{289, 82},
                        std::pair{100, 31}, std::pair{100, 143}, std::pair{220, 31}, std::pair{220, 143}})
        EXPECT_TRUE(isCloth(x, y)) << x << "," << y;
    // No cloth beyond the cushion lines, away from the pockets.
    for (auto [x, y] : {std::pair{100, 20}, std::pair{100, 153}, std::pair{20, 82}, std::pair{300, 82}})
        EXPECT_FALSE(isCloth(x, y)) << x << "," << y;
    // The return rail is a dark groove along the balls' path.
    for (int x = static_cast<int>(kRailStartX); x <= kRailEmptyEnd - 6; x += 12)
        EXPECT_LT(brightness(x, static_cast<int>(kRailStartY)), 150) << x;
}

TEST_F(BuiltSkins, BallTexturesShareOneSizeAndStripesAreWhiteBetweenBandAndPoles)
{
    int cueW = 0, cueH = 0;
    ASSERT_NE(Main().GetPixels("SolidTextureCue", &cueW, &cueH), nullptr);
    const char* kSolids[] = {"SolidTextureBlack", "SolidTextureY", "SolidTextureB", "SolidTextureR",
                             "SolidTexturePurp", "SolidTextureOrange", "SolidTextureGreen", "SolidTextureDR"};
    const char* kStripes[] = {"TextureY", "TextureB", "TextureR", "TexturePurp", "TextureOrange", "TextureGreen",
                              "TextureDR"};
    for (const char* name : kSolids) {
        int w = 0, h = 0;
        const BYTE* p = Main().GetPixels(name, &w, &h);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(w, cueW) << name;
        EXPECT_EQ(h, cueH) << name;
        EXPECT_EQ(PixelAt(p, w, 0, 0), PixelAt(p, w, 0, h / 2)) << name;
    }
    for (size_t i = 0; i < std::size(kStripes); ++i) {
        SCOPED_TRACE(kStripes[i]);
        int w = 0, h = 0;
        const BYTE* stripe = Main().GetPixels(kStripes[i], &w, &h);
        ASSERT_NE(stripe, nullptr);
        ASSERT_EQ(h, cueH);
        const BYTE* solid = Main().GetPixels(kSolids[i + 1], &w, &h);
        const COLORREF colour = PixelAt(solid, w, 0, h / 2);
        // The band, the spots round the poles, and white on the way from one to the other.
        for (int y : {h / 2, 0, h - 1})
            EXPECT_LT(ColourDistance(PixelAt(stripe, w, 0, y), colour), 40) << "row " << y;
        for (int y : {h / 4, h - 1 - h / 4})
            EXPECT_GT(PixelAt(stripe, w, 0, y) & 0xFF, 0xD0u) << "row " << y;
    }
}

// The ball renderer reads the textures and the lighting as they are: a ball drawn with them is
// lit from the upper left, and a striped one shows both its white and its colour.
TEST_F(BuiltSkins, BallsDrawnByTheRendererShowTheirColoursAndLight)
{
    int lw = 0, lh = 0;
    BYTE* lighting = Main().GetPixels("Lighting", &lw, &lh);
    ASSERT_NE(lighting, nullptr);
    std::vector<BYTE> lightingCopy(lighting, lighting + 3 * lw * lh);
    std::vector<std::uint8_t*> lightingRows;
    for (int y = 0; y < lh; ++y)
        lightingRows.push_back(lightingCopy.data() + 3 * y * lw);
    BuildRimMask(lightingRows.data(), 6);

    struct Case {
        const char* texture;
        bool striped;
    };
    for (const Case& row : {Case{"SolidTextureR", false}, Case{"TextureB", true}, Case{"SolidTextureCue", false}}) {
        SCOPED_TRACE(row.texture);
        int tw = 0, th = 0;
        BYTE* texture = Main().GetPixels(row.texture, &tw, &th);
        ASSERT_NE(texture, nullptr);
        std::vector<const std::uint8_t*> textureRows;
        for (int y = 0; y < th; ++y)
            textureRows.push_back(texture + 3 * y * tw);
        std::vector<std::uint8_t> canvas(3 * 12 * 12, 0);
        std::vector<std::uint8_t*> canvasRows;
        for (int y = 0; y < 12; ++y)
            canvasRows.push_back(canvas.data() + 3 * y * 12);
        // Orientation (0, 6, 0): the ball's axis points at the viewer, the band runs across.
        RenderBall(PixelRows{canvasRows.data(), 12, 12}, textureRows.data(), th, 6, 0, 0, 0, 6, 0,
                   lightingRows.data());
        auto brightness = [&](int x, int y) { return canvas[3 * (y * 12 + x)] + canvas[3 * (y * 12 + x) + 1] + canvas[3 * (y * 12 + x) + 2]; };
        EXPECT_GT(brightness(4, 4), brightness(8, 8)) << "upper left lit more than lower right";
        int white = 0, coloured = 0;
        for (int y = 1; y < 11; ++y) {
            for (int x = 1; x < 11; ++x) {
                const std::uint8_t* p = &canvas[3 * (y * 12 + x)];
                int spread = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
                (spread < 40 && brightness(x, y) > 300 ? white : coloured) += 1;
            }
        }
        if (row.striped) {
            EXPECT_GE(white, 4);
            EXPECT_GT(coloured, 5);
        } else if (std::string(row.texture) == "SolidTextureCue") {
            EXPECT_GT(white, 40);
        } else {
            EXPECT_EQ(white, 0);
        }
    }
}

namespace {

// The colours the renderer paints for one texture at one orientation, unlit (the texels as they
// are), on a 12 x 12 box; pixels outside the ball stay 0.
std::vector<COLORREF> UnlitBall(const char* textureName, int p, int q, int r, CKtSkinData& skin)
{
    int tw = 0, th = 0;
    BYTE* texture = skin.GetPixels(textureName, &tw, &th);
    std::vector<const std::uint8_t*> textureRows;
    for (int y = 0; texture != nullptr && y < th; ++y)
        textureRows.push_back(texture + 3 * y * tw);
    std::vector<std::uint8_t> canvas(3 * 12 * 12, 0);
    std::vector<std::uint8_t*> canvasRows;
    for (int y = 0; y < 12; ++y)
        canvasRows.push_back(canvas.data() + 3 * y * 12);
    if (texture != nullptr)
        RenderBall(PixelRows{canvasRows.data(), 12, 12}, textureRows.data(), th, 6, 0, 0, p, q, r, nullptr);
    std::vector<COLORREF> colours;
    for (std::size_t i = 0; i < canvas.size(); i += 3)
        colours.push_back(PixelAt(canvas.data(), 1, static_cast<int>(i / 3), 0));
    return colours;
}

// A texture's colour: the middle row's first pixel.
COLORREF BandColour(const char* textureName, CKtSkinData& skin)
{
    int w = 0, h = 0;
    const BYTE* pixels = skin.GetPixels(textureName, &w, &h);
    return pixels != nullptr ? PixelAt(pixels, w, 0, h / 2) : 0;
}

// Every orientation the match draws a ball in: the three whole numbers a direction of length 6
// truncates to. A triple is one when the box of directions truncating to it (each component from
// the triple's value away from zero up to, not including, one more) reaches the sphere of radius 6.
std::vector<std::array<int, 3>> DrawnOrientations()
{
    std::vector<std::array<int, 3>> orientations;
    for (int p = -6; p <= 6; ++p)
        for (int q = -6; q <= 6; ++q)
            for (int r = -6; r <= 6; ++r) {
                auto outer = [](int v) { return (std::abs(v) + 1) * (std::abs(v) + 1); };
                if (p * p + q * q + r * r <= 36 && outer(p) + outer(q) + outer(r) > 36)
                    orientations.push_back({p, q, r});
            }
    return orientations;
}

// The share of a ball's painted pixels, drawn unlit at one orientation, near a colour.
double ShareNear(const char* textureName, const std::array<int, 3>& o, COLORREF colour, CKtSkinData& skin)
{
    int inside = 0, near = 0;
    for (COLORREF pixel : UnlitBall(textureName, o[0], o[1], o[2], skin)) {
        if (pixel == 0)
            continue;
        ++inside;
        near += ColourDistance(pixel, colour) < 40 ? 1 : 0;
    }
    return inside > 0 ? static_cast<double>(near) / inside : 0;
}

std::string Describe(const std::array<int, 3>& o)
{
    return std::to_string(o[0]) + "," + std::to_string(o[1]) + "," + std::to_string(o[2]);
}

}  // namespace

// A striped ball reads as striped however it has rolled: at every drawn orientation a good part
// of the ball shows the band's colour, so it never passes for a second cue ball.
TEST_F(BuiltSkins, StripedBallsShowTheirStripeFromEveryOrientation)
{
    const char* kStripes[] = {"TextureY", "TextureB", "TextureR", "TexturePurp", "TextureOrange", "TextureGreen",
                              "TextureDR"};
    for (const char* name : kStripes) {
        SCOPED_TRACE(name);
        const COLORREF band = BandColour(name, Main());
        double least = 1.0;
        std::string worst;
        for (const std::array<int, 3>& o : DrawnOrientations()) {
            const double share = ShareNear(name, o, band, Main());
            if (share < least) {
                least = share;
                worst = Describe(o);
            }
        }
        EXPECT_GE(least, 0.45) << "least band share at orientation " << worst;
    }
}

// A striped ball shows a clear white part at every drawn orientation, a solid one never any: a
// player tells the 9 from the 1 of the same yellow at a glance, however both have rolled.
TEST_F(BuiltSkins, StripedBallsShowAFifthWhiteAtEveryOrientationAndSolidsNone)
{
    struct Case {
        const char* ball;
        std::int32_t colour;
        std::int32_t kind;
        bool striped;
    };
    const Case kBalls[] = {
        {"9-ball 1", 2, kKindNineBallOne, false},
        {"9-ball 9", 2, kKindNine, true},
        {"8-ball black", 1, kKindEight, false},
    };
    std::vector<Case> balls(std::begin(kBalls), std::end(kBalls));
    for (std::int32_t colour = 2; colour <= 8; ++colour) {
        balls.push_back({"8-ball solid", colour, kKindSolid, false});
        balls.push_back({"8-ball stripe", colour, kKindStripe, true});
    }
    const COLORREF white = BandColour("SolidTextureCue", Main());
    const std::vector<std::array<int, 3>> orientations = DrawnOrientations();
    for (const Case& ball : balls) {
        const std::string texture(TextureItemFor(ball.colour, ball.kind));
        SCOPED_TRACE(std::string(ball.ball) + " colour " + std::to_string(ball.colour) + " (" + texture + ")");
        ASSERT_FALSE(texture.empty());
        for (const std::array<int, 3>& o : orientations) {
            const double whiteShare = ShareNear(texture.c_str(), o, white, Main());
            if (ball.striped) {
                EXPECT_GE(whiteShare, 0.2) << "white share at orientation " << Describe(o);
            } else {
                EXPECT_EQ(whiteShare, 0.0) << "white at orientation " << Describe(o);
            }
        }
    }
}

// Every ball's colour stands well apart from the cloth it rolls on.
TEST_F(BuiltSkins, EveryBallStandsOutFromTheCloth)
{
    int w = 0, h = 0;
    const BYTE* board = Main().GetPixels("wndKuvoGameBoard", &w, &h);
    ASSERT_NE(board, nullptr);
    // The cloth's own colour, averaged over a patch between the spots.
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = 70; y < 95; ++y)
        for (int x = 120; x < 200; ++x, ++count) {
            const COLORREF c = PixelAt(board, w, x, y);
            red += c & 0xFF;
            green += (c >> 8) & 0xFF;
            blue += (c >> 16) & 0xFF;
        }
    const COLORREF cloth = RGB(static_cast<int>(red / count), static_cast<int>(green / count), static_cast<int>(blue / count));
    for (const char* name : {"SolidTextureCue", "SolidTextureBlack", "SolidTextureY", "SolidTextureB", "SolidTextureR",
                             "SolidTexturePurp", "SolidTextureOrange", "SolidTextureGreen", "SolidTextureDR"})
        EXPECT_GE(ColourDistance(BandColour(name, Main()), cloth), 90.0) << name;
}

// The message box's font sets words at the face's own spacing: a short question fits on one line
// of the box, as it would in the system's own bold font.
TEST_F(BuiltSkins, MessageBoxFontSetsAShortQuestionOnOneLine)
{
    CSurface* strip = Main().GetBitmap("ABC");
    ASSERT_NE(strip, nullptr);
    COLORREF key = 0;
    ASSERT_TRUE(Main().GetColorKey("ABC", &key));
    CKtStripFont font(strip, kKtAbcStripCells, 0x00FC00, key);
    int boxWidth = 0, boxHeight = 0;
    ASSERT_NE(Main().GetPixels("wndMessagebox", &boxWidth, &boxHeight), nullptr);
    const int labelWidth = boxWidth - 20;  // The box's text margin on each side.
    for (const char* question : {"Are you sure you want to exit?", "Do you want to play again?"}) {
        int width = 0;
        for (const char* c = question; *c; ++c) {
            RECT rect{};
            font.GetCharRect(static_cast<BYTE>(*c), &rect);
            width += rect.right - rect.left;
        }
        EXPECT_LT(width, labelWidth) << question;
    }
}

// Every cell of the strip ends in a clear column, so no two glyphs set side by side ever touch,
// whatever name a player types.
TEST_F(BuiltSkins, EveryStripFontGlyphEndsInAClearColumn)
{
    CSurface* strip = Main().GetBitmap("ABC");
    ASSERT_NE(strip, nullptr);
    COLORREF key = 0;
    ASSERT_TRUE(Main().GetColorKey("ABC", &key));
    CKtStripFont font(strip, kKtAbcStripCells, 0x00FC00, key);
    for (const char* c = kKtAbcStripCells; *c; ++c) {
        RECT rect{};
        ASSERT_TRUE(font.GetCharRect(static_cast<BYTE>(*c), &rect));
        for (int y = 0; y < strip->GetHeight(); ++y)
            EXPECT_EQ(strip->GetPixel(rect.right - 1, y) & 0xFFFFFF, key & 0xFFFFFF) << "'" << *c << "' row " << y;
    }
}

// The texts the game sets in the strip font, as its wrapping text drawing draws them: every line
// of the string table (the message box's texts among them) and the stand-alone table's names.
// No two letters touch and a blank stands out two columns wider than the widest gap between two
// letters of the line ("No game" never reads as "Nogame").
TEST_F(BuiltSkins, StripFontTextsKeepTheirLettersApart)
{
    CSurface* strip = Main().GetBitmap("ABC");
    ASSERT_NE(strip, nullptr);
    COLORREF key = 0;
    ASSERT_TRUE(Main().GetColorKey("ABC", &key));
    CKtStripFont font(strip, kKtAbcStripCells, 0x00FC00, key);
    std::vector<std::u16string> lines = {u"You", u"Device", u"Bot"};
    for (UINT id = 1; id < 100; ++id) {
        char16_t buffer[512];
        const int length = LoadStringW(nullptr, id, buffer, 512);
        std::u16string text(buffer, static_cast<std::size_t>(std::max(0, length)));
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find(u'\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    ASSERT_GT(lines.size(), 40u);
    constexpr int kWidth = 1200;
    for (const std::u16string& line : lines) {
        SCOPED_TRACE(std::string(line.begin(), line.end()));
        const int height = strip->GetHeight();
        const std::vector<SGlyphColumns> glyphs = GlyphColumns(line, kWidth, height, [&](CKtCanvas& canvas, const std::u16string& prefix) {
            const RECT box{0, 0, kWidth, height};
            canvas.DrawTextWrapped(prefix.c_str(), &box, 0, &font, 100, 0xFFFFFF);
        });
        for (const std::u16string& pair : TouchingPairs(glyphs))
            ADD_FAILURE() << "\"" << std::string(pair.begin(), pair.end()) << "\" touch";
        if (NarrowestWordGap(glyphs) >= 0) {
            EXPECT_GE(NarrowestWordGap(glyphs), std::max(3, WidestLetterGap(glyphs) + 2))
                << "a blank shows hardly wider than the gap between two letters";
        }
    }
}
