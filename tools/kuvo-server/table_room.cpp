/*
 * Turns the requests of logged-in devices into changes to two maps, tables by number and places by
 * session, and into messages sent through the output callbacks. In a seat, a positive session is a
 * person, 0 an empty seat and kBotSession the bot. Both maps must tell the same story: sitting
 * down writes the table and the place, Leave undoes both, and a device that moves to another table
 * goes through Leave first. Leave can erase the table, so a pointer to the table left must be
 * looked up again. Relay carries messages between a table's members and feeds the bot, whose shot
 * goes out to the whole table.
 */
#include "tools/kuvo-server/table_room.h"

#include "engine/bot_shot.h"
#include "engine/game_packet.h"
#include "transport/protocol/base64.h"
#include "transport/protocol/message_codes.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

// Replies stay well below the largest frame a device reads (2,500 bytes).
constexpr std::size_t kListFrameBudget = 2000;
// Counts bytes, not characters, and limits only what is sent: the seats keep the full name.
constexpr std::size_t kMaxNameBytes = 79;

// Callers dereference the result inside the sending call, so the message is gone once that call
// returns: an output callback that needs it later has to copy it.
std::unique_ptr<NetMessage> MakeMessage(std::int32_t type, std::initializer_list<std::string> chunks)
{
    auto message = std::make_unique<NetMessage>(type, 2);
    for (const std::string& chunk : chunks)
        message->GetChunks().AddText(chunk.c_str());
    return message;
}

long Decimal(const std::string& text)
{
    return ReadDecimal(text.c_str(), text.size());
}

