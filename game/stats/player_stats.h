// The player's results against the device's computer opponent and the average time per turn: the
// 32-byte registry value "PlayerStats" of the game key, eight unsigned 32-bit little-endian
// counters. A missing value reads as zeros.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::size_t kPlayerStatsSize = 32;
inline constexpr const char16_t* kPlayerStatsValue = u"PlayerStats";

// What the player is told when the stored statistics cannot be used or kept.
inline constexpr const char16_t* kStatsKeptAsideNotice =
    u"Your stored statistics were longer than this game can read. A copy was kept aside.";
inline constexpr const char16_t* kStatsUnreadableNotice =
    u"Your stored statistics could not be read. They are left as they are.";
inline constexpr const char16_t* kStatsNotSavedNotice = u"Your statistics could not be saved.";

struct PlayerStats {
    std::uint32_t wins = 0;            // Stand-alone games won (both levels).
    std::uint32_t losses = 0;          // Stand-alone games lost.
    std::uint32_t averageTurn = 0;     // Whole seconds.
    std::uint32_t turns = 0;           // Turns in that average.
    std::uint32_t beginnerWins = 0;    // Games the Beginner opponent won.
    std::uint32_t beginnerLosses = 0;  // Games the Beginner opponent lost.
    std::uint32_t advancedWins = 0;
    std::uint32_t advancedLosses = 0;
};

std::vector<std::uint8_t> WritePlayerStats(const PlayerStats& stats);
// A shorter value fills the record from its start; the rest keeps what `stats` held.
void ReadPlayerStats(std::span<const std::uint8_t> bytes, PlayerStats& stats);

class CPlayerStats {
public:
    // Reads (false) or writes (true) the stored record; a missing game key is created first.
    // Answers false when the key can be neither opened nor created, unless a read finds it simply
    // missing (nothing can be written there): the counters are then zeros. A stored value longer
    // than the record is kept aside first; after a read that failed, or of a value that could not be
    // kept aside, this object never writes the record. The player is told of a value kept aside or
    // unreadable and of a save that fails (a save is made only for a change).
    bool LoadSave(bool save);
    // Folds one turn of the player into the average and saves the record.
    void AddTurnTime(std::uint32_t seconds);
    // A finished stand-alone game (not saved here).
    void CountComputerGame(bool playerWon, bool advanced);

    PlayerStats& Record() { return m_record; }
    const PlayerStats& Record() const { return m_record; }

private:
    PlayerStats m_record;
    bool m_unreadable = false;
};
