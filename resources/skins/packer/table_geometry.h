// Where the physics has the table: cushion outline, pockets, spots and the ball-return rail, in
// pixels of the 320 x 240 screen, taken from the engine's own constants so that what the player
// sees is exactly what the balls bounce off and drop into.
#pragma once

#include "engine/physics/physics_constants.h"
#include "engine/shot_geometry.h"
#include "engine/table_outline.h"

namespace skinpack::table {

struct SPoint {
    int x;
    int y;
};

constexpr int kPocketRadius = 10;  // every pocket the match lays out has this radius
constexpr int kBallRadius = static_cast<int>(::kBallRadius);
constexpr SPoint kHeadSpot = {static_cast<int>(kHeadSpotX), static_cast<int>(kHeadSpotY)};
constexpr SPoint kFootSpot = {229, 82};  // the apex ball of both racks

// Pocketed balls roll in at the rail's start and stop 6 px short of its end, one slot apart.
constexpr int kRailY = static_cast<int>(kRailStartY);
constexpr int kRailStartX = static_cast<int>(::kRailStartX);
constexpr int kRailFirstStopX = kRailEmptyEnd - kBallRadius;

// Controls below the table that the table picture carries the wells for.
constexpr SPoint kSpinPad = {73, 211};  // 25 x 25
constexpr int kSpinPadSize = 25;
constexpr SPoint kPowerBar = {117, 215};  // 89 x 13
constexpr int kPowerBarWidth = 89;
constexpr int kPowerBarHeight = 13;
constexpr SPoint kLeftAvatar = {7, 195};  // 37 x 28
constexpr SPoint kRightAvatar = {276, 195};
constexpr int kAvatarWidth = 37;
constexpr int kAvatarHeight = 28;

}  // namespace skinpack::table
