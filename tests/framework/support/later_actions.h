// One-shot actions run from an application timer, so a test can act while a modal run is going
// on. Header-only, so that every test binary that drives an application can share it.
#pragma once

#include "framework/app/app.h"
#include "framework/app/app_globals.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace later_actions_detail {

inline std::map<UINT, std::function<void()>>& Actions()
{
    static std::map<UINT, std::function<void()>> actions;
    return actions;
}

inline void RunAction(CKtApp* app, UINT id, DWORD)
{
    app->KillTimer(id);
    auto found = Actions().find(id);
    if (found == Actions().end()) return;
    std::function<void()> action = std::move(found->second);
    Actions().erase(found);
    action();
}

}  // namespace later_actions_detail

// Runs the action once, afterMs from now, on the first free timer id from firstId up (the caller
// picks a range its application's own timers leave alone).
inline void RunLaterFrom(UINT firstId, std::uint64_t afterMs, std::function<void()> action)
{
    auto& actions = later_actions_detail::Actions();
    UINT id = firstId;
    while (actions.contains(id))
        ++id;
    actions[id] = std::move(action);
    GetApp()->SetTimer(id, static_cast<UINT>(afterMs), &later_actions_detail::RunAction);
}

// Drops every action not yet run (a test calls it as it ends).
inline void ForgetLaterActions() { later_actions_detail::Actions().clear(); }
