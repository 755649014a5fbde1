/*
 * Holds the fixed opening layouts and picks layout and starting target by game type. Both
 * functions treat every type but kGameNineBall as 8-ball, so the two agree.
 */
#include "engine/rack.h"

#include "engine/ball_kind.h"
#include "engine/game_params.h"

namespace {

// Columns step 12 in x and balls 12 in y, centred on 82: column 253 has 70, 82, 94.
constexpr CRackPlace kEightBallRack[16] = {
    {85, 82, kKindCue, 0},     {229, 82, kKindStripe, 7}, {241, 88, kKindStripe, 4}, {241, 76, kKindSolid, 2},
    {253, 94, kKindSolid, 7},  {253, 82, kKindEight, 1},  {253, 70, kKindStripe, 6}, {265, 64, kKindStripe, 5},
    {265, 76, kKindSolid, 3},  {265, 88, kKindSolid, 8},  {265, 100, kKindStripe, 2}, {277, 58, kKindStripe, 8},
    {277, 70, kKindSolid, 6},  {277, 82, kKindStripe, 3}, {277, 94, kKindSolid, 5},  {277, 106, kKindSolid, 4},
};

// The same grid as a 1-2-3-2-1 diamond, kKindNine in its centre.
constexpr CRackPlace kNineBallRack[10] = {
    {85, 82, kKindCue, 0}, {229, 82, 5, 2},  {241, 88, 6, 3},  {241, 76, 7, 4}, {253, 94, 8, 5},
    {277, 82, 9, 6},       {253, 70, 10, 7}, {265, 76, 11, 8}, {265, 88, 12, 1}, {253, 82, kKindNine, 2},
};

}  // namespace

std::span<const CRackPlace> RackPlaces(std::int32_t gameType)
{
    // The span views a static array, so it outlives the call.
    if (gameType == kGameNineBall) return kNineBallRack;
    return kEightBallRack;
}

std::int32_t RackTarget(std::int32_t gameType)
{
    return gameType == kGameNineBall ? kKindNineBallOne : kKindOpenTable;
}
