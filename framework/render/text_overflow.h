// A check for tests: system-font text that needs more room than the box it is drawn in (what lies
// outside is cut off). Nothing is measured while no observer is set, as in the program.
#pragma once

#include "platform/base/types.h"

#include <functional>
#include <string>

struct KtTextOverflow {
    std::u16string text;
    int boxWidth = 0;
    int boxHeight = 0;
    int textWidth = 0;  // The widest line (system fonts).
    int lines = 0;
    int linesThatFit = 0;
};

// Called on the drawing thread for each text that runs outside its box; empty stops it.
void SetTextOverflowObserver(std::function<void(const KtTextOverflow&)> observer);
// For the other text drawings (the bitmap fonts'): whether to check, and the report.
bool IsWatchingTextOverflow();
void ReportTextOverflow(const KtTextOverflow& overflow);
