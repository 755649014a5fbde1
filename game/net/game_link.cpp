/*
 * Turns the game's network operations into messages for the base link. Most of them build a list
 * of text chunks that starts with a sub-command number, and pass it to the send method for their
 * message type. Game packets and user pictures are binary and go through SendDataToSeat instead.
 * The free functions at the end build and read the avatar picture packet and take the payload out
 * of a received seat message; builder and reader must agree on the field offsets.
 */
#include "game/net/game_link.h"

#include "engine/game_packet.h"
#include "framework/render/surface.h"
#include "game/app/game_app.h"
#include "game/avatars/avatar_store.h"
#include "platform/base/bytes.h"

#include <string>

namespace {

constexpr std::uint32_t kPictureMark = 0x00004D42;  // "BM" and two zero bytes.
constexpr int kMaxPictureSide = 256;

NetChunkList Texts(std::initializer_list<std::string> texts)
{
    NetChunkList chunks;
    for (const std::string& text : texts)
        chunks.AddText(text.c_str());
    return chunks;
}

// Rounds a row of 3-byte pixels up to a multiple of 4: width 5 gives (15 + 3) & ~3 = 16 bytes, and
// width 4 stays at 12.
std::size_t RowBytes(int width)
{
    return (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
}

}  // namespace

// A null text becomes an empty chunk, because a std::string must not be built from null and the
// receiver still finds a second chunk after the sub-command.
unsigned CGameLink::SendGameText(int seat, const char* text, std::int32_t priority)
{
    return SendToSeat(seat, Texts({std::to_string(kSeatGameText), text != nullptr ? text : ""}), priority);
}

unsigned CGameLink::SendChat(int seat, const char* text)
{
    return SendToSeat(seat, Texts({std::to_string(kSeatChat), text != nullptr ? text : ""}), 2);
}

// Avatar traffic goes out with priority 1, while chat, game numbers, state requests and game
// packets use 2.
unsigned CGameLink::SendAvatarIndex(int seat, int index)
{
    return SendToSeat(seat, Texts({std::to_string(kSeatAvatarIndex), std::to_string(index)}), 1);
}

unsigned CGameLink::LeaveTable()
{
    return SendTableCommand(Texts({std::to_string(kTableLeave)}));
}

unsigned CGameLink::RequestUpdateChunk(const char* requestId, int chunk)
{
    return SendUpdateCommand(Texts({std::to_string(kUpdateChunkRequest), requestId != nullptr ? requestId : "", std::to_string(chunk)}));
}

unsigned CGameLink::SendGameNumber(int seat, int number)
{
    return SendGameText(seat, std::to_string(number).c_str(), 2);
}

unsigned CGameLink::RequestAvatar(int seat)
{
    return SendToSeat(seat, Texts({std::to_string(kSeatAvatarRequest)}), 1);
}

unsigned CGameLink::RequestTableState(int seat)
{
    return SendToSeat(seat, Texts({std::to_string(kSeatStateRequest)}), 2);
}

unsigned CGameLink::RequestBot(int level)
{
    return SendTableCommand(Texts({std::to_string(kTableBot), std::to_string(level)}));
}

unsigned CGameLink::SendGameResult(int won)
{
    return SendTableCommand(Texts({std::to_string(kTableGameResult), std::to_string(won)}));
}

unsigned CGameLink::RequestPictureList()
{
    return SendPictureCommand(Texts({std::to_string(kPictureListRequest), std::string(20, 'a'), std::string(21, 'z')}));
}

unsigned CGameLink::RequestPicture(const char* name)
{
    return SendPictureRequest(Texts({std::to_string(kPictureRequest), name != nullptr ? name : ""}));
}

unsigned CGameLink::SendGamePacket(int seat, const GamePacket& packet)
{
    const std::vector<std::uint8_t> bytes = GamePacketBytes(packet);
    return SendDataToSeat(seat, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 2);
}

unsigned CGameLink::SendMyAvatar(int seat)
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return 0;
    // With sharing off the player's own picture never leaves the device: the table hears of the
    // first built-in avatar, and the choice stays in the settings for when sharing is on again.
    if (game->m_Settings.GetSharePicture() == 0) return SendAvatarIndex(seat, 0);
    const int index = game->m_Settings.GetAvatarIndex();
    // Store indices count the built-in avatars too, so the first user picture has index 12. If the
    // store holds just 12 entries, index 12 yields null and SendAvatar sends nothing; a built-in
    // index also yields null here but is sent as its number.
    const CSurface* large =
        index >= kBuiltInAvatarCount && game->m_pAvatarStore != nullptr && index < game->m_pAvatarStore->GetCount()
            ? game->m_pAvatarStore->GetLarge(index)
            : nullptr;
    return SendAvatar(seat, index, large);
}

