// Simulates shots headless and prints state hashes, so that builds and machines can be compared.
//   kuvo-shot --catalog                 one line per shot of the fixed catalog (the golden format)
//   kuvo-shot GAME VX VY [SHOTS SEED]   GAME 8 or 9: the break at (VX, VY), optionally followed by
//                                       SHOTS random shots from SEED; prints every step's hash
#include "engine/shot_catalog.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: kuvo-shot --catalog\n       kuvo-shot 8|9 VX VY [SHOTS SEED]\n");
    return 2;
}

bool ParseFloat(const char* text, float& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtof(text, &end);
    return errno == 0 && end != text && *end == '\0' && std::isfinite(out);
}

bool ParseUnsigned(const char* text, unsigned long long& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--catalog") == 0) {
        for (const CShotSpec& spec : ShotCatalog()) {
            std::printf("%s\n", FormatOutcome(spec, RunShotSpec(spec)).c_str());
        }
        return 0;
    }
    if (argc != 4 && argc != 6) {
        return Usage();
    }
    CShotSpec spec;
    spec.name = "shot";
    if (std::strcmp(argv[1], "8") == 0) {
        spec.gameType = kGameEightBall;
    } else if (std::strcmp(argv[1], "9") == 0) {
        spec.gameType = kGameNineBall;
    } else {
        return Usage();
    }
    if (!ParseFloat(argv[2], spec.breakVx) || !ParseFloat(argv[3], spec.breakVy)) {
        return Usage();
    }
    if (argc == 6) {
        unsigned long long shots = 0;
        unsigned long long seed = 0;
        if (!ParseUnsigned(argv[4], shots) || !ParseUnsigned(argv[5], seed) || shots > 1000) {
            return Usage();
        }
        spec.randomShots = static_cast<int>(shots);
        spec.seed = seed;
    }
    const CShotOutcome outcome = RunShotSpec(spec, [](int step, std::uint64_t hash) {
        std::printf("%d %016" PRIx64 "\n", step, hash);
    });
    std::printf("%s\n", FormatOutcome(spec, outcome).c_str());
    return 0;
}
