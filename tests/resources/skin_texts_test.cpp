// The texts the packer draws into the skins' pictures (titles, buttons, captions, tabs), read from
// the built containers: no two neighbouring letters touch, a gap between words is wider than every
// gap between two letters of the same text, and the text stays inside its item. A text's ink is told from what lies under it by
// drawing the item once more through the packer's own recipe with the text left out.
#include "framework/skins/skin_data.h"
#include "resources/skins/packer/skin_artwork.h"
#include "resources/skins/packer/skin_container_writer.h"
#include "resources/skins/packer/skin_manifest.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

using namespace skinpack;

namespace {

// The manifest parameters whose text an item draws.
const char* const kTextParameters[] = {"text", "title", "sub"};

// A column belongs to a letter where a pixel in it is covered at least half: the rule the system
// fonts keep their letters apart by.
constexpr double kInkCoverage = 0.4;

struct SContainerSource {
    UINT id;
    const char* manifest;
};
const SContainerSource kContainers[] = {{101, "splash.skin"}, {102, "main.skin"}};

using SColour = std::array<double, 3>;

SColour Channels(COLORREF c)
{
    return {static_cast<double>(c & 0xFF), static_cast<double>((c >> 8) & 0xFF), static_cast<double>((c >> 16) & 0xFF)};
}

double Dot(const SColour& a, const SColour& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

SColour Minus(const SColour& a, const SColour& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The item as the container holds it, drawn by its recipe: RGB565 widened to 0x00BBGGRR.
std::vector<COLORREF> DrawnThroughRecipe(const SManifestItem& item)
{
    SPicture picture;
    std::string error;
    EXPECT_TRUE(DrawItem(item, picture, error)) << error;
    std::vector<COLORREF> pixels;
    for (uint16_t pixel : FlattenToRgb565(item, picture))
        pixels.push_back(WidenRgb565(pixel));
    return pixels;
}

std::vector<COLORREF> FromContainer(CKtSkinData& skin, const SManifestItem& item)
{
    int w = 0, h = 0;
    const BYTE* bytes = skin.GetPixels(item.name, &w, &h);
    std::vector<COLORREF> pixels;
    for (int i = 0; bytes != nullptr && i < w * h; ++i)
        pixels.push_back(static_cast<COLORREF>(bytes[3 * i + 2] | (bytes[3 * i + 1] << 8) | (bytes[3 * i] << 16)));
    return pixels;
}

// How much of each pixel the text covers: how far the pixel moved from what lies under it towards
// the text's own colour (the pixel that moved most). A shadow under the text moves the other way
// and counts as no ink.
std::vector<double> TextCoverage(const std::vector<COLORREF>& drawn, const std::vector<COLORREF>& under)
{
    std::size_t strongest = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const SColour moved = Minus(Channels(drawn[i]), Channels(under[i]));
        const SColour most = Minus(Channels(drawn[strongest]), Channels(under[strongest]));
        if (Dot(moved, moved) > Dot(most, most))
            strongest = i;
    }
    const SColour ink = Channels(drawn[strongest]);
    std::vector<double> coverage(drawn.size(), 0.0);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const SColour full = Minus(ink, Channels(under[i]));
        if (Dot(full, full) > 0)
            coverage[i] = Dot(Minus(Channels(drawn[i]), Channels(under[i])), full) / Dot(full, full);
    }
    return coverage;
}

// The runs of inked columns, left to right, as first and last column.
std::vector<std::array<int, 2>> InkRuns(const std::vector<double>& coverage, int width)
{
    std::vector<bool> inked(static_cast<std::size_t>(width), false);
    for (std::size_t i = 0; i < coverage.size(); ++i)
        if (coverage[i] >= kInkCoverage)
            inked[i % static_cast<std::size_t>(width)] = true;
    std::vector<std::array<int, 2>> runs;
    for (int x = 0; x < width; ++x) {
        if (!inked[static_cast<std::size_t>(x)])
            continue;
        if (!runs.empty() && runs.back()[1] == x - 1)
            runs.back()[1] = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

// The text's ink as one character a pixel ('#' inked), the rows it inks, for a failure to show what
// it saw.
std::string Picture(const std::vector<double>& coverage, int width)
{
    std::string out;
    for (std::size_t row = 0; row < coverage.size() / static_cast<std::size_t>(width); ++row) {
        std::string line;
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x)
            line += coverage[row * static_cast<std::size_t>(width) + x] >= kInkCoverage ? '#' : '.';
        if (line.find('#') != std::string::npos)
            out += line.substr(0, line.find_last_of('#') + 1) + '\n';
    }
    return out;
}

// Cairo and fontconfig keep the fonts the recipes used for the life of the process;
// handing them back before exit keeps the leak checker's report to the tests' own memory.
class CCairoFontsRelease : public ::testing::Environment {
public:
    void TearDown() override
    {
        cairo_debug_reset_static_data();
        FcFini();
    }
};
::testing::Environment* const kCairoFontsRelease = ::testing::AddGlobalTestEnvironment(new CCairoFontsRelease);

}  // namespace

TEST(SkinTexts, NoTwoLettersTouchWordsStandApartAndTextsStayInside)
{
    int texts = 0;
    for (const SContainerSource& source : kContainers) {
        SManifest manifest;
        std::string error;
        ASSERT_TRUE(LoadManifestFile(std::string(KUVO_SOURCE_DIR) + "/resources/skins/" + source.manifest, manifest, error))
            << error;
        CKtSkinData skin;
        ASSERT_TRUE(skin.Load(nullptr, source.id));
        for (const SManifestItem& item : manifest.items) {
            for (const char* parameter : kTextParameters) {
                const std::string text = item.Param(parameter);
                if (text.find_first_not_of(' ') == std::string::npos)
                    continue;
                SCOPED_TRACE(item.name + " " + parameter + "=\"" + text + "\"");
                ++texts;
                const std::vector<COLORREF> drawn = FromContainer(skin, item);
                ASSERT_EQ(drawn.size(), static_cast<std::size_t>(item.width * item.height));
                // A blank keeps the item's layout (an icon beside a caption stays where it is).
                SManifestItem bare = item;
                bare.params[parameter] = " ";
                const std::vector<double> coverage = TextCoverage(drawn, DrawnThroughRecipe(bare));
                const std::vector<std::array<int, 2>> runs = InkRuns(coverage, item.width);
                std::vector<bool> blankBefore;  // for each letter: whether a blank comes before it
                for (std::size_t i = 0; i < text.size(); ++i)
                    if (text[i] != ' ')
                        blankBefore.push_back(i > 0 && text[i - 1] == ' ');
                if (runs.size() != blankBefore.size()) {
                    ADD_FAILURE() << runs.size() << " runs of ink for " << blankBefore.size() << " letters:\n"
                                  << Picture(coverage, item.width);
                    continue;
                }
                EXPECT_TRUE(runs.front()[0] >= 1 && runs.back()[1] <= item.width - 2) << "the text leaves its item:\n"
                                                                                     << Picture(coverage, item.width);
                int widestLetterGap = 0, narrowestWordGap = item.width;
                for (std::size_t i = 1; i < runs.size(); ++i) {
                    const int gap = runs[i][0] - runs[i - 1][1] - 1;
                    if (blankBefore[i])
                        narrowestWordGap = std::min(narrowestWordGap, gap);
                    else
                        widestLetterGap = std::max(widestLetterGap, gap);
                }
                EXPECT_GE(narrowestWordGap, widestLetterGap + 2) << "a word gap hardly wider than a letter gap:\n"
                                                                 << Picture(coverage, item.width);
            }
        }
    }
    EXPECT_GT(texts, 150);
}

// Texts shown in turn in one place (the computer level in the options, the computer's picture in
// the statistics popup) are set at one size, so a letter they share comes out pixel for pixel the
// same in both; and a picture's name keeps clear of the frame drawn round the picture's edge.
TEST(SkinTexts, TextsSharingAPlaceAreSetAlikeAndClearOfTheFrame)
{
    struct SPair {
        const char* first;
        const char* second;
        char shared;   // a letter both texts hold
        int clearRows; // rows at the item's top and bottom edges the text must leave clear
    };
    const SPair pairs[] = {
        {"wndBeginnerImage", "wndAdvancedImage", 'e', 1},
        {"wndbotSimpleBig", "wndbotAdvancedBig", 'e', 3},  // the frame's row and two clear ones
    };
    SManifest manifest;
    std::string error;
    ASSERT_TRUE(LoadManifestFile(std::string(KUVO_SOURCE_DIR) + "/resources/skins/main.skin", manifest, error)) << error;
    CKtSkinData skin;
    ASSERT_TRUE(skin.Load(nullptr, 102));
    auto find = [&](const std::string& name) -> const SManifestItem* {
        for (const SManifestItem& item : manifest.items)
            if (item.name == name)
                return &item;
        return nullptr;
    };
    // The shared letter's coverage, row by row over its columns, and the rows the whole text inks.
    struct SLetter {
        std::vector<std::vector<double>> rows;
        int top = 0;
        int bottom = -1;
    };
    auto letterOf = [&](const SManifestItem& item, char letter) {
        SLetter out;
        const std::string text = item.Param("text");
        SManifestItem bare = item;
        bare.params["text"] = " ";
        const std::vector<double> coverage = TextCoverage(FromContainer(skin, item), DrawnThroughRecipe(bare));
        const std::vector<std::array<int, 2>> runs = InkRuns(coverage, item.width);
        EXPECT_EQ(runs.size(), text.size()) << Picture(coverage, item.width);
        const std::size_t at = text.find(letter);
        if (runs.size() != text.size() || at == std::string::npos)
            return out;
        out.top = item.height;
        for (int y = 0; y < item.height; ++y) {
            std::vector<double> row;
            for (int x = runs[at][0]; x <= runs[at][1]; ++x)
                row.push_back(coverage[static_cast<std::size_t>(y * item.width + x)]);
            out.rows.push_back(row);
            for (int x = 0; x < item.width; ++x)
                if (coverage[static_cast<std::size_t>(y * item.width + x)] >= kInkCoverage) {
                    out.top = std::min(out.top, y);
                    out.bottom = std::max(out.bottom, y);
                }
        }
        return out;
    };
    // Alike but for the colour steps of the stored pixels: every pixel's coverage within a fifth.
    auto alike = [](const SLetter& a, const SLetter& b) {
        if (a.rows.empty() || a.rows.size() != b.rows.size() || a.rows[0].size() != b.rows[0].size())
            return false;
        for (std::size_t y = 0; y < a.rows.size(); ++y)
            for (std::size_t x = 0; x < a.rows[y].size(); ++x)
                if (std::abs(a.rows[y][x] - b.rows[y][x]) > 0.2)
                    return false;
        return true;
    };
    for (const SPair& pair : pairs) {
        SCOPED_TRACE(std::string(pair.first) + " / " + pair.second);
        const SManifestItem* first = find(pair.first);
        const SManifestItem* second = find(pair.second);
        ASSERT_TRUE(first != nullptr && second != nullptr);
        EXPECT_EQ(first->x, second->x);
        EXPECT_EQ(first->y, second->y);
        const SLetter a = letterOf(*first, pair.shared);
        const SLetter b = letterOf(*second, pair.shared);
        EXPECT_TRUE(alike(a, b)) << "'" << pair.shared << "' of " << first->Param("text") << " and of "
                                 << second->Param("text") << " differ: set at different sizes";
        for (const auto& [item, letter] : {std::pair{first, a}, std::pair{second, b}}) {
            EXPECT_GE(letter.top, pair.clearRows) << item->name;
            EXPECT_LE(letter.bottom, item->height - 1 - pair.clearRows) << item->name;
        }
    }
}
