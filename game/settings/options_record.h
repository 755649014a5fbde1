// The stored "Options" record: 2,900 bytes, little-endian, UTF-16 text fields that end in a zero
// unit. It is written and read field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::size_t kNameFieldUnits = 80;
inline constexpr std::size_t kPhraseCount = 20;
inline constexpr std::size_t kPhraseUnits = 60;
inline constexpr std::size_t kOptionsRecordSize = 2900;

struct OptionsRecord {
    std::uint8_t sound = 1;
    std::uint8_t showTimer = 1;
    char16_t userName[kNameFieldUnits] = {};
    char16_t password[kNameFieldUnits] = {};  // Never stored in clear: written as zeros.
    std::uint8_t rememberMe = 0;
    std::uint8_t reserved1 = 0;
    char16_t guestName[kNameFieldUnits] = {};
    std::uint8_t guest = 0;
    std::uint8_t aimHint = 1;
    std::uint8_t advanced = 0;
    std::uint8_t nineBall = 0;
    std::uint8_t chatOn = 1;
    std::uint8_t sharePicture = 1;
    std::uint16_t reserved2 = 0;
    std::int32_t avatarIndex = 0;
    char16_t phrases[kPhraseCount][kPhraseUnits] = {};
    std::int32_t reserved3 = 0;
};

// Byte offsets of the fields in the stored record.
inline constexpr std::size_t kOptionsUserNameOffset = 2;
inline constexpr std::size_t kOptionsPasswordOffset = 162;
inline constexpr std::size_t kOptionsRememberOffset = 322;
inline constexpr std::size_t kOptionsGuestNameOffset = 324;
inline constexpr std::size_t kOptionsGuestOffset = 484;
inline constexpr std::size_t kOptionsAvatarOffset = 492;
inline constexpr std::size_t kOptionsPhrasesOffset = 496;
inline constexpr std::size_t kOptionsReservedTailOffset = 2896;
static_assert(kOptionsPhrasesOffset + kPhraseCount * kPhraseUnits * 2 == kOptionsReservedTailOffset);
static_assert(kOptionsReservedTailOffset + 4 == kOptionsRecordSize);

// Exactly kOptionsRecordSize bytes: the record as held, each text field with whatever follows its
// terminating zero (bytes a later version keeps there survive a save of this one).
std::vector<std::uint8_t> WriteOptionsRecord(const OptionsRecord& record);
// Reads a stored record over `record`: a shorter one fills the record from its start and the rest
// keeps what `record` held; bytes past kOptionsRecordSize are ignored. Every text field comes out
// terminated within its size, whatever the bytes held.
void ReadOptionsRecord(std::span<const std::uint8_t> bytes, OptionsRecord& record);
