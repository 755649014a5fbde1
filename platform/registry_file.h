// The registry's file: every key with its values, written and read field by field.
// Layout, little-endian: magic "KVREG\0\0\1" (8 bytes), key count (u32), then per key: its path
// (u16 length in UTF-16 units, then the units), value count (u32), then per value: its name (as the
// path), type (u32), size (u32) and the bytes. A file that is short, long or inconsistent anywhere
// does not parse.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CRegistryValue {
    std::u16string name;  // As first given.
    DWORD type = 0;
    std::vector<std::uint8_t> data;

    bool operator==(const CRegistryValue&) const = default;
};

struct CRegistryKey {
    std::u16string name;  // The canonical path as first given: root, then components, '\'-separated.
    std::map<std::u16string, CRegistryValue> values;  // By folded name.

    bool operator==(const CRegistryKey&) const = default;
};

using CRegistryData = std::map<std::u16string, CRegistryKey>;  // By folded path.

// Names and paths are compared without regard to ASCII case.
std::u16string FoldRegistryName(std::u16string_view name);

std::vector<std::uint8_t> SerializeRegistry(const CRegistryData& data);
std::optional<CRegistryData> ParseRegistry(std::span<const std::uint8_t> bytes);
