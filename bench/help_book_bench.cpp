// Opening the help: reading the built-in help text and rendering every page's body (what the help
// screen does before it shows), and the mark-up walk alone.
#include "framework/skins/skin_data.h"
#include "game/help/help_book.h"
#include "game/help/markup_reader.h"
#include "game/help/markup_walk.h"
#include "platform/resources.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Does nothing but count, so the time measured is almost wholly the walk's own.
class CCounter : public IMarkupVisitor {
public:
    void OnContainer(const CMarkupReader&) override { ++m_elements; }
    void OnLeaf(const CMarkupReader&) override { ++m_elements; }
    int m_elements = 0;
};

std::u16string HelpText()
{
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(kHelpTextResourceId), u"TEXT");
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource)));
    // Two bytes make one UTF-16 unit, so a resource of 10 bytes gives 5 units and an odd last byte
    // would be dropped.
    std::u16string text(SizeofResource(nullptr, resource) / 2, u'\0');
    // Joins the low byte first whatever the machine's byte order: 0x41, 0x00 becomes 0x0041.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return text;
}

void BM_BuildHelpPages(benchmark::State& state)
{
    CKtSkinData skin;
    // The skin is loaded once, untimed, and outlives the books that are given its address; each
    // iteration builds and destroys a fresh book.
    skin.Load(nullptr, 102);
    for (auto _ : state) {
        CHelpBook book(&skin);
        book.LoadHelp();
        benchmark::DoNotOptimize(book.PageCount());
    }
}
BENCHMARK(BM_BuildHelpPages)->Unit(benchmark::kMillisecond);

void BM_WalkHelpMarkup(benchmark::State& state)
{
    const std::u16string text = HelpText();
    for (auto _ : state) {
        // A new counter each time, so the count covers a single walk.
        CCounter counter;
        WalkMarkup(text.data(), static_cast<int>(text.size()), counter);
        benchmark::DoNotOptimize(counter.m_elements);
    }
    // Counts two bytes per unit, matching the resource's size, so the report also shows bytes per
    // second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size() * 2));
}
BENCHMARK(BM_WalkHelpMarkup);

}  // namespace
