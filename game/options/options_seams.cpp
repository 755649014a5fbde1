/*
 * Hands out one shared table, built empty at the first call.
 */
#include "game/options/options_seams.h"

KtOptionsSeams& OptionsSeams()
{
    static KtOptionsSeams seams;
    return seams;
}
