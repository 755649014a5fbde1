/*
 * Converts the eight counters to bytes and back, and moves them between the record in memory and
 * the registry, which only LoadSave touches. AddTurnTime changes the average and saves at once,
 * while CountComputerGame changes only memory, so its result is lost unless LoadSave(true)
 * follows. A read that fails sets a flag that keeps the same object from writing afterwards.
 */
#include "game/stats/player_stats.h"

#include "game/app/player_notices.h"
#include "game/settings/settings.h"
#include "game/settings/stored_record.h"
#include "platform/base/bytes.h"
#include "platform/errors.h"
#include "platform/registry.h"

#include <algorithm>

std::vector<std::uint8_t> WritePlayerStats(const PlayerStats& stats)
{
    CByteWriter writer;
    for (std::uint32_t value : {stats.wins, stats.losses, stats.averageTurn, stats.turns, stats.beginnerWins,
                                stats.beginnerLosses, stats.advancedWins, stats.advancedLosses})
        writer.U32(value);
    return writer.Take();
}

void ReadPlayerStats(std::span<const std::uint8_t> bytes, PlayerStats& stats)
{
    // Starting from the record's own bytes lets a short value replace only its front: 8 stored
    // bytes set wins and losses, and the other six counters keep their values.
    std::vector<std::uint8_t> merged = WritePlayerStats(stats);
    std::copy_n(bytes.begin(), std::min(bytes.size(), merged.size()), merged.begin());
    CByteReader reader(merged);
    for (std::uint32_t* value : {&stats.wins, &stats.losses, &stats.averageTurn, &stats.turns, &stats.beginnerWins,
                                 &stats.beginnerLosses, &stats.advancedWins, &stats.advancedLosses})
        *value = reader.U32();
}

static_assert(sizeof(PlayerStats) == kPlayerStatsSize);

bool CPlayerStats::LoadSave(bool save)
{
    bool missing = false;
    HKEY key = OpenOrCreateKey(kGameRegistryKey, &missing);
    if (key == nullptr) {
        if (save) {
            PlayerNotices().Add(kStatsNotSavedNotice);
        } else if (!missing) {
            // A key that is not there holds no statistics to lose; one that cannot be opened may.
            m_unreadable = true;
            PlayerNotices().Add(kStatsUnreadableNotice);
        }
        return !save && missing;
    }
    if (save) {
        // Counters that must stay as they are (unreadable, or not kept aside) are not written over
        // with what this run counted.
        const std::vector<std::uint8_t> bytes = WritePlayerStats(m_record);
        // The flag is tested first, so a blocked record never reaches the registry call and the
        // player still gets the notice.
        if (m_unreadable ||
            RegSetValueExW(key, kPlayerStatsValue, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())) !=
                ERROR_SUCCESS)
            PlayerNotices().Add(kStatsNotSavedNotice);
    } else {
        const auto read = [this](const std::vector<std::uint8_t>& bytes) { ReadPlayerStats(bytes, m_record); };
        if (!LoadStoredRecord(key, kPlayerStatsValue, kPlayerStatsSize, read, {kStatsKeptAsideNotice, kStatsUnreadableNotice}))
            m_unreadable = true;
    }
    RegCloseKey(key);
    return true;
}

void CPlayerStats::AddTurnTime(std::uint32_t seconds)
{
    const std::uint64_t count = m_record.turns;
    // Widened before multiplying, so the sum cannot overflow 32 bits. An average of 10 over 4
    // turns and a new turn of 15 give 55 / 5 = 11; fractions are dropped.
    const std::uint64_t total = seconds + static_cast<std::uint64_t>(m_record.averageTurn) * count;
    m_record.turns = static_cast<std::uint32_t>(count + 1);
    m_record.averageTurn = static_cast<std::uint32_t>(total / (count + 1));
    LoadSave(true);
}

void CPlayerStats::CountComputerGame(bool playerWon, bool advanced)
{
    if (playerWon) {
        ++m_record.wins;
        // The level counters are kept from the computer's side, so the player's win is a loss
        // here.
        ++(advanced ? m_record.advancedLosses : m_record.beginnerLosses);
    } else {
        ++m_record.losses;
        ++(advanced ? m_record.advancedWins : m_record.beginnerWins);
    }
}
