// The aim hint of the local turn: the stick turned toward the best shot the computer would see,
// a bank when no ball has a clear path.
#pragma once

#include "engine/shot_geometry.h"

#include <optional>

class CBilliardGame;
class CCueStick;
class CEnglishCtrl;

struct AimHint {
    std::optional<TargetChoice> target;  // None: the stick is left as it is.
    bool bank = false;
    WholePoint aim;                      // The point the stick aims at.
};

// Pure: the hint for a player with this target. Of several bank points the last cushion found
// wins, as the stick is turned for each in cushion order.
AimHint PlanAimHint(const ShotTable& table, std::int32_t targetKind);

// The whole hint on the match: the stick placed, shown and turned, the 8's pocket called, the
// power bar at 55 and the spin pad's marker reset.
void ShowAimHint(CBilliardGame& game, CCueStick& stick, CEnglishCtrl& spinPad);
