/*
 * Checks a reader that takes one element at a time out of UTF-16 markup, and a walk that reports
 * containers and leaves to a visitor in document order. Most tests are tables of cases run through
 * one loop, with the row's name in the failure trace. A reader is first attached to a pointer and
 * a length, then moved with NextElement, and its name, attributes, content and remainder are
 * compared after a successful step. The walk is judged by the event list a recording visitor
 * builds.
 */
#include "game/help/markup_reader.h"

#include "game/help/markup_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the reader table. When found is false only NextElement's result is compared, so the
// remaining columns, with -1 as remainder, are placeholders.
struct SElementCase {
    const char* name;
    std::u16string text;
    bool found;
    std::u16string elementName;
    std::u16string attributes;
    std::u16string content;
    int remainder;  // Characters left after the element.
};

TEST(MarkupReader, FindsOneElementAtATime)
{
    // The remainder starts at the next tag when the element had a closing tag and another tag
    // follows: after "<a>1</a>" the blanks are passed over and "<b>2</b>" leaves 8. After a
    // self-closing tag nothing is skipped, so " <b>" leaves 4 with its blank. The last row shows
    // that an empty name still counts as an element found.
    const SElementCase kCases[] = {
        {"font with one quoted attribute", u"<font Height=\"13\">Rules</font>", true, u"font", u"Height=\"13\"", u"Rules", 0},
        {"no attributes", u"<help>x</help>", true, u"help", u"", u"x", 0},
        {"blank after the name only", u"<a >x</a>", true, u"a", u"", u"x", 0},
        {"self-closing with attribute", u"<img Src=\"helpAiming\"/> <b>", true, u"img", u"Src=\"helpAiming\"", u"", 4},
        {"self-closing without attribute", u"<br/>tail", true, u"br", u"", u"", 4},
        {"next position is the next tag", u"<a>1</a>  \n <b>2</b>", true, u"a", u"", u"1", 8},
        {"no tag after the element", u"<a>1</a> tail", true, u"a", u"", u"1", 5},
        {"text before the first tag is skipped", u"\uFEFF  <a>1</a>", true, u"a", u"", u"1", 0},
        {"a \">\" in a value ends the tag", u"<a T=\"x>y\">z</a>", true, u"a", u"T=\"x", u"y\">z", 0},
        {"missing closing tag", u"<a>1</b>", false, u"a", u"", u"", -1},
        {"tag without \">\"", u"<a x", false, u"", u"", u"", -1},
        {"no tag at all", u"plain text", false, u"", u"", u"", -1},
        {"empty tag", u"<></>", true, u"", u"", u"", 0},
    };
    for (const SElementCase& row : kCases) {
        SCOPED_TRACE(row.name);
        CMarkupReader reader;
        // A failed ASSERT leaves the whole test, so the rows after it do not run; a failed EXPECT
        // lets the loop go on.
        ASSERT_TRUE(reader.Attach(row.text.data(), static_cast<int>(row.text.size())));
        ASSERT_EQ(reader.NextElement(), row.found);
        if (!row.found) continue;
        EXPECT_EQ(reader.GetName(), row.elementName);
        EXPECT_EQ(reader.GetAttributes(), row.attributes);
        EXPECT_EQ(reader.GetContent(), row.content);
        EXPECT_EQ(reader.RemainderLength(), row.remainder);
    }
}

// A refused Attach leaves the reader detached, with a null remainder and no element to find, and
// the same reader can still be attached afterwards.
TEST(MarkupReader, AttachRefusesNothingToRead)
{
    CMarkupReader reader;
    const char16_t text[] = u"<a>1</a>";
    EXPECT_FALSE(reader.Attach(nullptr, 5));
    EXPECT_FALSE(reader.Attach(text, 0));
    EXPECT_FALSE(reader.IsAttached());
    EXPECT_EQ(reader.RemainderPtr(), nullptr);
    EXPECT_FALSE(reader.NextElement());
    // Only the given length is read, even when the buffer goes on.
    ASSERT_TRUE(reader.Attach(text, 3));
    // The three characters are "<a>", a complete opening tag, but its closing tag lies past the
    // given length and so does not count.
    EXPECT_FALSE(reader.NextElement());
}

// The expected value is empty both for a missing name and for a name with no quote after it, so
// the result alone does not tell these apart.
struct SAttributeCase {
    const char* name;
    std::u16string attributes;
    std::u16string key;
    std::u16string value;
};

TEST(MarkupReader, ReadsAttributeValuesLiterally)
{
    // The value runs from the first quote after the first match of the key to the next quote. For
    // "Width" in the face name row the match lies inside "Width Sans", the next quote is the one
    // closing that value, and the text up to the following quote is " Width=".
    const SAttributeCase kCases[] = {
        {"quoted", u"X=\"8\" Y=\"30\"", u"Y", u"30"},
        {"value without closing quote runs to the end", u"X=\"0\" Y=\"0\" Width=\"320\" Height=\"4", u"Height", u"4"},
        {"missing name", u"X=\"8\"", u"Width", u""},
        {"no quote after the name", u"Width=8", u"Width", u""},
        {"case matters", u"height=\"3\"", u"Height", u""},
        // A plain substring search: the face name's value holds "Width" before the real attribute.
        {"match inside another value", u"FaceName=\"Width Sans\" Width=\"5\"", u"Width", u" Width="},
        {"match inside a longer name", u"MaxWidth=\"9\" Width=\"5\"", u"Width", u"9"},
    };
    for (const SAttributeCase& row : kCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CMarkupReader::GetAttribute(row.attributes, row.key), row.value);
    }
}

