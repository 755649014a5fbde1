#include "framework/text/smiley_codes.h"

KtSmileyMatch FindFirstSmiley(std::u16string_view text, const KtSmileyTable& table)
{
    KtSmileyMatch best{text.size(), table.end()};
    for (auto entry = table.begin(); entry != table.end(); ++entry) {
        if (entry->first.empty()) continue;
        const std::size_t found = text.find(entry->first);
        // Strictly smaller: on a tie the code met first in table order keeps its place.
        if (found != std::u16string_view::npos && (best.code == table.end() || found < best.position)) {
            best.position = found;
            best.code = entry;
        }
    }
    return best;
}
