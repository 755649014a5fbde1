// The codes that travel inside messages, as decimal texts: the sub-command a request starts with and
// the code a reply or an announcement starts with, by message type. The game, the transport client
// and the loopback server all read and write them through these names. The codes of a server error
// are the error record's (NetError).
#pragma once

#include <string>

// Table commands (MSG_TABLE_COMMAND), chunk 0: what the game asks, and what the server tells.
inline constexpr int kTableLeave = 1;       // Leave the table; told: a player or watcher left.
inline constexpr int kTableSeat = 2;        // Sit down on a seat; told: a watcher took a seat.
inline constexpr int kTableBot = 3;         // The server's bot takes the free seat.
inline constexpr int kTableGameResult = 4;  // A finished game's result.
// Join replies and events (MSG_JOIN_TABLE), chunk 0.
inline constexpr int kJoinSeatTaken = 0;
inline constexpr int kJoinJoined = 1;
inline constexpr int kJoinNoTable = 2;
inline constexpr int kJoinSomeoneJoined = 3;  // An announcement: it answers no request.
// The result a create-table reply (MSG_CREATE_TABLE) starts with.
inline constexpr int kCreateRefused = 0;
inline constexpr int kCreateCreated = 1;
// The one chunk of a play-now request (MSG_PLAY_NOW).
inline constexpr int kPlayNowRequest = 1;
// The status of the request in flight (MSG_STATUS), chunk 0: refused, or anything else accepted.
inline constexpr int kStatusRefused = 0;
inline constexpr int kStatusAccepted = 1;
// Messages to a seat (MSG_TO_SEAT), chunk 1 (chunk 0 is the seat).
inline constexpr int kSeatGameText = 0;
inline constexpr int kSeatChat = 1;
inline constexpr int kSeatAvatarIndex = 2;
inline constexpr int kSeatAvatarRequest = 18;
inline constexpr int kSeatStateRequest = 19;
// The number a game text carries after a game: whether its sender plays on.
inline constexpr int kReadyNotPlaying = 0;
inline constexpr int kReadyPlayOn = 1;
// Picture messages (MSG_PICTURE), chunk 0: what the game asks, and what the server tells.
inline constexpr int kPictureListRequest = 1;  // The names between two bounds.
inline constexpr int kPictureList = 2;         // Told: the list of names.
inline constexpr int kPictureRequest = 3;      // One picture, by name.
inline constexpr int kPictureReply = 4;        // Told: one picture in pieces; alone, the end of the wait.
// Update messages (MSG_UPDATE): the sub-command of a chunk request, and the status an answer starts
// with.
inline constexpr int kUpdateChunkRequest = 1;
inline constexpr int kUpdateFailed = 0;
inline constexpr int kUpdateChunkData = 2;  // The chunk's bytes follow in base64.
// What every login of the game carries after the name, the password and the serial number: fixed
// values the server expects.
inline constexpr unsigned kLoginNumber = 8;
inline constexpr char kLoginText[] = "1";
inline constexpr char kLoginPlatform[] = "PPC";

// A code as the chunk text that carries it.
inline std::string CodeText(int code) { return std::to_string(code); }
