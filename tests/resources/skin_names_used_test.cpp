// Every skin item the program asks for is in one of the containers it links: the quoted item names
// in the program's sources, and the names it builds at run time (resources/skins/names_used.txt).
#include "framework/skins/skin_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Reads in binary mode so the bytes arrive unchanged. A path that cannot be opened gives an empty
// string instead of an error.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Quoted texts that have the shape of a skin item name.
std::set<std::string> QuotedItemNames(const std::string& source)
{
    // The quotes are part of the match, so a whole literal must have the shape: "ABCDEF" fails
    // because a quote has to follow ABC, and "wnd" because at least one more character is needed.
    // Group 1 is the name without its quotes.
    static const std::regex kName(
        R"re("((?:[wW]nd|SolidTexture|Texture)[A-Za-z0-9_]+|Lighting|ABC|solidBall|strippedBall|blackBall|avatar[0-9]{2}L?|[0-9]{1,2}\.[A-Z][A-Za-z -]*)")re");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), kName); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
    return names;
}

}  // namespace

TEST(SkinNamesUsed, FindsNamesInSourcesButNotLookAlikes)
{
    std::set<std::string> found = QuotedItemNames(
        R"(Load("wndLoginBack"); GetBitmap("15.Litght bulb"); Name("avatar07L"); x = "ABCDEF"; y = "wnd";)");
    EXPECT_EQ(found, (std::set<std::string>{"wndLoginBack", "15.Litght bulb", "avatar07L"}));
}

TEST(SkinNamesUsed, EveryNameTheProgramAsksForIsInAContainer)
{
    const std::filesystem::path root = KUVO_SOURCE_DIR;
    std::set<std::string> wanted;
    for (const char* folder : {"framework", "engine", "game", "online"}) {
        // recursive_directory_iterator throws on a missing directory, so an absent folder is
        // skipped first.
        if (!std::filesystem::exists(root / folder))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
                for (const std::string& name : QuotedItemNames(ReadFile(entry.path())))
                    wanted.insert(name);
            }
        }
    }
    std::istringstream listed(ReadFile(root / "resources/skins/names_used.txt"));
    std::string line;
    // A line may hold several names, split at white space, so a name containing a space cannot be
    // listed here. The # counts as a comment mark only in the first column.
    while (std::getline(listed, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string name;
        while (words >> name)
            wanted.insert(name);
    }
    // With nothing collected, the loop below would pass without checking a single name.
    ASSERT_FALSE(wanted.empty());

    CKtSkinData containers[4];
    const UINT kIds[] = {101, 102, 105, 165};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(containers[i].Load(nullptr, kIds[i])) << kIds[i];
    // EXPECT instead of ASSERT lets one run report all the missing names. Once a container has the
    // name, the short-circuit keeps the remaining ones from being asked.
    for (const std::string& name : wanted) {
        bool present = false;
        for (CKtSkinData& skin : containers) {
            int w = 0, h = 0;
            present = present || skin.GetPixels(name, &w, &h) != nullptr;
        }
        EXPECT_TRUE(present) << "no skin item \"" << name << "\"";
    }
}
