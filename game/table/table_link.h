// What the table screen sends to the server and the other devices of an online table, and how it
// holds back received packages while a shot runs. The game's network link implements it.
#pragma once

#include "engine/game_packet.h"

#include <cstdint>

class ITableLink {
public:
    virtual ~ITableLink() = default;

    // Seat 0 is the whole table, 1 and 2 a seat, a negative number a watcher's id.
    virtual void SendGamePacket(std::int32_t seat, const GamePacket& packet) = 0;
    // The ready number: kReadyPlayOn or kReadyNotPlaying (the game link's).
    virtual void SendGameNumber(std::int32_t seat, std::int32_t number) = 0;
    virtual void SendGameResult(std::int32_t won) = 0;
    virtual void LeaveTable() = 0;
    virtual void RequestSeat(std::int32_t seat) = 0;
    virtual void RequestBot(std::int32_t level) = 0;
    virtual void RequestAvatar() = 0;
    virtual void SendMyAvatar(std::int32_t seat) = 0;
    virtual void SetOnline(bool online) = 0;
    // Asks a seat (or a watcher's id) for the full table state; nothing by default.
    virtual void RequestTableState(std::int32_t seat) {}

    virtual bool HoldsPackages() const = 0;
    virtual void HoldPackages() = 0;
    // Posts one network-package message per held package, in arrival order.
    virtual void ReleasePackages() = 0;
};
