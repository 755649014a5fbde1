// What bare devices at a table of the loopback server hear from the seats, and the game packets
// they send: the packets a device received with their senders, the request for the table's state,
// and the balls, a shot and a group choice as a seat's device sends them.
#pragma once

#include "engine/game_packet.h"
#include "tests/transport/support/client_harness.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The game packets a bare device received, oldest first, each with its sender as the server names
// it (a seat, or a watcher's id below 0). The first ballCount ball records are checked: a 9-ball
// table's packets carry ten balls.
std::vector<std::pair<std::string, GamePacket>> PacketsWithSendersOf(const CPackageLog& log,
                                                                     int ballCount = kGamePacketBalls);
// The same packets without their senders.
std::vector<GamePacket> PacketsOf(const CPackageLog& log, int ballCount = kGamePacketBalls);

// Whom the request for the table's state came from, as the seat's device received it: the
// watcher's id, or 0 before it came.
int StateAskedBy(const CPackageLog& log);

// Puts every ball record of the packet where the game's table has that ball now, on the table or
// on the rail: a bare device's packet about the table as both ends hold it.
void CopyBallsOfTheGame(GamePacket& packet);
// A shot from the cue ball's place with its velocity, sent with the sender's turn time.
GamePacket Shot(float x, float y, float vx, float vy, std::int32_t senderTurnTimeSec);
// The group (solids or stripes) the sender's player chose.
GamePacket GroupChoice(std::int32_t group);
// A new game of the type (8 or 9) as the device that racked it tells it after a game: every ball
// at its place, nothing decided, and the turn with the sender when its player breaks.
GamePacket NewRack(int game, bool senderBreaks);
