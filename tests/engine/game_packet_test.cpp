/*
 * Pins down the byte layout of the game packet, the checks made on reading it and the way it is
 * told from an avatar picture. GamePacketBytes encodes a packet, the tests patch single bytes or
 * fields at fixed offsets, and ReadGamePacket either fills the output or returns the reason for
 * refusing. Because the offsets are written out as numbers here, a change to the layout has to be
 * made in these tests as well.
 */
#include "engine/game_packet.h"

#include "platform/base/bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <tuple>

namespace {

// Encodes the value with CByteWriter and copies its four bytes over the field in place, leaving
// the packet's length alone. Nothing checks the offset: offset + 4 must not pass the end of the
// vector.
void PutF32(std::vector<std::uint8_t>& bytes, std::size_t offset, float value)
{
    CByteWriter out;
    out.F32(value);
    std::memcpy(bytes.data() + offset, out.Data().data(), 4);
}

void PutI32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value)
{
    CByteWriter out;
    out.I32(value);
    std::memcpy(bytes.data() + offset, out.Data().data(), 4);
}

// A full-state packet whose every field holds a distinct, valid value.
GamePacket DistinctPacket()
{
    GamePacket p;
    p.cueVelocityX = 1.25f;
    p.cueVelocityY = -2.5f;
    p.cueBallX = 85.0f;
    p.cueBallY = 82.5f;
    p.stickTipX = 74.0f;
    p.stickTipY = 81.0f;
    p.aimAngleRad = 3.1415927f;
    // Ball i stands at (30 + 10i, 40 + 5i), so ball 15 is at (180, 115) and a swapped record or
    // coordinate shows up.
    for (int i = 0; i < kGamePacketBalls; ++i)
        p.balls[static_cast<std::size_t>(i)] = {30.0f + 10.0f * static_cast<float>(i), 40.0f + 5.0f * static_cast<float>(i)};
    // Ball 3 is the one ball off the table. Its y of 185 is taken here, although the same y is
    // refused for the cue ball of a shot.
    p.balls[3] = {255.0f, 185.0f};
    p.onTable[3] = false;
    p.senderTurnTimeSec = 17;
    p.otherTurnTimeSec = 23;
    p.onlineWins = 1000;
    // Too large for 16 bits, so a narrower field would lose part of it in the round trip.
    p.onlineLosses = 70000;
    p.senderFouls = 2;
    p.otherFouls = 1;
    p.senderHasTurn = true;
    p.calledPocket = 5;
    p.chosenGroup = 1;
    // The one event flag set in this packet; onEightBall and groupsDecided below travel beside it
    // without being events, so Event() gives FullState.
    p.fullState = true;
    p.onEightBall = true;
    p.groupsDecided = true;
    p.aimPointX = -12;
    p.aimPointY = 300;
    p.senderTarget = 4;
    p.otherTarget = 13;
    p.phase = 1;
    return p;
}

}  // namespace

TEST(GamePacket, DefaultBytes)
{
    const std::vector<std::uint8_t> bytes = GamePacketBytes(GamePacket {});
    ASSERT_EQ(bytes.size(), kGamePacketBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        SCOPED_TRACE(i);
        std::uint8_t expected = 0;
        if (i >= 156 && i < 172) expected = 1;                      // Every ball on the table.
        // Both fields default to -1, which as a 32-bit integer is four 0xFF bytes.
        if ((i >= 204 && i < 208) || i >= 236) expected = 0xFF;     // No group, no phase.
        // The integer 2 is stored low byte first, so just the first byte of each target is 2 and
        // the next three stay 0.
        if (i == 228 || i == 232) expected = 2;                     // Both targets open.
        EXPECT_EQ(bytes[i], expected);
    }
}