TEST(MarkupReader, UnquotedLastValueStopsAtTheTagEnd)
{
    // The tag ends at the first ">", so the attribute text stops at Height="4 and the unclosed
    // value is just "4". The line break after the ">" already belongs to the content.
    const std::u16string text = u"<header X=\"0\" Y=\"0\" Width=\"320\" Height=\"4>\n<font>T </font></header>";
    CMarkupReader reader;
    ASSERT_TRUE(reader.Attach(text.data(), static_cast<int>(text.size())));
    ASSERT_TRUE(reader.NextElement());
    EXPECT_EQ(CMarkupReader::GetAttribute(reader.GetAttributes(), u"Height"), u"4");
    EXPECT_EQ(reader.GetContent(), u"\n<font>T </font>");
}

TEST(MarkupReader, SearchesStayInsideTheBuffer)
{
    // The positions are a0 b1 <2 c3 d4 <5, and results count from the start of the buffer. A limit
    // of -1 means up to the end, and one that is too large is cut to the buffer. A match must lie
    // wholly inside the limit: the first four characters "ab<c" hold only half of "cd".
    const std::u16string text = u"ab<cd<";
    CMarkupReader reader;
    ASSERT_TRUE(reader.Attach(text.data(), static_cast<int>(text.size())));
    EXPECT_EQ(reader.FindChar(u'<', 0, -1), 2);
    EXPECT_EQ(reader.FindChar(u'<', 3, -1), 5);
    EXPECT_EQ(reader.FindChar(u'<', 3, 2), -1);
    EXPECT_EQ(reader.FindChar(u'<', 3, 1000), 5);
    EXPECT_EQ(reader.FindChar(u'<', 6, -1), -1);
    EXPECT_EQ(reader.FindChar(u'<', -1, -1), -1);
    EXPECT_EQ(reader.Find(u"cd<", 0, -1), 3);
    EXPECT_EQ(reader.Find(u"cd<x", 0, -1), -1);
    EXPECT_EQ(reader.Find(u"cd", 0, 4), -1);
    EXPECT_EQ(reader.Mid(4, 100), u"d<");
    EXPECT_EQ(reader.Mid(9, 1), u"");
}

// Records the walk as "+name" for containers and "name:content" for leaves.
class CRecorder : public IMarkupVisitor {
public:
    void OnContainer(const CMarkupReader& element) override
    {
        m_events.push_back(u"+" + element.GetName());
    }
    void OnLeaf(const CMarkupReader& element) override
    {
        // The colon is written even for empty content, so a self-closing element is recorded as
        // "img:" and cannot be mistaken for a container.
        m_events.push_back(element.GetName() + u":" + element.GetContent());
    }
    std::vector<std::u16string> m_events;
};

struct SWalkCase {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> events;
};

TEST(MarkupWalk, VisitsContainersAndLeavesInOrder)
{
    // An element with a tag in its content is a container, otherwise it is a leaf. In the second
    // row "<b>" has no closing tag, so the rest of the first page is dropped, while the level
    // above goes on to the second page and reports "C ".
    const SWalkCase kCases[] = {
        {"nested pages",
         u"\uFEFF<help>\n<page Num=\"1\">\n<header X=\"1\"><font>Head </font>\n</header>\n<body><font>A </font>"
         u"<img Src=\"p\"/><font></font>\n</body>\n</page>\n<page><body><font>B </font> </body></page>\n</help>",
         {u"+help", u"+page", u"+header", u"font:Head ", u"+body", u"font:A ", u"img:", u"font:", u"+page", u"+body",
          u"font:B "}},
        {"missing closing tag ends only its level",
         u"<help><page><font>A </font><b>lost </c><font>also lost </font></page> <page><font>C </font> "
         u"</page></help>",
         {u"+help", u"+page", u"font:A ", u"+page", u"font:C "}},
        // The outer font ends at the inner one's closing tag, so its content is the inner opening tag
        // alone: a container whose own walk finds an element without closing tag. The outer level
        // then stands on the stray "</font>", an element without closing tag, and ends too.
        {"font inside font", u"<font>x <font>y</font> z</font> <b>1</b>", {u"+font"}},
        {"ignores text outside leaves", u"lead <a>1</a> middle <b>2</b> tail", {u"a:1", u"b:2"}},
    };
    for (const SWalkCase& row : kCases) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row, since events only ever add up.
        CRecorder recorder;
        WalkMarkup(row.text.data(), static_cast<int>(row.text.size()), recorder);
        EXPECT_EQ(recorder.m_events, row.events);
    }
}

// The walk reports a container before going into it, so the event count is the number of levels
// visited. Without a limit there would be 10001 events, 10000 containers and the leaf.
TEST(MarkupWalk, DeepNestingStopsAtTheDepthLimit)
{
    std::u16string text;
    const int depth = 10000;
    // Each level needs its own name, because an element ends at the first closing tag with its
    // name. The last character makes it unique, running from 0x100 to 0x280F.
    for (int i = 0; i < depth; ++i)
        text += u"<e" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"x" + std::u16string(1, static_cast<char16_t>(0x100 + i)) + u">";
    text += u"<leaf>1</leaf>";
    for (int i = depth - 1; i >= 0; --i)
        text += u"</e" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"x" + std::u16string(1, static_cast<char16_t>(0x100 + i)) + u">";
    CRecorder recorder;
    WalkMarkup(text.data(), static_cast<int>(text.size()), recorder);
    EXPECT_EQ(static_cast<int>(recorder.m_events.size()), kMarkupMaxDepth);
}

}  // namespace
