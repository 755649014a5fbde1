// A headless device for tests: installs the headless backend on the virtual clock with a clean
// platform state, and drives the program like a person would (tap, keys, focus, message boxes)
// while the test advances time and runs the queue. Used by every test folder.
#pragma once

#include "platform/base/types.h"
#include "platform/headless/headless_backend.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CHeadlessHarness {
public:
    CHeadlessHarness();
    ~CHeadlessHarness();
    CHeadlessHarness(const CHeadlessHarness&) = delete;
    CHeadlessHarness& operator=(const CHeadlessHarness&) = delete;

    CHeadlessBackend& Backend() { return *m_backend; }

    // Input, in the screen coordinates the system reports. Each posts and then runs until idle.
    void Tap(int x, int y);
    void PenDown(int x, int y);
    void PenMove(int x, int y);
    void PenUp(int x, int y);
    void PressKey(WPARAM key);
    void KeyDown(WPARAM key);
    void KeyUp(WPARAM key);
    void SetFocus(bool focused);
    // Answers for the next system message boxes, in order.
    void AnswerMessageBox(int answer) { m_backend->QueueMessageBoxAnswer(answer); }

    // Dispatches every message that is ready now (including due timers and paints), without moving
    // the clock. Answers the number dispatched; a run that never becomes idle fails.
    int RunUntilIdle();
    // Runs for `ms` of virtual time: every timer due on the way fires at its time.
    void AdvanceTime(std::uint64_t ms);
    // Runs, jumping the clock from timer to timer, until the condition holds (true) or `limitMs` of
    // virtual time passed or nothing is left that could make it hold (false, with a dump of the queue).
    bool RunUntil(const std::function<bool()>& condition, std::uint64_t limitMs = 60000);
    // Whether WM_QUIT was taken from the queue during a run (the loop of a real program would end).
    bool QuitReceived() const { return m_quitReceived; }
    int QuitCode() const { return m_quitCode; }

    std::uint64_t NowMs() const;

    // The device frame buffer as last presented.
    std::vector<std::uint16_t> FrameBuffer() const { return m_backend->FrameBuffer(); }
    std::uint16_t FramePixel(int x, int y) const;

    // What a failing run printed last (the queue dump).
    const std::string& LastFailure() const { return m_lastFailure; }

private:
    bool DispatchOne();
    void Fail(const std::string& why);

    CHeadlessBackend* m_backend = nullptr;  // Owned by the platform once installed.
    bool m_quitReceived = false;
    int m_quitCode = 0;
    std::string m_lastFailure;
};
