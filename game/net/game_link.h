// The network link the game uses: the link plus the online flag and one operation per game
// sub-command (table commands, messages to a seat, picture and update requests, game packets and
// the player's own avatar).
#pragma once

#include "game/net/net_link.h"

#include <cstdint>
#include <span>
#include <vector>

struct GamePacket;
class CSurface;

// Avatar indices below this are built in and travel as their number.
inline constexpr int kBuiltInAvatarCount = 12;

class CGameLink : public CKtNetLink {
public:
    CGameLink(INetClient* client, INetListener* listener) : CKtNetLink(client, listener) {}

    virtual unsigned SendGameText(int seat, const char* text, std::int32_t priority);
    virtual unsigned SendChat(int seat, const char* text);
    virtual unsigned SendAvatarIndex(int seat, int index);
    virtual unsigned LeaveTable();
    virtual unsigned RequestUpdateChunk(const char* requestId, int chunk);

    void SetOnline(bool online) { m_online = online; }
    bool IsOnline() const { return m_online; }

    // kReadyPlayOn: ready or play again; kReadyNotPlaying: not playing on.
    unsigned SendGameNumber(int seat, int number);
    unsigned RequestAvatar(int seat);
    unsigned RequestTableState(int seat);
    unsigned RequestBot(int level);
    unsigned SendGameResult(int won);
    unsigned RequestPictureList();
    unsigned RequestPicture(const char* name);
    unsigned SendGamePacket(int seat, const GamePacket& packet);
    // The settings' avatar: a built-in index as its number, a user picture as a picture packet;
    // nothing when the store has no such picture. With sharing off, the first built-in avatar's
    // number whatever was chosen. Reads the running game application.
    unsigned SendMyAvatar(int seat);
    // As SendMyAvatar, with the index and the store's large picture given.
    unsigned SendAvatar(int seat, int index, const CSurface* large);

private:
    bool m_online = false;
};

// The picture packet a player's own avatar travels in: a 64-byte header ("BM", 0, 0, target seat,
// width, 0, height, 12 zero bytes, pixel byte count, 28 zero bytes) and the pixels.
inline constexpr std::size_t kAvatarPictureHeaderBytes = 64;
std::vector<std::uint8_t> BuildAvatarPicturePacket(int seat, int width, int height, std::span<const std::uint8_t> pixels);

struct AvatarPicture {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> pixels;  // Rows of width * 3 bytes padded to 4, top row first.
};
// Reads a received picture packet; false unless the header is a picture's, the size is within a
// large avatar's bounds and the pixel count covers the picture and matches the bytes that follow
// (the transport's padding after them is left out).
bool ReadAvatarPicturePacket(std::span<const std::uint8_t> payload, AvatarPicture* picture);

// The payload of a received seat-data message (chunks: sender seat, part text, bytes), without the
// zero byte the transport library puts after it. Empty when the message has no payload chunk.
std::span<const std::uint8_t> SeatDataPayload(const NetMessage& message);
