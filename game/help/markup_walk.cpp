/*
 * Reads one element after another from a level's text, reports it to the visitor, then recurses
 * into its content if that holds a "<".
 */
#include "game/help/markup_walk.h"

#include "game/help/markup_reader.h"

namespace {

void WalkLevel(const char16_t* text, int length, IMarkupVisitor& visitor, int depth)
{
    CMarkupReader reader;
    while (reader.Attach(text, length) && reader.NextElement()) {
        // A self-closing element has no content: start -1 and length 0 make FindChar answer -1, so
        // it is a leaf.
        const bool container = reader.FindChar(u'<', reader.ContentStart(), reader.ContentLength()) >= 0;
        if (container) {
            visitor.OnContainer(reader);
            if (depth + 1 < kMarkupMaxDepth)
                WalkLevel(reader.Buffer() + reader.ContentStart(), reader.ContentLength(), visitor, depth + 1);
        } else {
            visitor.OnLeaf(reader);
        }
        // Every element found moves the position past its tag, so each round reads less text.
        text = reader.GetRemainder(&length);
    }
}

}  // namespace

void WalkMarkup(const char16_t* text, int length, IMarkupVisitor& visitor)
{
    WalkLevel(text, length, visitor, 0);
}
