#include "setup/running_game.h"

#include "platform/base/log.h"
#include "platform/instance_channel.h"
#include "platform/message_box.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kMaxCloseTimeoutMs = 60000;
constexpr int kRequestTimeoutMs = 2000;

}  // namespace

int CloseTimeoutMs()
{
    const char* configured = std::getenv("KUVO_SETUP_CLOSE_TIMEOUT_MS");
    if (configured == nullptr || *configured == 0) return kDefaultCloseTimeoutMs;
    char* end = nullptr;
    const long value = std::strtol(configured, &end, 10);
    if (*end != 0 || value < 0) return kDefaultCloseTimeoutMs;
    return static_cast<int>(std::min<long>(value, kMaxCloseTimeoutMs));
}

ESetupAnswer CheckRunningGame(HWND parent, LPCWSTR warningText)
{
    const CInstanceChannel game(kGameWindowClass);
    // Without a usable runtime folder a running game cannot be seen: installing over it is refused.
    if (const std::string problem = game.Problem(); !problem.empty()) {
        LogLine("cannot tell whether the game runs: %s", problem.c_str());
        MessageBoxW(parent, warningText, u"Warning", MB_OKCANCEL);
        return ESetupAnswer::Cancel;
    }
    if (!game.IsHeld()) return ESetupAnswer::Continue;

    // Another process's window cannot be destroyed from here, and destroying it would skip the
    // game's own exit, which saves the settings: ask the game to close and wait for it to end.
    const int timeoutMs = CloseTimeoutMs();
    (void)game.Send(EInstanceRequest::Close, std::min(timeoutMs, kRequestTimeoutMs));
    if (game.WaitUntilReleased(timeoutMs)) return ESetupAnswer::Continue;

    MessageBoxW(parent, warningText, u"Warning", MB_OKCANCEL);
    return ESetupAnswer::Cancel;
}
