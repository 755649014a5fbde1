// The turn a player's device hands the bot: a BOT_TURN packet with the cue ball at (cueX, 90), ball
// 3 at (30, 29) and the others off the table on the rail.
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> BotTurnBytes(float cueX);
