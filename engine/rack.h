// Where a new game's balls stand before the break, with their kinds and colours, and the targets
// both players start with: every device racks the same balls at the same places.
#pragma once

#include <cstdint>
#include <span>

struct CRackPlace {
    float x;
    float y;
    std::int32_t kind;
    std::int32_t colour;
};

// The places of the balls of a new game of the type (cue ball first).
std::span<const CRackPlace> RackPlaces(std::int32_t gameType);
// The target of both players on a new rack: the open table in 8-ball, the 1 ball in 9-ball.
std::int32_t RackTarget(std::int32_t gameType);
