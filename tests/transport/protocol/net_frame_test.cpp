/*
 * Checks how a message becomes a frame text and how such a text is read back. A frame is "<g44>",
 * the type in decimal, each chunk between "<p>" and "</p>", and "</g44>". GetFrameLength gives an
 * upper bound for sizing the buffer, BuildFrame writes into it, and ParseFrame fills a message
 * from the text. ParseFrame tolerates some damage inside a frame, whereas IsWellFormedFrame is
 * strict and ReadFrameType looks at the type alone.
 */
#include "transport/protocol/net_frame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Chunk {
    std::string bytes;  // Exactly the chunk's bytes, zeros included.
};

struct FrameCase {
    const char* name;
    std::int32_t type;
    std::vector<std::string> chunks;      // Chunk bytes as stored.
    std::string wire;                     // The frame text.
    std::vector<std::string> parsedBack;  // Chunk bytes after parsing the frame.
};

// Lengths are given to std::string so that the zeros count as stored bytes. Building stops a chunk
// at its first zero and parsing puts one zero back, so the six bytes of "ab", zero, "cd", zero
// return as the three bytes of "ab" and its zero.
const FrameCase kFrameCases[] = {
    {"no chunks", 2, {}, "<g44>2</g44>", {}},
    {"a text and its zero", 7, {std::string("abc", 4)}, "<g44>7<p>abc</p></g44>", {std::string("abc", 4)}},
    {"an embedded zero cuts the chunk", 6, {std::string("ab\0cd", 6)}, "<g44>6<p>ab</p></g44>", {std::string("ab", 3)}},
    {"a chunk holding <p>", 5, {std::string("x<p>y", 6)}, "<g44>5<p>x<p>y</p></g44>", {std::string("x<p>y", 6)}},
    {"negative type, empty chunk", -3, {std::string("", 1), std::string("1", 2)}, "<g44>-3<p></p><p>1</p></g44>",
     {std::string("", 1), std::string("1", 2)}},
    {"keep-alive", 12, {std::string("Keep-Alive", 11)}, "<g44>12<p>Keep-Alive</p></g44>", {std::string("Keep-Alive", 11)}},
};

// Uses each chunk's stored length rather than reading it as text, so closing and embedded zeros
// take part in the comparison.
std::vector<std::string> Bytes(const NetMessage& message)
{
    std::vector<std::string> chunks;
    for (const NetChunk* chunk = message.GetChunks().GetHead(); chunk != nullptr; chunk = chunk->next)
        chunks.emplace_back(reinterpret_cast<const char*>(chunk->data), chunk->length);
    return chunks;
}

}  // namespace

TEST(NetFrame, BuildsAndParsesBack)
{
    for (const FrameCase& row : kFrameCases) {
        SCOPED_TRACE(row.name);
        // The priority of 4 differs from the 2 expected after parsing, which shows that it does
        // not travel with the frame.
        NetMessage message(row.type, 4);
        for (const std::string& chunk : row.chunks)
            message.GetChunks().Add(chunk.data(), static_cast<std::uint32_t>(chunk.size()));

        const std::uint32_t bound = GetFrameLength(message);
        // The bound leaves out the closing zero, hence one more byte. The 'z' fill proves that
        // BuildFrame writes that zero itself.
        std::vector<char> buffer(bound + 1, 'z');
        const std::uint32_t length = BuildFrame(buffer.data(), bound + 1, message);
        EXPECT_EQ(std::string(buffer.data(), length), row.wire);
        EXPECT_EQ(buffer[length], '\0');
        EXPECT_LE(length, bound);
        EXPECT_EQ(BuildFrame(buffer.data(), length, message), 0u);  // No room for the zero.

        NetMessage parsed;
        ASSERT_TRUE(ParseFrame(parsed, row.wire));
        EXPECT_EQ(parsed.GetType(), row.type);
        EXPECT_EQ(parsed.GetPriority(), 2);  // The priority is not sent.
        EXPECT_EQ(Bytes(parsed), row.parsedBack);
    }
}

