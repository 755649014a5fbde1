#include "engine/game_packet.h"

#include "platform/base/bytes.h"

#include <cmath>

static_assert(kGamePacketBytes == 7 * 4 + kGamePacketBalls * 8 + kGamePacketBalls + 6 * 4 + 4 + 2 * 4 + 12 + 5 * 4,
    "a game packet is 240 bytes; changing it is a protocol change");

namespace {

// Where a ball can lie: the table outline's bounding box, or the return rail below the table
// (balls enter it at x 58 and stop at most at x 255, centred on y 185), each with a ball radius of
// slack. The stick's tip lies up to 11 px beyond the cue ball's centre.
constexpr float kTableLeft = 8.0f;
constexpr float kTableTop = 7.0f;
constexpr float kTableRight = 310.0f;
constexpr float kTableBottom = 165.0f;
constexpr float kRailLeft = 52.0f;
constexpr float kRailRight = 262.0f;
constexpr float kRailTop = 179.0f;
constexpr float kRailBottom = 191.0f;
constexpr float kStickReach = 12.0f;
// The fastest shots the game makes are about 7.8 px per step; twice that is plenty.
constexpr double kMaxSpeedSquared = 16.0 * 16.0;

constexpr std::uint32_t kPictureMagic = 0x00004D42;
constexpr std::size_t kPictureHeaderBytes = 64;

bool OnTable(float x, float y) { return x >= kTableLeft && x <= kTableRight && y >= kTableTop && y <= kTableBottom; }
bool OnRail(float x, float y) { return x >= kRailLeft && x <= kRailRight && y >= kRailTop && y <= kRailBottom; }
bool NearTable(float x, float y)
{
    return x >= kTableLeft - kStickReach && x <= kTableRight + kStickReach && y >= kTableTop - kStickReach
        && y <= kTableBottom + kStickReach;
}
bool IsTargetKind(std::int32_t kind) { return kind >= 0 && kind <= 13 && kind != 3; }

void ReadFields(CByteReader& in, GamePacket& p)
{
    p.cueVelocityX = in.F32();
    p.cueVelocityY = in.F32();
    p.cueBallX = in.F32();
    p.cueBallY = in.F32();
    p.stickTipX = in.F32();
    p.stickTipY = in.F32();
    p.aimAngleRad = in.F32();
    for (GamePacketBall& ball : p.balls) {
        ball.x = in.F32();
        ball.y = in.F32();
    }
    for (bool& onTable : p.onTable)
        onTable = in.U8() != 0;
    p.senderTurnTimeSec = in.I32();
    p.otherTurnTimeSec = in.I32();
    p.onlineWins = in.I32();
    p.onlineLosses = in.I32();
    p.senderFouls = in.I32();
    p.otherFouls = in.I32();
    p.senderHasTurn = in.U8() != 0;
    in.Skip(3);
    p.calledPocket = in.I32();
    p.chosenGroup = in.I32();
    for (bool* flag : {&p.shot, &p.aim, &p.pocket, &p.cuePlaced, &p.group, &p.timeOut, &p.fullState, &p.turnTime,
             &p.onEightBall, &p.groupsDecided, &p.botTurn})
        *flag = in.U8() != 0;
    in.Skip(1);
    p.aimPointX = in.I32();
    p.aimPointY = in.I32();
    p.senderTarget = in.I32();
    p.otherTarget = in.I32();
    p.phase = in.I32();
}

bool AllFinite(const GamePacket& p)
{
    for (float value : {p.cueVelocityX, p.cueVelocityY, p.cueBallX, p.cueBallY, p.stickTipX, p.stickTipY, p.aimAngleRad})
        if (!std::isfinite(value)) return false;
    for (const GamePacketBall& ball : p.balls)
        if (!std::isfinite(ball.x) || !std::isfinite(ball.y)) return false;
    return true;
}

// Only the positions the receiver will use are checked: a sender leaves the others at zero.
bool PositionsFit(const GamePacket& p, int ballCount)
{
    switch (p.Event()) {
    case EGamePacketEvent::Shot:
        return OnTable(p.cueBallX, p.cueBallY);
    case EGamePacketEvent::CuePlaced:
        return OnTable(p.cueBallX, p.cueBallY) && NearTable(p.stickTipX, p.stickTipY);
    case EGamePacketEvent::FullState:
    case EGamePacketEvent::BotTurn:
        for (int i = 0; i < ballCount && i < kGamePacketBalls; ++i) {
            const GamePacketBall& ball = p.balls[static_cast<std::size_t>(i)];
            if (!OnTable(ball.x, ball.y) && !OnRail(ball.x, ball.y)) return false;
        }
        return p.Event() == EGamePacketEvent::BotTurn || NearTable(p.stickTipX, p.stickTipY);
    default:
        return true;
    }
}

EGamePacketError Check(const GamePacket& p, int ballCount)
{
    if (!AllFinite(p)) return EGamePacketError::NotFinite;
    const double vx = static_cast<double>(p.cueVelocityX);
    const double vy = static_cast<double>(p.cueVelocityY);
    if (vx * vx + vy * vy > kMaxSpeedSquared) return EGamePacketError::VelocityTooLarge;
    if (p.calledPocket < 0 || p.calledPocket > 5) return EGamePacketError::BadPocket;
    if (p.chosenGroup < -1 || p.chosenGroup > 1) return EGamePacketError::BadGroup;
    if (!IsTargetKind(p.senderTarget) || !IsTargetKind(p.otherTarget)) return EGamePacketError::BadTarget;
    if (p.phase < -1 || p.phase > 2) return EGamePacketError::BadPhase;
    if (!PositionsFit(p, ballCount)) return EGamePacketError::OffTable;
    return EGamePacketError::None;
}

}  // namespace

