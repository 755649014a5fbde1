#include "framework/canvas/display_host.h"

#include <utility>

namespace {

IKtDisplayHost* s_host = nullptr;  // User-interface thread only.

}  // namespace

IKtDisplayHost* KtSetDisplayHost(IKtDisplayHost* host)
{
    return std::exchange(s_host, host);
}

IKtDisplayHost* KtDisplayHost()
{
    return s_host;
}
