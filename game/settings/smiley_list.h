// The built-in smiley table: the code a player types (or a picker inserts) and the name of its
// picture in the smiley skin container. Held by the settings, never stored.
#pragma once

#include "framework/lists/list.h"

#include <string>

struct SmileyEntry {
    std::u16string code;
    std::string pictureName;
};

// The framework's list of smileys: inserting copies the entry into a new node, removing destroys it.
class CSmileyList : public CKtList<SmileyEntry> {};
