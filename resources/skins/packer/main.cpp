// kuvo-skinpack: draws every item of a skin manifest and writes the skin container the game
// loads, and on request a contact sheet and per-screen layout pictures for review.
//
//   kuvo-skinpack MANIFEST OUTPUT [--sheet FILE.png] [--layouts DIRECTORY] [--with MANIFEST]...
//
// --with draws another container's items into the layout pictures too (the splash screen lies on
// the main container's background), without packing them.
#include "resources/skins/packer/review_sheets.h"
#include "resources/skins/packer/skin_artwork.h"
#include "resources/skins/packer/skin_container_writer.h"
#include "resources/skins/packer/skin_manifest.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace skinpack;

namespace {

// Returns the exit code 1 so that main can report and leave in a single return statement.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "kuvo-skinpack: %s\n", message.c_str());
    return 1;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Write beside and rename, so an interrupted build never leaves a half container behind.
    std::string temporary = path + ".tmp";
    {
        // The stream lives in its own block so that it is flushed and closed before the file is
        // renamed.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            return false;
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> positional;
    std::vector<std::string> companions;
    std::string sheetPath, layoutDirectory;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A flag that comes last without its value falls through to the positionals, so "MANIFEST
        // OUTPUT --sheet" counts three of them and ends in the usage message. An unknown option is
        // counted the same way.
        if (arg == "--sheet" && i + 1 < argc)
            sheetPath = argv[++i];
        else if (arg == "--layouts" && i + 1 < argc)
            layoutDirectory = argv[++i];
        else if (arg == "--with" && i + 1 < argc)
            companions.push_back(argv[++i]);
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2)
        return Fail("usage: kuvo-skinpack MANIFEST OUTPUT [--sheet FILE.png] [--layouts DIRECTORY] [--with MANIFEST]...");

    SManifest manifest;
    std::string error;
    if (!LoadManifestFile(positional[0], manifest, error))
        return Fail(error);

    std::vector<SDrawnItem> drawn;
    std::vector<SPackedItem> packed;
    // The drawn list keeps pointers into manifest.items, so that vector must not grow or be
    // replaced until the review pictures are written.
    for (const SManifestItem& item : manifest.items) {
        std::string where = positional[0] + ":" + std::to_string(item.line) + ": " + item.name + ": ";
        // A key has to survive the trip to RGB565 and back unchanged. 0x000001, for example, sets
        // just the lowest red bit, which five bits of red cannot hold. FlattenToRgb565 would treat
        // such an item as having no key, so the build stops here instead.
        if (item.colorKey != kNoColorKey && WidenRgb565(NarrowToRgb565(item.colorKey)) != item.colorKey)
            return Fail(where + "the colour key cannot occur in an RGB565 picture");
        SPicture picture;
        if (!DrawItem(item, picture, error))
            return Fail(where + error);
        std::vector<uint16_t> pixels = FlattenToRgb565(item, picture);
        drawn.push_back({&item, pixels});
        packed.push_back({item.name, item.x, item.y, item.colorKey, item.alpha, item.width, item.height, pixels});
    }

    std::vector<uint8_t> bytes;
    SContainerStats stats;
    if (!WriteContainer(packed, bytes, stats, error))
        return Fail(error);
    // The container is in place before any review picture is made, so a failure further down still
    // exits with 1 but leaves the new container behind.
    if (!WriteFile(positional[1], bytes))
        return Fail("cannot write " + positional[1]);
    if (!sheetPath.empty() && !WriteContactSheet(manifest, drawn, sheetPath, error))
        return Fail(error);
    // Companion manifests are loaded for the layouts alone; --with has no effect unless --layouts
    // is given too.
    if (!layoutDirectory.empty()) {
        // Sized once up front: layoutItems points at items inside these manifests, and a vector
        // that grew could move them.
        std::vector<SManifest> others(companions.size());
        std::vector<SDrawnItem> layoutItems;
        for (size_t i = 0; i < companions.size(); ++i) {
            if (!LoadManifestFile(companions[i], others[i], error))
                return Fail(error);
            for (const SManifestItem& item : others[i].items) {
                SPicture picture;
                if (!DrawItem(item, picture, error))
                    return Fail(companions[i] + ": " + item.name + ": " + error);
                layoutItems.push_back({&item, FlattenToRgb565(item, picture)});
            }
        }
        // Companions go first, so the items of the main manifest are drawn over them. It also lets
        // the main manifest win when both have an item of the same name, because
        // WriteScreenLayouts keeps the last one as the parent.
        layoutItems.insert(layoutItems.end(), drawn.begin(), drawn.end());
        if (!WriteScreenLayouts(layoutItems, layoutDirectory, error))
            return Fail(error);
    }
    std::printf("skin container %d: %zu items, %zu picture blocks, %zu bytes\n", manifest.resourceId, stats.items,
                stats.blocks, bytes.size());
    return 0;
}
