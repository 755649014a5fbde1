// A fixed-size record stored as one binary registry value (the settings' "Options", the statistics'
// "PlayerStats"). A value longer than the record cannot be the game's own; its bytes past the
// record would be lost at the next save. So before the game uses such a value it keeps a copy under
// "<name>.damaged-<seconds since 1970>" (the way a damaged registry file is kept aside) and stores
// the readable part back under the name.
#pragma once

#include "platform/registry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum class EStoredRecord {
    Missing,     // No such value: the record keeps its defaults.
    Read,        // Read whole (a shorter value fills the record from its start).
    KeptAside,   // Too long: a copy was kept aside; the first record-size bytes were read.
    Unreadable,  // Could not be read, or kept aside: the value must not be written over this run.
};

// Reads the value into bytes (at most recordSize of them).
EStoredRecord ReadStoredRecord(HKEY key, const char16_t* name, std::size_t recordSize, std::vector<std::uint8_t>* bytes);
