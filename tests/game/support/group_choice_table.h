// An open 8-ball table on which the next shot pockets a solid and a stripe, so that the shooter's
// player chooses the groups: as the shooter's device tells it in a table state, and the shot.
#pragma once

#include "engine/game_packet.h"

// The table in play with the groups open, from the device whose player has the turn (or, with
// senderHasTurn false, the other player). The cue ball lies on the diagonal to the top left
// pocket with stripe 1 in front of that pocket; solid 3 lies in the bottom right pocket's reach,
// so that it drops as the shot starts. Stripe 2, solid 4 and the 8 stay; the rest lie on the rail.
GamePacket TableBeforeTwoGroupsDrop(bool senderHasTurn);
// The shot along that diagonal that drops stripe 1 in the top left pocket.
GamePacket ShotDroppingBothGroups();
// The cue ball's direction and speed in that shot, for a player at this device.
inline constexpr float kBothGroupsShotAngle = -2.3561945f;  // Up and to the left.