TEST(GamePacket, FieldsLandAtTheirOffsets)
{
    const std::vector<std::uint8_t> bytes = GamePacketBytes(DistinctPacket());
    // Six 4-byte floats come before the angle, hence 24.
    CByteReader at24 {std::span<const std::uint8_t>(bytes).subspan(24)};
    EXPECT_EQ(at24.F32(), 3.1415927f);
    // The ball records start at 28 and take 16 * 8 = 128 bytes, the on-table bytes take 16 more
    // from 156, and the sender's turn time follows at 172.
    CByteReader at172 {std::span<const std::uint8_t>(bytes).subspan(172)};
    EXPECT_EQ(at172.I32(), 17);
    EXPECT_EQ(bytes[156 + 3], 0);
    EXPECT_EQ(bytes[196], 1);
    EXPECT_EQ(bytes[214], 1);  // FULL_STATE
    EXPECT_EQ(bytes[216], 1);
    EXPECT_EQ(bytes[217], 1);
    CByteReader at200 {std::span<const std::uint8_t>(bytes).subspan(200)};
    EXPECT_EQ(at200.I32(), 5);
    CByteReader at232 {std::span<const std::uint8_t>(bytes).subspan(232)};
    EXPECT_EQ(at232.I32(), 13);
}

TEST(GamePacket, RoundTrip)
{
    const GamePacket sent = DistinctPacket();
    GamePacket received;
    ASSERT_EQ(ReadGamePacket(GamePacketBytes(sent), received), EGamePacketError::None);
    // Comparing the re-encoded bytes covers each encoded field at once; a field left out of the
    // encoding would go unnoticed here.
    EXPECT_EQ(GamePacketBytes(received), GamePacketBytes(sent));
    EXPECT_EQ(received.balls[15].x, sent.balls[15].x);
    EXPECT_EQ(received.onlineLosses, 70000);
    EXPECT_EQ(received.Event(), EGamePacketEvent::FullState);
}

TEST(GamePacket, EventFollowsFlagPriority)
{
    struct Case { const char* name; std::vector<std::size_t> flagOffsets; EGamePacketEvent expected; };
    // The paired rows link up into one order: shot, turn time, pocket, cue placed, aim, group,
    // time-out, full state, bot turn. It does not follow the byte offsets: turn time at 215
    // outranks pocket at 210.
    const Case cases[] = {
        {"none", {}, EGamePacketEvent::None},
        {"shot beats full state", {208, 214}, EGamePacketEvent::Shot},
        {"shot beats turn time", {208, 215}, EGamePacketEvent::Shot},
        {"turn time beats pocket", {215, 210}, EGamePacketEvent::TurnTime},
        {"pocket beats cue placed", {210, 211}, EGamePacketEvent::Pocket},
        {"cue placed beats aim", {209, 211}, EGamePacketEvent::CuePlaced},
        {"aim beats group", {209, 212}, EGamePacketEvent::Aim},
        {"group beats time-out", {212, 213}, EGamePacketEvent::Group},
        {"time-out beats full state", {213, 214}, EGamePacketEvent::TimeOut},
        {"bot turn alone", {218}, EGamePacketEvent::BotTurn},
        {"full state beats bot turn", {214, 218}, EGamePacketEvent::FullState},
        {"the sender's flags are no event", {216, 217}, EGamePacketEvent::None},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        GamePacket base;
        base.cueBallX = 85.0f;
        base.cueBallY = 82.0f;
        base.stickTipX = 74.0f;
        base.stickTipY = 82.0f;
        // A full state has its ball positions checked, and the default (0, 0) is off the table.
        // Legal positions keep such rows from being refused before Event() is reached.
        for (GamePacketBall& ball : base.balls)
            ball = {100.0f, 100.0f};
        std::vector<std::uint8_t> bytes = GamePacketBytes(base);
        // Flags are set in the encoded bytes, so the test also ties each offset to its event.
        for (std::size_t offset : row.flagOffsets)
            bytes[offset] = 1;
        GamePacket packet;
        ASSERT_EQ(ReadGamePacket(bytes, packet), EGamePacketError::None);
        EXPECT_EQ(packet.Event(), row.expected);
    }
}

