// A display host whose state each test sets: suspended or not, display active or not, and the
// application's orientation (0 upright, 1 and 2 the quarter turns; it starts at 1). The logical
// screen is always 320 x 240.
#pragma once

#include "framework/canvas/display_host.h"

class CFakeDisplayHost : public IKtDisplayHost {
public:
    bool IsSuspended() const override { return suspended; }
    bool IsDisplayActive() const override { return active; }
    int GetOrientation() const override { return orientation; }
    bool GetLogicalSize(int* width, int* height) const override
    {
        *width = 320;
        *height = 240;
        return true;
    }

    bool suspended = false;
    bool active = true;
    int orientation = 1;
};
