/*
 * Holds the shared match, whose reset spares the random generator.
 */
#include "engine/match_state.h"

CMatchState g_match;

void CMatchState::ResetToLoadValues()
{
    CRandom keptRandom = random;
    *this = CMatchState{};
    random = keptRandom;
}