TEST(GamePacket, InvalidPacketsAreDroppedWholeAndTheEdgesOfEachRangeTaken)
{
    // Each row starts from a valid shot and breaks one thing.
    GamePacket shot;
    // The fields not set here keep defaults that are in range, such as pocket 0, group -1 and
    // phase -1. The balls stay at (0, 0), which a shot is allowed.
    shot.shot = true;
    shot.cueBallX = 85.0f;
    shot.cueBallY = 82.0f;
    shot.cueVelocityX = 7.5f;
    const std::vector<std::uint8_t> valid = GamePacketBytes(shot);
    GamePacket fullState = DistinctPacket();
    const std::vector<std::uint8_t> validFull = GamePacketBytes(fullState);

    struct Case { const char* name; std::vector<std::uint8_t> bytes; EGamePacketError expected; };
    std::vector<Case> cases;
    cases.push_back({"short", std::vector<std::uint8_t>(valid.begin(), valid.end() - 1), EGamePacketError::WrongSize});
    {
        std::vector<std::uint8_t> longer = valid;
        longer.push_back(0);
        cases.push_back({"long", longer, EGamePacketError::WrongSize});
    }
    cases.push_back({"empty", {}, EGamePacketError::WrongSize});
    // Copies the base before changing it, so rows cannot affect one another, and stores the
    // finished bytes with the expected result.
    auto with = [&](const char* name, const std::vector<std::uint8_t>& base, auto change, EGamePacketError expected) {
        std::vector<std::uint8_t> bytes = base;
        change(bytes);
        cases.push_back({name, bytes, expected});
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    with("NaN velocity", valid, [&](auto& b) { PutF32(b, 0, nan); }, EGamePacketError::NotFinite);
    with("infinite angle", valid, [&](auto& b) { PutF32(b, 24, -inf); }, EGamePacketError::NotFinite);
    // 28 + 8 * 15 + 4 = 152 is the y of ball 15. The finite check covers ball records even in a
    // shot, where their positions are not otherwise checked.
    with("NaN in an unused ball", valid, [&](auto& b) { PutF32(b, 28 + 8 * 15 + 4, nan); }, EGamePacketError::NotFinite);
    // 1e9 is finite, so it passes the NaN and infinity check and must be caught by the limit on
    // size.
    with("huge velocity", valid, [&](auto& b) { PutF32(b, 4, 1e9f); }, EGamePacketError::VelocityTooLarge);
    with("cue ball off the table", valid, [&](auto& b) { PutF32(b, 8, -400.0f); }, EGamePacketError::OffTable);
    with("cue ball on the rail", valid, [&](auto& b) { PutF32(b, 12, 185.0f); }, EGamePacketError::OffTable);
    with("pocket 6", valid, [&](auto& b) { PutI32(b, 200, 6); }, EGamePacketError::BadPocket);
    with("pocket 9", valid, [&](auto& b) { PutI32(b, 200, 9); }, EGamePacketError::BadPocket);
    with("pocket -1", valid, [&](auto& b) { PutI32(b, 200, -1); }, EGamePacketError::BadPocket);
    with("group 2", valid, [&](auto& b) { PutI32(b, 204, 2); }, EGamePacketError::BadGroup);
    with("group -2", valid, [&](auto& b) { PutI32(b, 204, -2); }, EGamePacketError::BadGroup);
    // 3 lies inside the range 0 to 13 but is refused all the same, so a plain range check is not
    // enough. The sender's target is at 228 and the other player's at 232.
    with("target 3 (the cue ball)", valid, [&](auto& b) { PutI32(b, 228, 3); }, EGamePacketError::BadTarget);
    with("target -1", valid, [&](auto& b) { PutI32(b, 228, -1); }, EGamePacketError::BadTarget);
    with("target 14", valid, [&](auto& b) { PutI32(b, 232, 14); }, EGamePacketError::BadTarget);
    with("phase 3", valid, [&](auto& b) { PutI32(b, 236, 3); }, EGamePacketError::BadPhase);
    with("phase 5", valid, [&](auto& b) { PutI32(b, 236, 5); }, EGamePacketError::BadPhase);
    with("phase -2", valid, [&](auto& b) { PutI32(b, 236, -2); }, EGamePacketError::BadPhase);
    // The last values in range on either side are taken.
    for (const auto& [name, offset, value] : {std::tuple{"pocket 0", 200, 0}, std::tuple{"pocket 5", 200, 5},
                                              std::tuple{"group -1", 204, -1}, std::tuple{"group 1", 204, 1},
                                              std::tuple{"target 0", 228, 0}, std::tuple{"target 13", 232, 13},
                                              std::tuple{"phase -1", 236, -1}, std::tuple{"phase 2", 236, 2}}) {
        const std::size_t at = static_cast<std::size_t>(offset);
        const std::int32_t inRange = value;
        with(name, valid, [&](auto& b) { PutI32(b, at, inRange); }, EGamePacketError::None);
    }
    // 28 + 8 * 7 = 84 is the x of ball 7. These two rows need the full-state base, because a shot
    // is taken with its balls and stick tip still at (0, 0).
    with("full state ball far away", validFull, [&](auto& b) { PutF32(b, 28 + 8 * 7, 5000.0f); },
        EGamePacketError::OffTable);
    with("full state stick far away", validFull, [&](auto& b) { PutF32(b, 20, 230.0f); }, EGamePacketError::OffTable);

    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        GamePacket out;
        // 4242 differs from the 0 that the valid shot carries, so an overwritten output can be
        // told from an untouched one.
        out.onlineWins = 4242;  // A dropped packet must leave the output alone.
        EXPECT_EQ(ReadGamePacket(row.bytes, out), row.expected);
        // A dropped packet must leave the output alone; a taken one fills it.
        EXPECT_EQ(out.onlineWins, row.expected == EGamePacketError::None ? shot.onlineWins : 4242);
    }
}