EGamePacketEvent GamePacket::Event() const
{
    const std::pair<bool, EGamePacketEvent> order[] = {
        {shot, EGamePacketEvent::Shot},
        {turnTime, EGamePacketEvent::TurnTime},
        {pocket, EGamePacketEvent::Pocket},
        {cuePlaced, EGamePacketEvent::CuePlaced},
        {aim, EGamePacketEvent::Aim},
        {group, EGamePacketEvent::Group},
        {timeOut, EGamePacketEvent::TimeOut},
        {fullState, EGamePacketEvent::FullState},
        {botTurn, EGamePacketEvent::BotTurn},
    };
    for (const auto& [set, event] : order)
        if (set) return event;
    return EGamePacketEvent::None;
}

void WriteGamePacket(CByteWriter& out, const GamePacket& p)
{
    out.F32(p.cueVelocityX);
    out.F32(p.cueVelocityY);
    out.F32(p.cueBallX);
    out.F32(p.cueBallY);
    out.F32(p.stickTipX);
    out.F32(p.stickTipY);
    out.F32(p.aimAngleRad);
    for (const GamePacketBall& ball : p.balls) {
        out.F32(ball.x);
        out.F32(ball.y);
    }
    for (bool onTable : p.onTable)
        out.U8(onTable ? 1 : 0);
    out.I32(p.senderTurnTimeSec);
    out.I32(p.otherTurnTimeSec);
    out.I32(p.onlineWins);
    out.I32(p.onlineLosses);
    out.I32(p.senderFouls);
    out.I32(p.otherFouls);
    out.U8(p.senderHasTurn ? 1 : 0);
    out.Zeros(3);
    out.I32(p.calledPocket);
    out.I32(p.chosenGroup);
    for (bool flag : {p.shot, p.aim, p.pocket, p.cuePlaced, p.group, p.timeOut, p.fullState, p.turnTime,
             p.onEightBall, p.groupsDecided, p.botTurn})
        out.U8(flag ? 1 : 0);
    out.Zeros(1);
    out.I32(p.aimPointX);
    out.I32(p.aimPointY);
    out.I32(p.senderTarget);
    out.I32(p.otherTarget);
    out.I32(p.phase);
}

std::vector<std::uint8_t> GamePacketBytes(const GamePacket& packet)
{
    CByteWriter out;
    WriteGamePacket(out, packet);
    return out.Take();
}

EGamePacketError ReadGamePacket(std::span<const std::uint8_t> payload, GamePacket& out, int ballCount)
{
    if (payload.size() != kGamePacketBytes) return EGamePacketError::WrongSize;
    CByteReader in(payload);
    GamePacket packet;
    ReadFields(in, packet);
    if (!in.Ok() || in.Remaining() != 0) return EGamePacketError::WrongSize;
    const EGamePacketError error = Check(packet, ballCount);
    if (error == EGamePacketError::None) out = packet;
    return error;
}

bool IsAvatarPicturePayload(std::span<const std::uint8_t> payload)
{
    if (payload.size() < kPictureHeaderBytes) return false;
    CByteReader in(payload);
    if (in.U32() != kPictureMagic) return false;
    in.Skip(28);
    const std::uint32_t pixelBytes = in.U32();
    return in.Ok() && payload.size() - kPictureHeaderBytes == pixelBytes;
}
