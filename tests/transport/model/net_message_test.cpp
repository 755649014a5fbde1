/*
 * Checks how chunk lists, messages and packages link, copy and own their parts. Chunks hang in a
 * linked list inside a message, a message can carry an attachment, and a package carries one data
 * object such as an error with its request. The cases change or destroy the source after a copy,
 * or compare pointers, so a shallow copy would show. Texts gives the chunks in order as strings
 * for comparing whole messages.
 */
#include "transport/model/net_error.h"
#include "transport/model/net_information.h"
#include "transport/model/net_message.h"
#include "transport/model/net_package.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(const NetMessage& message)
{
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < message.ChunkCount(); ++i)
        texts.push_back(message.ChunkText(i));
    return texts;
}

}  // namespace

TEST(NetChunkList, LinksStayConsistentThroughInsertAppendAndRemove)
{
    NetChunkList list;
    NetChunk* b = list.AddText("b");
    // The length of 2 counts the closing zero, so this chunk holds the same kind of bytes as one
    // made by AddText.
    NetChunk* a = list.InsertBefore(b, "a", 2);
    EXPECT_EQ(list.GetHead(), a);
    EXPECT_EQ(list.GetPrev(b), a);
    EXPECT_EQ(list.GetNext(a), b);

    NetChunkList other;
    other.AddText("c");
    other.AddText("d");
    NetChunk* tail = list.AppendList(other);
    EXPECT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.GetTail(), tail);
    EXPECT_EQ(other.GetCount(), 2u);  // The source keeps its own chunks.

    // Takes out both ends of a, b, c, d, so the head and the tail each have to move: b and c
    // remain, and b loses its previous link.
    list.Remove(a);
    list.Remove(list.GetTail());
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetHead(), b);
    EXPECT_EQ(list.GetPrev(b), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(list.GetTail()->data), "c");
    EXPECT_EQ(list.GetNext(list.GetTail()), nullptr);
    // Asking for what follows null gives null, and so does an index equal to the count, here 2.
    EXPECT_EQ(list.GetNext(nullptr), nullptr);
    EXPECT_EQ(list.FindIndex(2), nullptr);

    // The list grows while it is also the source, so a copy loop that ran until the end of the
    // list would not stop. Two chunks become four.
    list.AppendList(list);  // Appending a list to itself copies each chunk once.
    EXPECT_EQ(list.GetCount(), 4u);
    const NetChunkList& itself = list;  // Named apart, as a self-assignment through another name comes.
    // Clearing the target before copying would also empty the source here, so the count has to
    // stay at 4.
    list = itself;
    EXPECT_EQ(list.GetCount(), 4u);
    list.RemoveAll();
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(NetChunkList, SetAtCopiesAndGetAtDoesNot)
{
    NetChunkList list;
    list.AddText("old");
    // The zero in the middle shows that the length decides how much is copied; a copy made as text
    // would stop after 'x' and lose the 'y'.
    const char replacement[] = {'x', 0, 'y'};
    list.SetAt(0, replacement, sizeof replacement);
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    list.GetAt(0, &data, &length);
    ASSERT_EQ(length, 3u);
    EXPECT_NE(static_cast<const void*>(data), static_cast<const void*>(replacement));
    EXPECT_EQ(data[2], 'y');
}

TEST(NetMessage, CloneIsDeepAndOutlivesTheSource)
{
    auto source = std::make_unique<NetMessage>(6, 1);
    source->GetChunks().AddText("2");
    source->GetChunks().AddText("1");
    source->GetChunks().AddText("hello");
    auto* inner = new NetMessage(9, 4);
    // The test does not delete the attachment itself after this call.
    source->SetAttachment(inner);

    std::unique_ptr<NetMessage> copy(source->Clone());
    // Destroying the source first means that the checks below read memory belonging to the copy
    // alone.
    source.reset();
    EXPECT_EQ(copy->GetType(), 6);
    EXPECT_EQ(copy->GetPriority(), 1);
    EXPECT_EQ(Texts(*copy), (std::vector<std::string>{"2", "1", "hello"}));
    // Five letters and the closing zero make 6.
    EXPECT_EQ(copy->GetChunks().FindIndex(2)->length, 6u);
    ASSERT_NE(copy->GetAttachment(), nullptr);
    EXPECT_NE(copy->GetAttachment(), inner);
}

TEST(NetMessage, ReadsChunkNumbersWithDecimalRules)
{
    NetMessage message;
    // In turn: a plain number, a leading blank and sign with junk after the digits, no digits, an
    // empty text, and 20 digits, which is more than 64 bits can hold.
    for (const char* text : {"42", " -7x", "abc", "", "99999999999999999999"})
        message.GetChunks().AddText(text);
    EXPECT_EQ(message.ChunkNumber(0), 42);
    EXPECT_EQ(message.ChunkNumber(1), -7);
    EXPECT_EQ(message.ChunkNumber(2), 0);
    EXPECT_EQ(message.ChunkNumber(3), 0);
    EXPECT_GT(message.ChunkNumber(4), 0);  // Saturates instead of overflowing.
    EXPECT_EQ(message.ChunkNumber(9), 0);  // A missing chunk reads as empty.
}

TEST(NetPackage, SetDataClonesAndCloneCopiesRecords)
{
    NetError error;
    error.SetCode(7);
    NetMessage request(4, 2);
    request.GetChunks().AddText("12");
    error.SetMessage(&request);

    NetPackage package;
    package.SetType(NetPackage::kError);
    package.SetData(&error);
    EXPECT_NE(package.GetData(), &error);
    EXPECT_EQ(error.GetCode(), 7);  // The caller's object is untouched and still its own.

    std::unique_ptr<NetPackage> copy(package.Clone());
    auto* copiedError = dynamic_cast<NetError*>(copy->GetData());
    ASSERT_NE(copiedError, nullptr);
    EXPECT_EQ(copiedError->GetCode(), 7);
    ASSERT_NE(copiedError->GetData(), nullptr);
    EXPECT_EQ(copiedError->GetData()->ChunkText(0), "12");

    NetInformation information;
    information.SetCode(3);
    information.SetParams(3, 5);
    std::unique_ptr<NetInformation> copiedInformation(information.Clone());
    EXPECT_EQ(copiedInformation->GetFirstParam(), 3);
    EXPECT_EQ(copiedInformation->GetSecondParam(), 5);
    // No message was set, so the clone has to carry the null over as null.
    EXPECT_EQ(copiedInformation->GetData(), nullptr);
}