// Empty pieces are kept, so the result has at least one element and callers may read fields[0]
// unchecked. "8,30" gives "8" and "30", "8," gives "8" and an empty piece, and an empty text gives
// one empty piece.
std::vector<std::string> Split(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(delimiter, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

// A name as the lists carry it: commas would shift the seat pairs, so they become underscores.
std::string ListName(const std::string& name)
{
    std::string clean = name.substr(0, kMaxNameBytes);
    std::replace(clean.begin(), clean.end(), ',', '_');
    return clean;
}

// CreateTable lets no other number into a table, so FeedBot need only ask whether the game is 9.
bool ValidGame(long game)
{
    return game == 8 || game == 9;
}

// The -1 that CreateTable puts in for a missing timer fails here as well.
bool ValidTimer(long timer)
{
    return timer == 0 || timer == 30 || timer == 60;
}

}  // namespace

// JoinTable rebuilds this text to check what a device sent, and cuts the number out at the comma,
// so the format can't change here alone.
std::string CTableRoom::TableText(int number)
{
    return "table," + std::to_string(number);
}

// The result tells only whether the type belongs to the room: a refused request has been answered
// and still returns true. Seat messages and seat data return false here, as they go through Relay.
bool CTableRoom::HandleRequest(int session, const std::string& name, int onlineCount, const NetMessage& request)
{
    switch (request.GetType()) {
    case MSG_TABLE_LIST:
        ListTables(session, onlineCount, request.ChunkText(0));
        return true;
    case MSG_CREATE_TABLE:
        CreateTable(session, name, request.ChunkText(0));
        return true;
    case MSG_JOIN_TABLE:
        JoinTable(session, name, request.ChunkText(0), request.ChunkText(1));
        return true;
    case MSG_PLAY_NOW:
        PlayNow(session, name);
        return true;
    case MSG_TABLE_COMMAND:
        TableCommand(session, name, request);
        return true;
    default:
        return false;
    }
}

// The reply has three chunks for each listed table (its text, its settings and its taken seats)
// and one last chunk with the online count. Table 5 with one player might read "table,5", "8,30",
// "1,Guest7". With no match the count goes out alone.
void CTableRoom::ListTables(int session, int onlineCount, const std::string& query)
{
    // The query is "game,timers": an empty part matches everything; timers are joined by "|".
    const std::size_t comma = query.find(',');
    // Without a comma the position is npos, and substr then takes the whole query as the game
    // part. "9,30|60" gives game 9 and the timers 30 and 60.
    const std::string gamePart = query.substr(0, comma);
    const std::string timerPart = comma == std::string::npos ? std::string() : query.substr(comma + 1);
    std::set<long> timers;
    // Splitting an empty text would still give one piece and put a number in the set, and the
    // filter would then apply. The set has to stay empty to match every timer.
    if (!timerPart.empty())
        for (const std::string& piece : Split(timerPart, '|'))
            timers.insert(Decimal(piece));

    NetMessage reply(MSG_TABLE_LIST, 2);
    std::size_t budget = 0;
    for (const auto& [number, table] : m_tables) {
        if (!gamePart.empty() && Decimal(gamePart) != table.game) continue;
        if (!timers.empty() && timers.count(table.timer) == 0) continue;
        const std::string seats = SeatPairs(table);
        const std::string text = TableText(number);
        const std::string settings = std::to_string(table.game) + "," + std::to_string(table.timer);
        // A table is charged for its three texts plus 24: "table,5", "8,30" and "1,Guest7" cost 7
        // + 4 + 8 + 24 = 43.
        budget += text.size() + settings.size() + seats.size() + 24;
        // The check comes before the chunks are added, so a table is listed whole or not at all.
        // The map runs by number, so the newest tables are the ones left out, and the reply
        // doesn't show that it was cut.
        if (budget > kListFrameBudget) break;
        reply.GetChunks().AddText(text.c_str());
        reply.GetChunks().AddText(settings.c_str());
        reply.GetChunks().AddText(seats.c_str());
    }
    reply.GetChunks().AddText(std::to_string(onlineCount).c_str());
    m_output.answer(session, reply);
}

void CTableRoom::CreateTable(int session, const std::string& name, const std::string& settings)
{
    const std::vector<std::string> fields = Split(settings, ',');
    const long game = Decimal(fields[0]);
    // A missing timer becomes -1, which is refused below; fields after the second are ignored.
    const long timer = fields.size() > 1 ? Decimal(fields[1]) : -1;
    if (!ValidGame(game) || !ValidTimer(timer)) {
        m_output.answer(session, *MakeMessage(MSG_CREATE_TABLE, {CodeText(kCreateRefused), ""}));
        return;
    }
    // Only after the settings are accepted, so a refused request leaves the device where it was.
    Leave(session);
    // Numbers are not reused when a table closes, so an old list can't lead a device to a newer
    // table.
    const int number = m_nextTable++;
    Table& table = m_tables[number];
    table.number = number;
    table.game = static_cast<int>(game);
    table.timer = static_cast<int>(timer);
    table.seats[0] = {session, name};
    // The creator takes seat 1. No notice follows, as nobody else can be at the table yet.
    m_places[session] = {number, 1};
    m_output.answer(session, *MakeMessage(MSG_CREATE_TABLE, {CodeText(kCreateCreated), TableText(number)}));
}

void CTableRoom::JoinTable(int session, const std::string& name, const std::string& tableText, const std::string& seatText)
{
    const std::vector<std::string> fields = Split(tableText, ',');
    Table* table = fields.size() > 1 ? FindTable(static_cast<int>(Decimal(fields[1]))) : nullptr;
    // Comparing the whole text also refuses one where only the number is right, such as "desk,7"
    // or "table,7,1".
    if (table == nullptr || TableText(table->number) != tableText) {
        m_output.answer(session, *MakeMessage(MSG_JOIN_TABLE, {CodeText(kJoinNoTable)}));
        return;
    }
    const long seat = Decimal(seatText);
    // -1 asks to watch. The range must be settled before the seat is used as an index below.
    if (seat != 1 && seat != 2 && seat != -1) {
        m_output.answer(session, *MakeMessage(MSG_JOIN_TABLE, {CodeText(kJoinNoTable)}));
        return;
    }
    // A seat someone else took since the device's list was made: the device is told, and may ask
    // to watch instead.
    if (seat > 0 && table->seats[seat - 1].session != 0 && table->seats[seat - 1].session != session) {
        // Nothing has changed yet, so the device keeps the place it had.
        m_output.answer(session, *MakeMessage(MSG_JOIN_TABLE, {CodeText(kJoinSeatTaken)}));
        return;
    }
    // Copied before Leave, which may erase the table and leave the pointer dangling. A lone player
    // at table 4 without watchers who asks for its other seat closes table 4 by leaving, and is
    // told there is no such table.
    const int number = table->number;
    Leave(session);
    table = FindTable(number);  // Leaving may have closed the table the device sat at.
    if (table == nullptr) {
        m_output.answer(session, *MakeMessage(MSG_JOIN_TABLE, {CodeText(kJoinNoTable)}));
        return;
    }
    Seat(session, name, *table, static_cast<int>(seat), true);
}

void CTableRoom::PlayNow(int session, const std::string& name)
{
    // A free seat beside a waiting player first; with none, the player watches the first game on.
    const std::optional<Place> place = PlaceOf(session);
    std::optional<int> watched;
    for (auto& [number, table] : m_tables) {
        // Skipping its own table keeps a waiting player from being matched with itself. It also
        // means that Leave below can't erase the table this loop holds a reference to.
        if (place && place->table == number) continue;
        const SeatView* seats = table.seats;
        // Together the two tests leave only a person beside an empty seat. A person facing the bot
        // passes the first but fails the second, and an empty table fails the first.
        const bool oneHuman = (seats[0].session > 0) != (seats[1].session > 0);
        const bool oneFree = (seats[0].session == 0) != (seats[1].session == 0);
        // Only remembered, since a later table may still have a free seat; the lowest numbered
        // game is kept.
        if (!watched && IsFullWithout(table, session)) watched = number;
        if (!oneHuman || !oneFree) continue;
        const int seat = seats[0].session == 0 ? 1 : 2;
        // This may erase the device's own table from the map being walked. That does no harm:
        // other elements of a std::map stay valid, and the loop returns without stepping on.
        Leave(session);
        Seat(session, name, table, seat, true);
        return;
    }
    Table* table = nullptr;
    if (watched) {
        Leave(session);
        table = FindTable(*watched);  // Leaving closes only the device's own table.
    }
    // With no game to watch either, Leave has not been called, and the device keeps its present
    // place.
    if (table == nullptr) {
        m_output.answer(session, *MakeMessage(MSG_JOIN_TABLE, {CodeText(kJoinNoTable)}));
        return;
    }
    Seat(session, name, *table, -1, true);
}

void CTableRoom::TableCommand(int session, const std::string& name, const NetMessage& request)
{
    const long command = request.ChunkNumber(0);
    const std::optional<Place> place = PlaceOf(session);
    Table* table = place ? FindTable(place->table) : nullptr;
    switch (command) {
    case kTableLeave:
        // Does nothing for a device at no table, which still gets an accepted status.
        Leave(session);
        AnswerStatus(session, true);
        return;
    case kTableSeat: {  // A watcher sits down.
        const long seat = request.ChunkNumber(1);
        // The order of the tests matters: a null table covers the case of no place, before place
        // is read, and the seat is checked before it is used as an index. A seat of 0 or more
        // means the device is already a player.
        if (table == nullptr || place->seat >= 0 || (seat != 1 && seat != 2) || table->seats[seat - 1].session != 0) {
            AnswerStatus(session, false);
            return;
        }
        // The others know this device by its watcher id so far, so the notice carries that id
        // beside the new seat.
        const int watcherId = place->seat;
        // Left in the list, the device would be both player and watcher, and NotifyTable would
        // send it everything twice.
        std::erase_if(table->watchers, [session](const Watcher& watcher) { return watcher.session == session; });
        table->seats[seat - 1] = {session, name};
        m_places[session] = {table->number, static_cast<int>(seat)};
        AnswerStatus(session, true);
        NotifyTable(*table, session,
            *MakeMessage(MSG_TABLE_COMMAND,
                         {CodeText(kTableSeat), std::to_string(seat), std::to_string(watcherId), ListName(name)}));
        return;
    }
    case kTableBot: {  // The server's bot takes the free seat.
        // Only a seated player can call the bot, and the bot takes the seat opposite.
        if (table == nullptr || place->seat < 0) {
            AnswerStatus(session, false);
            return;
        }
        const int free = place->seat == 1 ? 2 : 1;
        if (table->seats[free - 1].session != 0) {
            AnswerStatus(session, false);
            return;
        }
        const std::string botName = "BOT_" + std::to_string(m_nextBot++);
        table->seats[free - 1] = {kBotSession, botName};
        table->botLevel = request.ChunkNumber(1) >= 2 ? EAiLevel::Advanced : EAiLevel::Beginner;
        // A table can outlive its bot when watchers stay on. Neither the ready state nor a
        // half-collected turn from that earlier game may reach the new bot.
        table->botGameOn = false;
        table->botPieces.Clear();
        AnswerStatus(session, true);
        // No session is 0, so nobody is left out: the player who asked learns the bot's name from
        // this notice too.
        NotifyTable(*table, 0, *MakeMessage(MSG_JOIN_TABLE, {CodeText(kJoinSomeoneJoined), std::to_string(free), botName}));
        return;
    }
    default:  // Game results and anything newer are acknowledged.
        AnswerStatus(session, true);
        return;
    }
}

// Neither leaves the old place nor checks that the seat is free: callers must have done both. The
// device gets its own answer before the others hear of it.
void CTableRoom::Seat(int session, const std::string& name, Table& table, int seat, bool answer)
{
    int place = seat;
    if (seat > 0) {
        table.seats[seat - 1] = {session, name};
    } else {
        // The negated session is unique among the watchers and can't be mistaken for a seat or for
        // target 0: session 12 watches as -12.
        place = -session;
        table.watchers.push_back({place, session, name});
    }
    m_places[session] = {table.number, place};
    if (answer) SendJoined(session, table, place);
    NotifyTable(table, session,
                *MakeMessage(MSG_JOIN_TABLE, {CodeText(kJoinSomeoneJoined), std::to_string(place), ListName(name)}));
}

void CTableRoom::SendJoined(int session, Table& table, int seat)
{
    // A player learns who sits opposite, and the ids of the watchers. A watcher is told no
    // opponent, so that it asks the first id for the table's state: the seats come first, a
    // person's before the bot's (the bot keeps no table state), then the other watchers. Its own
    // seat is -1; its id only the others learn.
    const bool watcher = seat < 0;
    const std::string opponent = watcher ? std::string() : OpponentPair(table, seat);
    std::vector<int> ids;
    // With the bot at seat 1, a person at seat 2 and another watcher -12, a new watcher gets
    // "2,1,-12". A player's list holds only the watchers.
    if (watcher) {
        for (const bool person : {true, false})
            for (int taken = 1; taken <= 2; ++taken) {
                const int occupant = table.seats[taken - 1].session;
                if (occupant != 0 && (occupant > 0) == person) ids.push_back(taken);
            }
    }
    for (const Watcher& other : table.watchers)
        if (other.session != session) ids.push_back(other.id);
    std::string idText;
    for (const int id : ids) {
        if (!idText.empty()) idText += ',';
        idText += std::to_string(id);
    }
    m_output.answer(session, *MakeMessage(MSG_JOIN_TABLE, {CodeText(kJoinJoined), opponent, idText,
                                                          std::to_string(watcher ? -1 : seat), "0",
                                                          std::to_string(table.game) + "," + std::to_string(table.timer)}));
    // A player already has the opponent's name from the answer.
    if (!watcher) return;
    // The watcher hears who sits where as every device hears of a player who sits down.
    for (int taken = 1; taken <= 2; ++taken) {
        const SeatView& view = table.seats[taken - 1];
        if (view.session != 0)
            m_output.notify(session, *MakeMessage(MSG_JOIN_TABLE, {CodeText(kJoinSomeoneJoined), std::to_string(taken),
                                                                   ListName(view.name)}));
    }
}

void CTableRoom::AnswerStatus(int session, bool accepted)
{
    m_output.answer(session, *MakeMessage(MSG_STATUS, {CodeText(accepted ? kStatusAccepted : kStatusRefused)}));
}

void CTableRoom::Leave(int session)
{
    const std::optional<Place> place = PlaceOf(session);
    // Callers may therefore call this without asking whether the device is at a table.
    if (!place) return;
    m_places.erase(session);
    Table* table = FindTable(place->table);
    if (table == nullptr) return;
    if (place->seat > 0)
        table->seats[place->seat - 1] = {};
    else
        std::erase_if(table->watchers, [session](const Watcher& watcher) { return watcher.session == session; });
    // The place is a copy, so it can still be named after its entry was erased: a seat number, or
    // the id of a watcher.
    NotifyTable(*table, session, *MakeMessage(MSG_TABLE_COMMAND, {CodeText(kTableLeave), std::to_string(place->seat)}));
    // Watchers don't count here, so a bot doesn't stay on for them alone.
    if (HasPeople(*table)) return;
    // Nobody is left to play with the bot: it gets up too.
    for (int seat = 1; seat <= 2; ++seat)
        if (table->seats[seat - 1].session == kBotSession) {
            table->seats[seat - 1] = {};
            NotifyTable(*table, 0, *MakeMessage(MSG_TABLE_COMMAND, {CodeText(kTableLeave), std::to_string(seat)}));
        }
    // With watchers the table stays, both seats free, and one of them can sit down. Without them
    // it goes, and pointers to it are invalid from here on.
    if (table->watchers.empty()) m_tables.erase(place->table);
}

void CTableRoom::Forget(int session)
{
    // A second call for the same device finds no place and does nothing.
    Leave(session);
}

// The target is read before the first chunk is overwritten, as both use the same chunk; the one
// changed message then serves all receivers. True means the target was acceptable, not that
// somebody got the message.
bool CTableRoom::Relay(int session, NetMessage& message)
{
    const std::optional<Place> place = PlaceOf(session);
    if (!place) return false;
    Table* table = FindTable(place->table);
    if (table == nullptr) return false;
    // A watcher id that has just left the table is no fault of the sender: it reaches nobody.
    const long target = message.ChunkNumber(0);
    // Refused before the message is touched. An unknown negative target goes on and simply matches
    // no watcher.
    if (target > 2) return false;

    // Only the first chunk changes on the way: the rest is relayed without a copy of its own.
    const std::string senderPlace = std::to_string(place->seat);
    // The size passed when replacing counts the closing zero: "-12" takes 4 bytes.
    if (message.ChunkCount() == 0)
        message.GetChunks().AddText(senderPlace.c_str());
    else
        message.GetChunks().SetAt(0, senderPlace.c_str(), static_cast<std::uint32_t>(senderPlace.size() + 1));
    // A device hands the bot its turn at seat 2, where it shows its opponent: a player at seat 2
    // next to the bot at seat 1 addresses its own seat.
    const bool playerTwoAddressesItself = place->seat == 2 && target == 2;
    for (int seat = 1; seat <= 2; ++seat) {
        const int occupant = table->seats[seat - 1].session;
        // With the player at seat 2, the bot at seat 1 and target 2, seat 1 is reached through the
        // last condition, while seat 2 is skipped below as the sender's own.
        const bool addressed = target == 0 || target == seat || (occupant == kBotSession && playerTwoAddressesItself);
        if (occupant == 0 || occupant == session || !addressed) continue;
        if (occupant == kBotSession) {
            // The bot takes orders only from the player it plays against, never from a watcher.
            if (place->seat <= 0) continue;
            if (message.GetType() == MSG_SEAT_DATA) FeedBot(*table, message);
            if (message.GetType() == MSG_TO_SEAT) AnswerBotReady(session, *table, seat, message);
            continue;
        }
        RelayTo(session, occupant, message, place->seat > 0);
    }
    for (const Watcher& watcher : table->watchers)
        if (watcher.session != session && (target == 0 || target == watcher.id))
            RelayTo(session, watcher.session, message, place->seat > 0);
    return true;
}

void CTableRoom::RelayTo(int sender, int receiver, const NetMessage& message, bool fromPlayer)
{
    // An empty std::function throws when called, hence the test. Through notify, the receiver's
    // side no longer learns the sender's session or whether it is seated.
    if (m_output.relay)
        m_output.relay(sender, receiver, message, fromPlayer);
    else
        m_output.notify(receiver, message);
}

void CTableRoom::AnswerBotReady(int session, Table& table, int botSeat, const NetMessage& message)
{
    // A player who sits down with the bot (or plays on with it) sends the bot seat the ready number 1
    // and waits for the other seat's number before the table starts the game: the bot always agrees.
    // A 0 ends the games with the bot until the next 1.
    const std::string gameText = CodeText(kSeatGameText);
    // Relay has already put the sender's place in chunk 0, so the text is looked for in chunk 1
    // and its number in chunk 2. The bot ignores other texts.
    if (message.ChunkCount() < 3 || message.ChunkText(1) != gameText) return;
    const std::string number = message.ChunkText(2);
    if (number == CodeText(kReadyNotPlaying)) table.botGameOn = false;
    // A number that is neither of the two leaves botGameOn as it was.
    if (number != CodeText(kReadyPlayOn)) return;
    table.botGameOn = true;
    // The bot's seat comes first, where a relayed message has its sender's place, so this reads
    // like one from a person at that seat.
    m_output.notify(session, *MakeMessage(MSG_TO_SEAT, {std::to_string(botSeat), gameText, CodeText(kReadyPlayOn)}));
}

// Gathers the pieces of the player's turn, decodes and reads them once complete, and sends the
// bot's shot back in pieces of the same form. A step that yields nothing ends the attempt without
// a message.
void CTableRoom::FeedBot(Table& table, const NetMessage& piece)
{
    // Before the game starts and after its player stopped it is nobody's turn to hand over.
    if (!table.botGameOn || piece.ChunkCount() < 3) return;
    const CPieceStore::Outcome outcome =
        table.botPieces.Add(MSG_SEAT_DATA, "opponent", piece.ChunkText(1), piece.ChunkText(2));
    // Most often this only means that more pieces are to come: they wait in the table's store
    // until a later call completes them.
    if (outcome.result != CPieceStore::EResult::Complete) return;
    const std::vector<std::uint8_t> payload = CBase64::DecodeText(outcome.joined);
    const bool nineBall = table.game == 9;
    GamePacket turn;
    if (ReadGamePacket(payload, turn, nineBall ? 10 : kGamePacketBalls) != EGamePacketError::None) return;
    const std::optional<GamePacket> shot = AnswerBotTurn(turn, nineBall, table.botLevel);
    if (!shot) return;
    // Relay calls this only after finding the bot in a seat, so the search does find one.
    int botSeat = 0;
    for (int seat = 1; seat <= 2; ++seat)
        if (table.seats[seat - 1].session == kBotSession) botSeat = seat;
    const std::vector<std::uint8_t> bytes = GamePacketBytes(*shot);
    const std::vector<std::string> texts = SplitIntoPieces(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Parts are numbered from 1: a shot in three pieces goes out as "1/3", "2/3" and "3/3", to the
    // player and the watchers alike.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string part = std::to_string(i + 1) + "/" + std::to_string(texts.size());
        NotifyTable(table, 0, *MakeMessage(MSG_SEAT_DATA, {std::to_string(botSeat), part, texts[i]}));
    }
}

// Passing 0 leaves nobody out. The test for a positive session skips empty seats and the bot,
// which has no connection to send to.
void CTableRoom::NotifyTable(Table& table, int exceptSession, const NetMessage& message)
{
    for (const SeatView& seat : table.seats)
        if (seat.session > 0 && seat.session != exceptSession) m_output.notify(seat.session, message);
    for (const Watcher& watcher : table.watchers)
        if (watcher.session != exceptSession) m_output.notify(watcher.session, message);
}

// The pointer survives adding or erasing other tables, as a std::map doesn't move its elements; it
// ends when Leave erases this one.
CTableRoom::Table* CTableRoom::FindTable(int number)
{
    const auto found = m_tables.find(number);
    return found == m_tables.end() ? nullptr : &found->second;
}

// Returns a copy, which Leave needs: it goes on using the place after erasing the entry.
std::optional<CTableRoom::Place> CTableRoom::PlaceOf(int session) const
{
    const auto found = m_places.find(session);
    if (found == m_places.end()) return std::nullopt;
    return found->second;
}

// The bot counts as taken, so a game against it can be watched too.
bool CTableRoom::IsFullWithout(const Table& table, int session)
{
    for (const SeatView& seat : table.seats)
        if (seat.session == 0 || seat.session == session) return false;
    return true;
}

// Gives "1,Guest7,2,BOT_3" for a full table, "2,BOT_3" with only seat 2 taken, and an empty text
// when both are free.
std::string CTableRoom::SeatPairs(const Table& table)
{
    std::string pairs;
    for (int seat = 1; seat <= 2; ++seat) {
        const SeatView& view = table.seats[seat - 1];
        if (view.session == 0) continue;
        if (!pairs.empty()) pairs += ',';
        pairs += std::to_string(seat) + "," + ListName(view.name);
    }
    return pairs;
}

std::string CTableRoom::OpponentPair(const Table& table, int seat)
{
    // Any seat but 1 is treated as 2, so a watcher id must not be passed in; SendJoined tests for
    // that first.
    const int other = seat == 1 ? 2 : 1;
    const SeatView& view = table.seats[other - 1];
    return view.session == 0 ? std::string() : std::to_string(other) + "," + ListName(view.name);
}

bool CTableRoom::HasPeople(const Table& table)
{
    // The bot's session is negative and an empty seat's is 0, so only persons pass.
    return table.seats[0].session > 0 || table.seats[1].session > 0;
}

// The views are copies in order of table number, and later changes to the room don't show in them.
std::vector<CTableRoom::TableView> CTableRoom::Tables() const
{
    std::vector<TableView> views;
    for (const auto& [number, table] : m_tables) {
        TableView view;
        view.number = number;
        view.game = table.game;
        view.timer = table.timer;
        view.seats[0] = table.seats[0];
        view.seats[1] = table.seats[1];
        for (const Watcher& watcher : table.watchers)
            view.watcherIds.push_back(watcher.id);
        views.push_back(view);
    }
    return views;
}
