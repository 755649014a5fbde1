// The device's computer opponent. Its shots are planned by the shot geometry.
#pragma once

#include "engine/players/player.h"

class CComputerPlayer : public CPlayer {
public:
    CComputerPlayer() { SetName(u"Computer"); }
};