TEST(NetFrame, ParsingRefusesAndToleratesMalformedTexts)
{
    struct Row {
        const char* name;
        const char* text;
        bool accepted;
        std::int32_t type;
        std::vector<std::string> chunks;
    };
    // The shortest frame, an opening and a closing tag, has 11 characters, and the "too short"
    // text has 10. Once both tags are right, damage inside costs chunks but not the frame: an
    // unclosed chunk is left out, and a stray close is passed over.
    const Row rows[] = {
        {"too short", "<g44>1</g4", false, 0, {}},
        {"wrong opening", "<g45>1<p>a</p></g44>", false, 0, {}},
        {"type read up to the first <", "<g44><p>a</p></g44>", true, 0, {"a"}},
        {"open chunk without close", "<g44>3<p>abc</g44>", true, 3, {}},
        {"close before open", "<g44>3</p>x<p>y</p></g44>", true, 3, {"y"}},
        {"type with junk digits", "<g44>12ab<p>k</p></g44>", true, 12, {"k"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Type 99 appears in no row, so finding it after a refusal shows that parsing left the
        // message alone.
        NetMessage message(99, 1);
        EXPECT_EQ(ParseFrame(message, row.text), row.accepted);
        if (!row.accepted) {
            EXPECT_EQ(message.GetType(), 99);  // Untouched.
            continue;
        }
        EXPECT_EQ(message.GetType(), row.type);
        std::vector<std::string> texts;
        for (std::uint32_t i = 0; i < message.ChunkCount(); ++i)
            texts.push_back(message.ChunkText(i));
        EXPECT_EQ(texts, row.chunks);
    }
}

TEST(NetFrame, LengthBoundHoldsForLongTypes)
{
    // The smallest 32-bit number, the longest type in decimal at 11 characters with its sign. It
    // is written as a subtraction because 2147483648 does not fit an int before the minus applies.
    NetMessage message(-2147483647 - 1, 2);
    message.GetChunks().AddText("x");
    std::vector<char> buffer(GetFrameLength(message) + 1);
    EXPECT_GT(BuildFrame(buffer.data(), static_cast<std::uint32_t>(buffer.size()), message), 0u);
}

TEST(NetFrame, TellsAWellFormedFrameFromADamagedOne)
{
    struct Row {
        const char* text;
        bool wellFormed;
        std::optional<std::int32_t> type;
    };
    // Damage among the chunks leaves the type readable, so those rows still give 3. A type with
    // junk after its digits, too large for 32 bits, or a bare minus gives no type at all, although
    // ParseFrame reads "12ab" as 12.
    const Row rows[] = {
        {"<g44>2<p>a</p><p></p></g44>", true, 2},
        {"<g44>7</g44>", true, 7},
        {"<g44>-3<p>x</p></g44>", true, -3},
        {"<g44><p>a</p></g44>", true, 0},           // No digits read as 0, as ever.
        {"<g44>5<p>a<p>b</p></g44>", true, 5},      // A chunk may hold "<p>".
        {"<g44>3<p>abc</g44>", false, 3},           // A chunk never closed.
        {"<g44>3</p>x<p>y</p></g44>", false, 3},    // A close before the open.
        {"<g44>3<p>a</p>junk<p>b</p></g44>", false, 3},
        {"<g44>3<p>a</p>x</g44>", false, 3},
        {"<g44>12ab<p>k</p></g44>", false, std::nullopt},
        {"<g44>99999999999<p>k</p></g44>", false, std::nullopt},
        {"<g44>-</g44>", false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(IsWellFormedFrame(row.text), row.wellFormed);
        EXPECT_EQ(ReadFrameType(row.text), row.type);
    }
    EXPECT_EQ(ReadFrameType("<g44>2<p>xxxxxxx"), 2);  // The start of a frame too long to keep.
}
