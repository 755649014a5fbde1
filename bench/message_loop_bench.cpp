// The message loop's cost per message: posting and dispatching through the queue, a 3 ms timer on
// the virtual clock (the shot driver's tick), and pen routing through a widget tree.
#include "framework/app/app.h"
#include "framework/widgets/container.h"
#include "framework/widgets/rect_region.h"
#include "platform/headless/harness.h"
#include "platform/timers.h"
#include "platform/window.h"

#include <benchmark/benchmark.h>

namespace {

LRESULT CountMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static int count = 0;
    benchmark::DoNotOptimize(++count);
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow()
{
    WNDCLASSW windowClass;
    windowClass.lpfnWndProc = CountMessages;
    windowClass.lpszClassName = u"BenchWindow";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, u"BenchWindow", u"", 0, 0, 0, 320, 320, nullptr, nullptr, nullptr, nullptr);
}

void PostAndDispatch(benchmark::State& state)
{
    CHeadlessHarness harness;
    HWND window = MakeWindow();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            PostMessageW(window, WM_USER + 1, i, 0);
        }
        benchmark::DoNotOptimize(harness.RunUntilIdle());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(PostAndDispatch);

void TimerTicksOnTheVirtualClock(benchmark::State& state)
{
    CHeadlessHarness harness;
    HWND window = MakeWindow();
    SetTimer(window, 1, 3, nullptr);
    for (auto _ : state) {
        harness.AdvanceTime(300);  // 100 ticks.
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(TimerTicksOnTheVirtualClock);

class CSink : public CKtControl {
public:
    CSink(int id, const RECT& rect, CKtObject* parent) : CKtControl(id, rect, nullptr, parent)
    {
        const CKtRectRegion region(rect);
        SetRegion(&region);
    }
    LRESULT OnMessage(CKtApp*, UINT, WPARAM, LPARAM, int* handled) override
    {
        *handled = 1;
        return 0;
    }
};

// A screen-sized container with 40 buttons in 4 layers, the pen moving over the last one.
void PenRoutingThroughATree(benchmark::State& state)
{
    CKtContainer root(1, RECT{0, 0, 319, 239}, nullptr, nullptr);
    for (int i = 0; i < 40; ++i) {
        const int x = (i % 8) * 40, y = (i / 8) * 40;
        root.AddChild(static_cast<unsigned>(i % 4), new CSink(10 + i, RECT{x, y, x + 35, y + 35}, &root));
    }
    int handled = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(root.ProcessMessage(nullptr, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 170), &handled));
    }
}
BENCHMARK(PenRoutingThroughATree);

}  // namespace
