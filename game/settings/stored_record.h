// A fixed-size record stored as one binary registry value (the settings' "Options", the statistics'
// "PlayerStats"). A value longer than the record cannot be the game's own; its bytes past the
// record would be lost at the next save. So before the game uses such a value it keeps a copy under
// "<name>.damaged-<seconds since 1970>" (the way a damaged registry file is kept aside) and stores
// the readable part back under the name.
#pragma once

#include "platform/registry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

enum class EStoredRecord {
    Missing,     // No such value: the record keeps its defaults.
    Read,        // Read whole (a shorter value fills the record from its start).
    KeptAside,   // Too long: a copy was kept aside; the first record-size bytes were read.
    Unreadable,  // Could not be read, or kept aside: the value must not be written over this run.
};

// Reads the value into bytes (at most recordSize of them).
EStoredRecord ReadStoredRecord(HKEY key, const char16_t* name, std::size_t recordSize, std::vector<std::uint8_t>* bytes);

// What the player is told of a stored record that was kept aside, and of one that could not be read.
struct StoredRecordNotices {
    const char16_t* keptAside;
    const char16_t* unreadable;
};

// Reads the value as ReadStoredRecord does, hands what could be read to the reader and tells the
// player of a value kept aside or unreadable. False when the value could not be read: it must not
// be written over this run.
bool LoadStoredRecord(HKEY key, const char16_t* name, std::size_t recordSize,
                      const std::function<void(const std::vector<std::uint8_t>&)>& read, const StoredRecordNotices& notices);