TEST(GamePacket, NineBallFullStateChecksOnlyItsTenBalls)
{
    GamePacket p = DistinctPacket();
    p.balls[12] = {0.0f, 0.0f};  // A 9-ball sender leaves records 10-15 at their defaults.
    GamePacket out;
    // With a count of 10 the position check stops after record 9, so ball 12 at (0, 0) does not
    // matter; with 16 the same bytes are refused.
    EXPECT_EQ(ReadGamePacket(GamePacketBytes(p), out, 10), EGamePacketError::None);
    EXPECT_EQ(ReadGamePacket(GamePacketBytes(p), out, 16), EGamePacketError::OffTable);
}

TEST(GamePacket, PicturesAreToldApartByHeaderAndLength)
{
    // Builds a 64-byte header followed by the pixels. The pixel count sits at offset 32, and the
    // length test works from it: picture(10200) is 10264 bytes long, and a bare header with a
    // count of 0 is complete too.
    auto picture = [](std::size_t pixelBytes) {
        CByteWriter out;
        out.U32(0x00004D42);
        out.U32(1);
        out.U32(68);
        out.U32(0);
        out.U32(50);
        out.Zeros(12);
        out.U32(static_cast<std::uint32_t>(pixelBytes));
        out.Zeros(28);
        out.Zeros(pixelBytes);
        return out.Take();
    };
    EXPECT_TRUE(IsAvatarPicturePayload(picture(10200)));
    EXPECT_TRUE(IsAvatarPicturePayload(picture(0)));
    std::vector<std::uint8_t> truncated = picture(10200);
    truncated.pop_back();
    EXPECT_FALSE(IsAvatarPicturePayload(truncated));
    // The transport hands a picture back with zeros up to a whole group of three bytes, never more.
    std::vector<std::uint8_t> padded = picture(10200);
    // 10264 is one more than a multiple of three, so two zeros fill the last group, giving 10266.
    // The third zero pushed below goes past it.
    padded.resize(padded.size() + 2);
    EXPECT_TRUE(IsAvatarPicturePayload(padded));
    padded.push_back(0);
    EXPECT_FALSE(IsAvatarPicturePayload(padded));

    // A shot whose x velocity starts with the bytes "BM" is still a packet.
    GamePacket shot;
    shot.shot = true;
    shot.cueBallX = 85.0f;
    shot.cueBallY = 82.0f;
    std::vector<std::uint8_t> bytes = GamePacketBytes(shot);
    // The x velocity is 0, so after these two bytes the first four equal the picture's opening
    // word exactly. The decision has to rest on the later header words and the length. As a float
    // the patched value is tiny and finite, so the shot stays valid.
    bytes[0] = 'B';
    bytes[1] = 'M';
    EXPECT_FALSE(IsAvatarPicturePayload(bytes));
    GamePacket out;
    EXPECT_EQ(ReadGamePacket(bytes, out), EGamePacketError::None);
    EXPECT_EQ(out.Event(), EGamePacketEvent::Shot);
}
