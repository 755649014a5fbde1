// Three devices at one table of the loopback server: the game in one place (seat 1, seat 2 or
// watching) and bare clients in the other two, each place taken in the order seat 1, seat 2,
// watcher. The bare devices log in with their own registered names. The watcher comes in one of
// the ways the server seats a watcher.
#pragma once

#include "tests/online/support/online_game.h"

#include <memory>
#include <optional>
#include <string>

class CGameBoardScreen;
class CJoinScreen;
struct GamePacket;

enum class ETablePlace { Seat1, Seat2, Watcher };
// How the watcher comes: asks to watch the table; presses Play Now while no seat is free anywhere;
// or asks to watch from a list made before seat 2 was taken.
enum class EWatchWay { AskToWatch, PlayNow, FromAnOldList };

class CTableOfThree {
public:
    struct BareDevice {
        CPackageLog log;
        std::unique_ptr<CNetClient> client;
    };

    // A free place, if any, is left empty.
    explicit CTableOfThree(ETablePlace gamePlace, std::optional<ETablePlace> freePlace = std::nullopt,
                           EWatchWay watchWay = EWatchWay::AskToWatch);
    ~CTableOfThree();

    // Takes the places; the game's table screen, or null (the failed step reported). The game's
    // table screen knows everyone who sat down or watches when it answers.
    CGameBoardScreen* Open();
    // The registered name a bare device logs in with.
    static const char* BareName(ETablePlace place);
    // The bare device in a place that is not the game's.
    BareDevice& At(ETablePlace place);
    // A bare device sends a game packet, or a chat line to the whole table.
    void SendPacket(ETablePlace from, const GamePacket& packet, int toSeat = 0);
    void SendChat(ETablePlace from, const std::string& text);
    // The server's session of the game's connection (0 before the game took its place).
    int GameSession() const;
    // Runs the game and its virtual clock until the condition holds (false after a generous real
    // time).
    bool PumpUntil(const std::function<bool()>& done);

    COnlineGame online;
    CGameBoardScreen* board = nullptr;

private:
    bool TakeBarePlace(ETablePlace place);
    bool TakeGamePlace();
    bool IsTaken(ETablePlace place) const;

    ETablePlace m_gamePlace;
    std::optional<ETablePlace> m_freePlace;
    EWatchWay m_watchWay;
    CJoinScreen* m_staleLobby = nullptr;  // The game's lobby, listed before seat 2 was taken.
    BareDevice m_devices[3];
};
