// The smiley code table shared by the chat list and the rich edit box: smiley codes (short texts)
// with the skin item of their picture, ordered by code, and the search that turns a text into runs
// of characters and pictures.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

using KtSmileyTable = std::map<std::u16string, std::string, std::less<>>;

struct KtSmileyMatch {
    std::size_t position = 0;                // Where the code starts; the text's length when none.
    KtSmileyTable::const_iterator code;      // The table's end when none.
};

// The code that occurs first in the text; on equal positions the code that sorts first. Empty
// codes never match (they would match everywhere and never consume anything).
KtSmileyMatch FindFirstSmiley(std::u16string_view text, const KtSmileyTable& table);
