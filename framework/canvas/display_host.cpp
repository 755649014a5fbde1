/*
 * Answers the display canvas's questions through an installed host if there is one, otherwise
 * through an adapter that forwards them to the running application.
 */
#include "framework/canvas/display_host.h"

#include "framework/app/app.h"

#include <utility>

namespace {

// The running application answers for the display canvas unless a host is installed.
class CAppDisplayHost : public IKtDisplayHost {
public:
    bool IsSuspended() const override { return GetApp()->IsSuspended(); }
    bool IsDisplayActive() const override { return GetApp()->IsDisplayActive(); }
    int GetOrientation() const override { return GetApp()->GetOrientation(); }
    bool GetLogicalSize(int* width, int* height) const override
    {
        const KtCreateParams& params = GetApp()->GetParams();
        // Both sizes must be positive; on failure the outputs stay unwritten.
        if (params.width <= 0 || params.height <= 0)
            return false;
        *width = params.width;
        *height = params.height;
        return true;
    }
};

IKtDisplayHost* s_host = nullptr;  // User-interface thread only.

}  // namespace

IKtDisplayHost* KtSetDisplayHost(IKtDisplayHost* host)
{
    // Returning the old pointer lets a caller install a host briefly and then put the previous one
    // back.
    return std::exchange(s_host, host);
}

IKtDisplayHost* KtDisplayHost()
{
    static CAppDisplayHost s_appHost;
    if (s_host != nullptr)
        return s_host;
    return GetApp() != nullptr ? &s_appHost : nullptr;
}
