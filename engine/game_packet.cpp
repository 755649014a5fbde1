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

// The packet's fields in wire order. Reading and writing walk this one list, so the two can never
// disagree about the layout: `visit` takes each float, 32-bit integer and one-byte flag in turn,
// and its Padding the zero bytes between groups.
template <typename TPacket, typename TVisitor>
void VisitFields(TPacket& p, TVisitor& visit)
{
    for (auto* value : {&p.cueVelocityX, &p.cueVelocityY, &p.cueBallX, &p.cueBallY, &p.stickTipX, &p.stickTipY,
             &p.aimAngleRad})
        visit(*value);
    for (auto& ball : p.balls) {
        visit(ball.x);
        visit(ball.y);
    }
    for (auto& onTable : p.onTable)
        visit(onTable);
    for (auto* value : {&p.senderTurnTimeSec, &p.otherTurnTimeSec, &p.onlineWins, &p.onlineLosses, &p.senderFouls,
             &p.otherFouls})
        visit(*value);
    visit(p.senderHasTurn);
    visit.Padding(3);
    visit(p.calledPocket);
    visit(p.chosenGroup);
    for (auto* flag : {&p.shot, &p.aim, &p.pocket, &p.cuePlaced, &p.group, &p.timeOut, &p.fullState, &p.turnTime,
             &p.onEightBall, &p.groupsDecided, &p.botTurn})
        visit(*flag);
    visit.Padding(1);
    for (auto* value : {&p.aimPointX, &p.aimPointY, &p.senderTarget, &p.otherTarget, &p.phase})
        visit(*value);
}

class CFieldReader {
public:
    explicit CFieldReader(CByteReader& in) : m_in(in) {}
    void operator()(float& value) { value = m_in.F32(); }
    void operator()(std::int32_t& value) { value = m_in.I32(); }
    void operator()(bool& flag) { flag = m_in.U8() != 0; }
    void Padding(std::size_t count) { m_in.Skip(count); }

private:
    CByteReader& m_in;
};

class CFieldWriter {
public:
    explicit CFieldWriter(CByteWriter& out) : m_out(out) {}
    void operator()(float value) { m_out.F32(value); }
    void operator()(std::int32_t value) { m_out.I32(value); }
    void operator()(bool flag) { m_out.U8(flag ? 1 : 0); }
    void Padding(std::size_t count) { m_out.Zeros(count); }

private:
    CByteWriter& m_out;
};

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
    CFieldWriter writer(out);
    VisitFields(p, writer);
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
    CFieldReader reader(in);
    VisitFields(packet, reader);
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
    // The transport's base64 hands a payload back with zeros up to a whole group of three bytes.
    const std::size_t carried = payload.size() - kPictureHeaderBytes;
    return in.Ok() && carried >= pixelBytes && carried - pixelBytes < 3;
}
