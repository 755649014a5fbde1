/*
 * Plays the part of the user and of the passing of time for a program under test. Input is posted
 * as messages and the queue is then drained on the calling thread, so a handler has finished by
 * the time the input call returns. Time moves by finding the next due timer, setting the virtual
 * clock to it and draining the queue again. The platform state, clock and backend are shared by
 * the whole process, so two harnesses must not be alive at once.
 */
#include "platform/headless/harness.h"

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/user_state.h"

#include <cstdio>
#include <limits>
#include <memory>

namespace {

// More dispatches than this without becoming idle means the program spins (a message that posts
// itself again, a paint that invalidates itself).
constexpr int kMaxDispatchesPerRun = 1000000;

}  // namespace

CHeadlessHarness::CHeadlessHarness()
{
    ResetUserStateForTesting();
    CPlatformClock::SetMode(EClockMode::Virtual);
    auto backend = std::make_unique<CHeadlessBackend>();
    // Taken before the move, which leaves `backend` null.
    m_backend = backend.get();
    InstallBackend(std::move(backend));
}

CHeadlessHarness::~CHeadlessHarness()
{
    ResetUserStateForTesting();
    InstallBackend(std::make_unique<CHeadlessBackend>());
    CPlatformClock::SetMode(EClockMode::Real);
}

void CHeadlessHarness::Tap(int x, int y)
{
    // Both messages are posted before either is handled, so a capture taken while handling the
    // press does not redirect this release. PenDown followed by PenUp does let it.
    PostPenMessage(WM_LBUTTONDOWN, x, y);
    PostPenMessage(WM_LBUTTONUP, x, y);
    RunUntilIdle();
}

void CHeadlessHarness::PenDown(int x, int y)
{
    PostPenMessage(WM_LBUTTONDOWN, x, y);
    RunUntilIdle();
}

void CHeadlessHarness::PenMove(int x, int y)
{
    PostPenMessage(WM_MOUSEMOVE, x, y);
    RunUntilIdle();
}

void CHeadlessHarness::PenUp(int x, int y)
{
    PostPenMessage(WM_LBUTTONUP, x, y);
    RunUntilIdle();
}

void CHeadlessHarness::PressKey(WPARAM key)
{
    PostKeyMessage(WM_KEYDOWN, key);
    PostKeyMessage(WM_KEYUP, key);
    RunUntilIdle();
}

void CHeadlessHarness::KeyDown(WPARAM key)
{
    PostKeyMessage(WM_KEYDOWN, key);
    RunUntilIdle();
}

void CHeadlessHarness::KeyUp(WPARAM key)
{
    PostKeyMessage(WM_KEYUP, key);
    RunUntilIdle();
}

void CHeadlessHarness::SetFocus(bool focused)
{
    SetHostFocus(focused);
    RunUntilIdle();
}

bool CHeadlessHarness::DispatchOne()
{
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        return false;
    }
    // Quitting is recorded, not dispatched, and counts as a message, so the run goes on with
    // whatever is still queued.
    if (message.message == WM_QUIT) {
        m_quitReceived = true;
        m_quitCode = static_cast<int>(message.wParam);
        return true;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return true;
}

int CHeadlessHarness::RunUntilIdle()
{
    int count = 0;
    while (DispatchOne()) {
        if (++count >= kMaxDispatchesPerRun) {
            Fail("the program never became idle");
            break;
        }
    }
    return count;
}

void CHeadlessHarness::AdvanceTime(std::uint64_t ms)
{
    const std::uint64_t target = CPlatformClock::NowMs() + ms;
    RunUntilIdle();
    for (;;) {
        std::uint64_t due = std::numeric_limits<std::uint64_t>::max();
        {
            // The lock ends with this block, before the queue runs: handlers can reach calls such
            // as MainWindow that take it themselves.
            CUserState& state = UserState();
            std::lock_guard lock(state.mutex);
            due = NextTimerDueLocked(state, nullptr, 0, 0);
        }
        // From 1000 with `ms` 250 the target is 1250: a timer every 100 ms fires at 1100 and 1200,
        // 1300 ends the loop, and the clock then goes to 1250. One due exactly at the target still
        // fires.
        if (due > target) {
            break;
        }
        CPlatformClock::AdvanceTo(due);
        RunUntilIdle();
    }
    CPlatformClock::AdvanceTo(target);
    RunUntilIdle();
}

bool CHeadlessHarness::RunUntil(const std::function<bool()>& condition, std::uint64_t limitMs)
{
    const std::uint64_t limit = CPlatformClock::NowMs() + limitMs;
    for (;;) {
        RunUntilIdle();
        if (condition()) {
            return true;
        }
        std::uint64_t due = std::numeric_limits<std::uint64_t>::max();
        {
            CUserState& state = UserState();
            std::lock_guard lock(state.mutex);
            due = NextTimerDueLocked(state, nullptr, 0, 0);
        }
        if (due == std::numeric_limits<std::uint64_t>::max()) {
            Fail("nothing left that could happen: the run would wait forever");
            return false;
        }
        // The later timer stays unfired, but the clock still reaches the limit, for a condition
        // that depends on the time itself.
        if (due > limit) {
            CPlatformClock::AdvanceTo(limit);
            RunUntilIdle();
            if (condition()) {
                return true;
            }
            Fail("the condition did not hold within the time limit");
            return false;
        }
        CPlatformClock::AdvanceTo(due);
    }
}

std::uint64_t CHeadlessHarness::NowMs() const { return CPlatformClock::NowMs(); }

std::uint16_t CHeadlessHarness::FramePixel(int x, int y) const
{
    const std::vector<std::uint16_t> frame = m_backend->FrameBuffer();
    const int width = m_backend->FrameWidth();
    // Also covers the time before the first present, when width and height are 0.
    if (x < 0 || y < 0 || x >= width || y >= m_backend->FrameHeight()) {
        return 0;
    }
    return frame[static_cast<std::size_t>(y) * width + x];
}

void CHeadlessHarness::Fail(const std::string& why)
{
    // Replaces the text of an earlier failure.
    m_lastFailure = why + "\n" + DescribeMessageQueue();
    std::fprintf(stderr, "headless harness: %s", m_lastFailure.c_str());
}
