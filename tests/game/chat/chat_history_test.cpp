/*
 * Checks that a full chat history drops its oldest line, gives null outside its range and keeps
 * strings independent of the caller's.
 */
#include "game/chat/chat_history.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ChatHistory, KeepsTheLastLinesOldestFirst)
{
    CChatHistory history(100);
    for (int i = 0; i < 101; ++i)
        history.Add(u"Ann", 1 + i % 2, (u"line " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10))).c_str());
    ASSERT_EQ(history.GetCount(), 100);
    EXPECT_EQ(history.GetAt(0)->text, u"line 1");  // The first line (line 0) is gone.
    EXPECT_EQ(history.GetAt(0)->seat, 2);
    // The newest line came from i = 100, and 100 % 10 gives digit 0 again.
    EXPECT_EQ(history.GetAt(99)->text, u"line 0");
    EXPECT_EQ(history.GetAt(99)->kind, 1u);
    EXPECT_EQ(history.GetAt(100), nullptr);
    EXPECT_EQ(history.GetAt(-1), nullptr);
}

TEST(ChatHistory, KeepsItsOwnCopiesOfNameAndText)
{
    CChatHistory history(100);
    std::u16string name = u"Bob";
    std::u16string text = u":) hi";
    history.Add(name.c_str(), -1, text.c_str());
    // Changing the sources after Add would show below if the history held only their pointers.
    name = u"changed";
    text = u"changed";
    EXPECT_EQ(history.GetAt(0)->name, u"Bob");
    EXPECT_EQ(history.GetAt(0)->text, u":) hi");
    EXPECT_EQ(history.GetAt(0)->seat, -1);
}

}  // namespace
