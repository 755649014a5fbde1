/*
 * Holds the one shared table of screen entries, initially all null.
 */
#include "game/app/screen_factories.h"

KtScreenFactories& ScreenFactories()
{
    static KtScreenFactories factories;
    return factories;
}
