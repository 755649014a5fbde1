#include "framework/canvas/canvas.h"
#include "framework/render/surface.h"
#include "framework/text/rich_text.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const CKtFontDesc kFont(u"Arial", 12, 0, 400, 0, 0);
constexpr const char16_t* kLine = u"nice shot, well played! see you at the next table";

CKtRichText MakeChatLine(CSurface* smiley)
{
    CKtRichText line;
    line.AppendText(kLine, 0x000000, kFont);
    line.AppendPicture(smiley, 0x00FC00, 100, 0, 0, 0, 0);
    line.AppendText(u" bye", 0x0000FF, kFont);
    return line;
}

std::unique_ptr<CSurface> MakeSmiley()
{
    auto smiley = std::make_unique<CSurface>(nullptr, CSurface::KIND_MEMORY, 12, 12, 3, 1);
    smiley->AllocPixels();
    return smiley;
}

}  // namespace

// Building a chat line: every glyph is measured once, glyphs of one colour share one style.
static void BM_RichTextBuildLine(benchmark::State& state)
{
    auto smiley = MakeSmiley();
    for (auto _ : state) {
        CKtRichText line = MakeChatLine(smiley.get());
        benchmark::DoNotOptimize(line.GetCount());
    }
}
BENCHMARK(BM_RichTextBuildLine);

// Measuring a line only sums stored sizes, as the edit boxes do on every key and stylus move.
static void BM_RichTextMeasureLine(benchmark::State& state)
{
    auto smiley = MakeSmiley();
    const CKtRichText line = MakeChatLine(smiley.get());
    for (auto _ : state) {
        int width = 0;
        int height = 0;
        line.Measure(0, line.GetCount(), &width, &height);
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_RichTextMeasureLine);

// Drawing one chat line into a cell of the chat list.
static void BM_RichTextDrawLine(benchmark::State& state)
{
    auto smiley = MakeSmiley();
    const CKtRichText line = MakeChatLine(smiley.get());
    CKtCanvas canvas(320, 240);
    const RECT cell{4, 4, 311, 20};
    for (auto _ : state)
        benchmark::DoNotOptimize(line.Draw(&canvas, 0, line.GetCount(), &cell, 9));
}
BENCHMARK(BM_RichTextDrawLine);
