// The game tables of the loopback server: the table list with its filters, creating, joining and
// leaving tables, Play Now, watchers, seat requests, relaying seat messages and seat data between
// the devices of a table, and the server's bot, which plays the computer opponent's shots. It knows
// nothing of sockets: the server hands it each logged-in device's requests and it answers through
// the output it was given. Everything runs on the server's loop thread.
#pragma once

#include "engine/shot_planner.h"
#include "transport/model/net_message.h"
#include "transport/protocol/piece_store.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CTableRoom {
public:
    struct Output {
        // The answer to the device's request in flight.
        std::function<void(int session, const NetMessage& message)> answer;
        // A message the device did not ask for (events, relayed messages, the bot's shots).
        std::function<void(int session, const NetMessage& message)> notify;
        // A message relayed from one device to another, and whether its sender sits at a seat;
        // notify takes its place when empty.
        std::function<void(int sender, int receiver, const NetMessage& message, bool fromPlayer)> relay;
        // None may change the room while it runs (a device that must go leaves after the request
        // is handled): the room sends while it walks a table's members, and from inside the table.
    };

    explicit CTableRoom(Output output) : m_output(std::move(output)) {}

    // Handles a request of a logged-in device; false when the type is not a table request.
    bool HandleRequest(int session, const std::string& name, int onlineCount, const NetMessage& request);
    // Relays a seat message (type 6) or a piece of seat data (type 10) of a device seated at or
    // watching a table to the table (target 0), one of its seats (1, 2) or one of its watchers (a
    // negative id), labelled with the sender's own place. False, and nothing relayed, when the
    // device is at no table or the target names no place a table has. A relayed message is turned
    // into what the others get: its first chunk becomes the sender's place.
    bool Relay(int session, NetMessage& message);
    // The device went away: it leaves its table.
    void Forget(int session);
    // The device is seated at a table or watches one.
    bool IsAtTable(int session) const { return m_places.count(session) != 0; }

    // Observation for tests.
    struct SeatView {
        int session = 0;  // 0 empty, kBotSession the bot.
        std::string name;
    };
    struct TableView {
        int number = 0;
        int game = 8;
        int timer = 30;
        SeatView seats[2];
        std::vector<int> watcherIds;
    };
    std::vector<TableView> Tables() const;

    static constexpr int kBotSession = -1;
    // The text form of a table as the table list carries it; field 1 is the number.
    static std::string TableText(int number);

private:
    struct Watcher {
        int id = 0;  // Negative.
        int session = 0;
        std::string name;
    };
    struct Table {
        int number = 0;
        int game = 8;
        int timer = 30;
        SeatView seats[2];
        std::vector<Watcher> watchers;
        EAiLevel botLevel = EAiLevel::Beginner;
        // The bot's opponent said it is ready to play (and has not said it stopped): only then can
        // its turn hand over to the bot.
        bool botGameOn = false;
        CPieceStore botPieces;  // The opponent's seat data on its way to the bot.
    };
    struct Place {
        int table = 0;
        int seat = 0;  // 1 or 2, or the watcher id.
    };

    void ListTables(int session, int onlineCount, const std::string& query);
    void CreateTable(int session, const std::string& name, const std::string& settings);
    void JoinTable(int session, const std::string& name, const std::string& tableText, const std::string& seatText);
    void PlayNow(int session, const std::string& name);
    void TableCommand(int session, const std::string& name, const NetMessage& request);
    void Seat(int session, const std::string& name, Table& table, int seat, bool answer);
    void Leave(int session);
    void AnswerStatus(int session, bool accepted);
    void SendJoined(int session, Table& table, int seat);
    void NotifyTable(Table& table, int exceptSession, const NetMessage& message);
    void RelayTo(int sender, int receiver, const NetMessage& message, bool fromPlayer);
    void FeedBot(Table& table, const NetMessage& piece);
    void AnswerBotReady(int session, Table& table, int botSeat, const NetMessage& message);
    Table* FindTable(int number);
    std::optional<Place> PlaceOf(int session) const;
    static bool HasPeople(const Table& table);
    // Both seats are taken, neither by the session: a game is on that the session can watch.
    static bool IsFullWithout(const Table& table, int session);
    // The taken seats as "seat,name" pairs joined by commas, as the table list carries them.
    static std::string SeatPairs(const Table& table);
    // The seat opposite the given one as "seat,name", or empty while it is free.
    static std::string OpponentPair(const Table& table, int seat);

    Output m_output;
    std::map<int, Table> m_tables;  // By number.
    std::map<int, Place> m_places;  // By session.
    int m_nextTable = 1;
    int m_nextBot = 1;
};
