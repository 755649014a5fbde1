/*
 * Reads what a bare device's log received from the seats and builds the game packets such a device
 * sends. The readers filter the log afresh on each call and leave it unchanged, so they can be
 * called repeatedly while messages arrive. The builders start from a default packet and fill in
 * only the fields their kind needs; sending is left to the caller.
 */
#include "tests/online/support/seat_messages.h"

#include "engine/ball_kind.h"
#include "engine/game_params.h"
#include "engine/match_state.h"
#include "engine/rack.h"
#include "transport/protocol/message_codes.h"
#include "transport/protocol/message_types.h"

#include <cstddef>
#include <span>

std::vector<std::pair<std::string, GamePacket>> PacketsWithSendersOf(const CPackageLog& log, int ballCount)
{
    std::vector<std::pair<std::string, GamePacket>> packets;
    for (const CPackageLog::Entry& entry : log.Entries()) {
        if (entry.kind != NetPackage::kMessage || entry.code != MSG_SEAT_DATA || entry.chunks.empty()) continue;
        std::vector<std::uint8_t> bytes(entry.lastChunkBytes.begin(), entry.lastChunkBytes.end());
        if (!bytes.empty()) bytes.pop_back();  // The transport's trailing zero.
        GamePacket packet;
        // A packet that cannot be read is left out without a report, so a test that counts packets
        // sees one fewer.
        if (ReadGamePacket(bytes, packet, ballCount) == EGamePacketError::None) packets.emplace_back(entry.chunks[0], packet);
    }
    return packets;
}

std::vector<GamePacket> PacketsOf(const CPackageLog& log, int ballCount)
{
    std::vector<GamePacket> packets;
    for (const auto& [sender, packet] : PacketsWithSendersOf(log, ballCount)) packets.push_back(packet);
    return packets;
}

// The oldest request wins, even if others follow. The sender's chunk must be a number, or stoi
// throws.
int StateAskedBy(const CPackageLog& log)
{
    for (const CPackageLog::Entry& entry : log.Entries())
        if (entry.kind == NetPackage::kMessage && entry.code == MSG_TO_SEAT && entry.chunks.size() >= 2 &&
            entry.chunks[1] == std::to_string(kSeatStateRequest))
            return std::stoi(entry.chunks[0]);
    return 0;
}

// Reads the game's global match at the moment of the call. Only as many records as both sides have
// are written; further records in the packet keep their values.
void CopyBallsOfTheGame(GamePacket& packet)
{
    for (std::size_t i = 0; i < packet.balls.size() && i < g_match.balls.size(); ++i) {
        packet.balls[i] = {g_match.balls[i].x, g_match.balls[i].y};
        packet.onTable[i] = g_match.balls[i].onTable;
    }
}

GamePacket Shot(float x, float y, float vx, float vy, std::int32_t senderTurnTimeSec)
{
    GamePacket shot;
    shot.shot = true;
    shot.cueBallX = x;
    shot.cueBallY = y;
    shot.cueVelocityX = vx;
    shot.cueVelocityY = vy;
    shot.senderTurnTimeSec = senderTurnTimeSec;
    return shot;
}

GamePacket NewRack(int game, bool senderBreaks)
{
    // Any value other than 9 racks 8-ball.
    const std::int32_t type = game == 9 ? kGameNineBall : kGameEightBall;
    GamePacket rack;
    rack.fullState = true;
    rack.phase = kPhaseBeforeFirstShot;
    const std::span<const CRackPlace> places = RackPlaces(type);
    for (std::size_t i = 0; i < places.size(); ++i) rack.balls[i] = {places[i].x, places[i].y};
    rack.senderHasTurn = senderBreaks;
    // Both players get the target of a fresh rack, so neither has a group yet.
    rack.senderTarget = RackTarget(type);
    rack.otherTarget = RackTarget(type);
    return rack;
}

GamePacket GroupChoice(std::int32_t group)
{
    GamePacket packet;
    packet.group = true;
    packet.chosenGroup = group;
    return packet;
}
