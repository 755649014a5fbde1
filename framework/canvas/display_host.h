// What the display canvas asks of the application: whether drawing is suspended, whether the
// display is active, the orientation and the logical screen size. An installed host answers
// (tests and benchmarks); otherwise the running application (GetApp) does; without either nothing
// is suspended, the orientation is 0 and the logical size is the display record's.
#pragma once

class IKtDisplayHost {
public:
    virtual ~IKtDisplayHost() = default;
    virtual bool IsSuspended() const = 0;
    virtual bool IsDisplayActive() const = 0;
    virtual int GetOrientation() const = 0;  // 0 none, 1 rotated 90 degrees, 2 rotated 270 degrees.
    // The create parameters' logical width and height; false when there are none.
    virtual bool GetLogicalSize(int* width, int* height) const = 0;
};

// Returns the previous host. The host is not owned.
IKtDisplayHost* KtSetDisplayHost(IKtDisplayHost* host);
IKtDisplayHost* KtDisplayHost();
