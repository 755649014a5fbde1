// Feeds arbitrary UTF-16 text to the help mark-up reader and its walk: every element it reports
// must lie inside the text, and the walk must end.
#include "game/help/markup_reader.h"
#include "game/help/markup_walk.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class CChecker : public IMarkupVisitor {
public:
    void OnContainer(const CMarkupReader& element) override { Check(element); }
    void OnLeaf(const CMarkupReader& element) override
    {
        Check(element);
        (void)CMarkupReader::GetAttribute(element.GetAttributes(), u"Width");
        (void)CMarkupReader::GetAttribute(element.GetAttributes(), u"Src");
    }

private:
    static void Check(const CMarkupReader& element)
    {
        if (element.NameLength() < 0 || element.ContentLength() < 0 || !element.HasTag()) std::abort();
        if (element.ContentLength() > 0 && element.ContentStart() < 0) std::abort();
        (void)element.GetName();
        (void)element.GetContent();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy, so any read past the end is caught.
    std::vector<char16_t> text(size / 2);
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    CChecker checker;
    WalkMarkup(text.data(), static_cast<int>(text.size()), checker);
    return 0;
}
