// The 240-byte record the devices of an online table (and the server's bot) exchange as the
// payload of a seat-data message. Each packet carries one event, marked by a flag byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CByteWriter;

inline constexpr std::size_t kGamePacketBytes = 240;
inline constexpr int kGamePacketBalls = 16;

// The events in the order a receiver tests them: the first flag set wins. BotTurn is read only by
// the server's bot and so comes last.
enum class EGamePacketEvent {
    None,
    Shot,
    TurnTime,
    Pocket,
    CuePlaced,
    Aim,
    Group,
    TimeOut,
    FullState,
    BotTurn,
};

// Why a received packet was dropped. Nothing of a dropped packet may reach the match.
enum class EGamePacketError {
    None,
    WrongSize,
    NotFinite,
    OffTable,          // A position the event carries lies neither on the table nor on the return rail.
    VelocityTooLarge,
    BadPocket,
    BadGroup,
    BadTarget,
    BadPhase,
};

struct GamePacketBall {
    float x = 0.0f;
    float y = 0.0f;
};

// "Sender" and "other" are seen from the device that built the packet. Every sender starts from
// these defaults and fills only the fields of its event.
struct GamePacket {
    float cueVelocityX = 0.0f;   // Pixels per simulation step.
    float cueVelocityY = 0.0f;
    float cueBallX = 0.0f;
    float cueBallY = 0.0f;
    float stickTipX = 0.0f;
    float stickTipY = 0.0f;
    float aimAngleRad = 0.0f;
    std::array<GamePacketBall, kGamePacketBalls> balls {};
    std::array<bool, kGamePacketBalls> onTable = MakeAllOnTable();
    std::int32_t senderTurnTimeSec = 0;
    std::int32_t otherTurnTimeSec = 0;   // The sender's popup figures, sent to watchers only.
    std::int32_t onlineWins = 0;
    std::int32_t onlineLosses = 0;
    std::int32_t senderFouls = 0;        // Consecutive fouls, 9-ball only.
    std::int32_t otherFouls = 0;
    bool senderHasTurn = false;
    std::int32_t calledPocket = 0;       // Pocket id 0-5.
    std::int32_t chosenGroup = -1;       // 0 solids, 1 stripes, -1 none.
    bool shot = false;
    bool aim = false;
    bool pocket = false;
    bool cuePlaced = false;
    bool group = false;
    bool timeOut = false;
    bool fullState = false;
    bool turnTime = false;
    bool onEightBall = false;            // The sender's match flags, carried by a full state.
    bool groupsDecided = false;
    bool botTurn = false;
    std::int32_t aimPointX = 0;          // Whole pixels; the server bot's shots.
    std::int32_t aimPointY = 0;
    std::int32_t senderTarget = 2;       // Ball kinds; 2 is the open table.
    std::int32_t otherTarget = 2;
    std::int32_t phase = -1;             // Game phase 0-2, -1 none.

    // The event a receiver acts on: the first flag set in the order of EGamePacketEvent.
    EGamePacketEvent Event() const;

private:
    static constexpr std::array<bool, kGamePacketBalls> MakeAllOnTable()
    {
        std::array<bool, kGamePacketBalls> all {};
        all.fill(true);
        return all;
    }
};

void WriteGamePacket(CByteWriter& out, const GamePacket& packet);
std::vector<std::uint8_t> GamePacketBytes(const GamePacket& packet);

// Reads and checks a received payload. The packet is valid only when the payload is exactly 240
// bytes, every float is finite, the cue ball's speed is bounded, the pocket, group, targets and
// phase are in range, and the positions the event carries (the first ballCount records for a full
// state or a bot turn) lie on the table or the return rail. On any error `out` is left untouched.
[[nodiscard]] EGamePacketError ReadGamePacket(std::span<const std::uint8_t> payload, GamePacket& out,
    int ballCount = kGamePacketBalls);

// A seat-data payload is an avatar picture when its first 32-bit word is 0x00004D42 ("BM", 0, 0)
// and its length is the 64-byte header plus the pixel count the header gives (and up to two zero
// bytes the transport pads it with); anything else is taken for a game packet. A shot's velocity can start with the same two bytes, but never with
// the whole header and length.
bool IsAvatarPicturePayload(std::span<const std::uint8_t> payload);
