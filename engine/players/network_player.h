// The remote opponent of an online table.
#pragma once

#include "engine/players/player.h"

class CNetworkPlayer : public CPlayer {
public:
    CNetworkPlayer() { SetName(u"NetworkPlayer"); }
};
