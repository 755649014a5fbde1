// The server's bot plays with the computer opponent's planning: it answers a BOT_TURN packet (all
// ball positions, on-table bytes and both targets) with a SHOT packet for both devices to simulate.
#pragma once

#include "engine/game_packet.h"
#include "engine/shot_planner.h"

#include <optional>

// The bot's shot for the table a BOT_TURN packet describes; the bot is the packet's "other" player.
// None unless the packet is a bot turn with the cue ball on the table.
std::optional<GamePacket> AnswerBotTurn(const GamePacket& botTurn, bool nineBall, EAiLevel level);
