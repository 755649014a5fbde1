/*
 * Turns calls from the engine into text lines that Saw later compares whole. SetLastWinner and
 * SetOpponentReady also store their value, so the matching getter answers with it from then on.
 */
#include "tests/engine/support/recording_host.h"

#include <algorithm>

void CRecordingHost::SetLastWinner(std::int32_t winner)
{
    lastWinner = winner;
    Record("last winner " + std::to_string(winner));
}

void CRecordingHost::SetOpponentReady(std::int32_t ready)
{
    opponentReady = ready;
    Record("opponent ready " + std::to_string(ready));
}

void CRecordingHost::SetStatus(std::int32_t line1, std::int32_t line2)
{
    Record("status " + std::to_string(line1) + " " + std::to_string(line2));
}

void CRecordingHost::CountPocketed(EPlayerSide side)
{
    Record(side == EPlayerSide::Local ? "pocketed local" : "pocketed opponent");
}

void CRecordingHost::SetPowerLevel(std::int32_t level)
{
    Record("power " + std::to_string(level));
}

void CRecordingHost::PlaySound(std::int32_t effectId)
{
    Record("sound " + std::to_string(effectId));
}

// Returns groupAnswer at once, with no dialog to wait for.
std::int32_t CRecordingHost::AskGroup()
{
    Record("ask group");
    return groupAnswer;
}

void CRecordingHost::SendGroupPacket(std::int32_t group)
{
    Record("group packet " + std::to_string(group));
}

// Matches whole lines: after SetStatus(3, 4), "status 3 4" is found but "status 3" is not.
bool CRecordingHost::Saw(const std::string& text) const
{
    return std::find(calls.begin(), calls.end(), text) != calls.end();
}
