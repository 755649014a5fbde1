// A fixed-size record stored as one binary registry value (the settings' "Options", the statistics'
// "PlayerStats"). A value longer than the record cannot be the game's own; its bytes past the
// record would be lost at the next save. So before the game uses such a value it keeps a copy under
// "<name>.damaged-<seconds since 1970>" (the way a damaged registry file is kept aside) and stores
// the readable part back under the name. A shorter value fills the record from its start; where
// the game never writes one shorter, it is kept aside the same way before the next save fills it
// out. Where no copy can be made (a device root that cannot be changed), the value is still read as
// far as it goes and is left as it is for the run: only a change to it cannot be saved.
#pragma once

#include "platform/registry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

enum class EStoredRecord {
    Missing,       // No such value: the record keeps its defaults.
    Read,          // Read whole (a shorter value fills the record from its start).
    KeptAside,     // Of another size: a copy was kept aside; at most the first record-size bytes were read.
    NotKeptAside,  // Of another size, and no copy could be made: read as KeptAside, never written over this run.
    Unreadable,    // Could not be read: the value must not be written over this run.
};

// How a stored value shorter than the record is taken.
enum class EShorterValue {
    Read,       // An older, shorter form of the record.
    KeepAside,  // Not the game's own: kept aside like a longer one.
};

// Reads the value into bytes (at most recordSize of them).
EStoredRecord ReadStoredRecord(HKEY key, const char16_t* name, std::size_t recordSize, EShorterValue shorter,
                               std::vector<std::uint8_t>* bytes);

// What the player is told of a stored record that was kept aside, and of one that could not be read.
struct StoredRecordNotices {
    const char16_t* keptAside;  // Longer than the record.
    const char16_t* unreadable;
    // Shorter than the record: such a value is kept aside and this told. Without it a shorter value
    // is read as it is.
    const char16_t* shorterKeptAside = nullptr;
};

// Reads the value as ReadStoredRecord does, hands what could be read to the reader and tells the
// player of a value kept aside or unreadable. False when the value must not be written over this
// run (unreadable, or of another size and not kept aside; the latter is not told: nothing was lost,
// and a change that cannot be saved is told by the save).
bool LoadStoredRecord(HKEY key, const char16_t* name, std::size_t recordSize,
                      const std::function<void(const std::vector<std::uint8_t>&)>& read, const StoredRecordNotices& notices);

// Opens a key of the game, creating it when it cannot be opened. Null when neither works; *missing
// (when given) then tells whether the key was simply not there, as where nothing can be written: it
// holds nothing to read.
HKEY OpenOrCreateKey(const char16_t* path, bool* missing = nullptr);
