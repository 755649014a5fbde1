// Waits in real time, the virtual clock standing still, for a condition that another thread (a
// sound device's, say) makes true. Header-only, so any test folder can use it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Whether the condition came true before a generous bound (the suite runs loaded and under
// sanitizers; the bound only ends a test that would otherwise hang).
inline bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