// A built-in index wins even when a picture is given. Otherwise the pixels are needed, and without
// them the answer is 0 and nothing is sent.
unsigned CGameLink::SendAvatar(int seat, int index, const CSurface* large)
{
    if (index >= 0 && index < kBuiltInAvatarCount) return SendAvatarIndex(seat, index);
    if (large == nullptr || large->GetPixels() == nullptr) return 0;
    const std::span<const std::uint8_t> pixels(large->GetPixels(), static_cast<std::size_t>(large->GetSize()));
    const std::vector<std::uint8_t> packet = BuildAvatarPicturePacket(seat, large->GetWidth(), large->GetHeight(), pixels);
    return SendDataToSeat(seat, packet.data(), static_cast<std::uint32_t>(packet.size()), 1);
}

// Field offsets are mark 0, seat 4, width 8, height 16, pixel byte count 32 and pixels 64.
// ReadAvatarPicturePacket skips by these offsets, so a change here needs the same change there.
std::vector<std::uint8_t> BuildAvatarPicturePacket(int seat, int width, int height, std::span<const std::uint8_t> pixels)
{
    CByteWriter out;
    out.U32(kPictureMark);
    out.I32(seat);
    out.I32(width);
    out.U32(0);
    out.I32(height);
    for (int i = 0; i < 3; ++i)
        out.U32(0);
    out.U32(static_cast<std::uint32_t>(pixels.size()));
    for (int i = 0; i < 7; ++i)
        out.U32(0);
    out.Bytes(pixels);
    return out.Take();
}

bool ReadAvatarPicturePacket(std::span<const std::uint8_t> payload, AvatarPicture* picture)
{
    if (!IsAvatarPicturePayload(payload)) return false;
    CByteReader in(payload);
    // Steps over the mark and the seat, to the width at offset 8.
    in.Skip(8);
    const std::int32_t width = in.I32();
    in.Skip(4);
    const std::int32_t height = in.I32();
    in.Skip(12);
    const std::uint32_t count = in.U32();
    // The sides are checked before the size is computed, since a negative width would turn into a
    // huge unsigned number in RowBytes.
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
    // A picture 5 wide and 4 high needs 16 * 4 = 64 bytes. More than that is accepted, and the
    // span below then keeps the whole count.
    if (count < RowBytes(width) * static_cast<std::size_t>(height)) return false;
    picture->width = width;
    picture->height = height;
    // The span points into the payload and copies nothing, so the payload must outlive the
    // picture. On failure the output is left untouched.
    picture->pixels = payload.subspan(kAvatarPictureHeaderBytes, count);
    return true;
}

std::span<const std::uint8_t> SeatDataPayload(const NetMessage& message)
{
    const NetChunk* chunk = message.GetChunks().FindIndex(2);
    if (chunk == nullptr || chunk->length == 0) return {};
    // Drops the trailing zero byte; a chunk of length 1 therefore gives an empty span. Length 0 is
    // caught above because length - 1 would not be a valid size. The result is a view of the
    // chunk's data, not a copy.
    return std::span<const std::uint8_t>(chunk->data, chunk->length - 1);
}
