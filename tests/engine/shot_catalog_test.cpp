#include "engine/shot_catalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace {

std::map<std::string, std::string> ReadGolden()
{
    std::map<std::string, std::string> lines;
    std::ifstream in(KUVO_SHOT_GOLDEN_FILE);
    std::string line;
    while (std::getline(in, line)) {
        lines[line.substr(0, line.find(' '))] = line;
    }
    return lines;
}

}  // namespace

// Every shot of the catalog must reproduce its golden per-step hash chain. After an intended change
// to the simulation or the rules, regenerate the file with `kuvo-shot --catalog`.
TEST(ShotCatalog, MatchesGoldenHashes)
{
    const std::map<std::string, std::string> golden = ReadGolden();
    ASSERT_EQ(golden.size(), ShotCatalog().size()) << "golden file " << KUVO_SHOT_GOLDEN_FILE;
    for (const CShotSpec& spec : ShotCatalog()) {
        SCOPED_TRACE(spec.name);
        const auto found = golden.find(spec.name);
        ASSERT_NE(found, golden.end());
        EXPECT_EQ(FormatOutcome(spec, RunShotSpec(spec)), found->second);
    }
}

TEST(ShotCatalog, StepHashesRepeatAndCoverEveryStep)
{
    const CShotSpec& spec = ShotCatalog().front();
    std::vector<std::uint64_t> first;
    std::vector<std::uint64_t> second;
    int lastStep = 0;
    const CShotOutcome outcome = RunShotSpec(spec, [&](int step, std::uint64_t hash) {
        EXPECT_EQ(step, lastStep + 1);
        lastStep = step;
        first.push_back(hash);
    });
    RunShotSpec(spec, [&](int, std::uint64_t hash) { second.push_back(hash); });
    EXPECT_EQ(static_cast<int>(first.size()), outcome.steps);
    EXPECT_EQ(first, second);
}
