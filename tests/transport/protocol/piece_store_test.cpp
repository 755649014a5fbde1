/*
 * Checks that a payload split into numbered Base64 pieces can be joined again by the store.
 * SplitIntoPieces encodes the bytes and cuts the text at 2,048 characters; a sender then labels
 * the pieces "1/n" to "n/n". CPieceStore collects them in sets told apart by name, answers each
 * Add with a result, and hands out the joined text with the piece that completes a set. A set has
 * to begin with its first piece, while the later ones may come in any order.
 */
#include "transport/protocol/base64.h"
#include "transport/protocol/piece_store.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using EResult = CPieceStore::EResult;

TEST(PieceSplit, CountsPiecesWithTheZero)
{
    struct Row {
        std::uint32_t bytes;
        std::size_t pieces;
        std::size_t lastLength;
    };
    // 10,264 bytes encode to 13,688 characters, which with the zero need seven pieces; six full
    // ones leave 1,400 characters for the last. An empty payload still gives one empty piece.
    const Row rows[] = {
        {240, 1, 320},
        {10264, 7, 13688 - 6 * 2048},
        {1536, 2, 0},  // Exactly 2,048 characters: the zero makes a second, empty piece.
        {0, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        std::vector<std::uint8_t> payload(row.bytes, 0xA5);
        const std::vector<std::string> pieces = SplitIntoPieces(payload.data(), row.bytes);
        ASSERT_EQ(pieces.size(), row.pieces);
        EXPECT_EQ(pieces.back().size(), row.lastLength);
        std::string joined;
        for (const std::string& piece : pieces)
            joined += piece;
        // The pieces hold no closing zero themselves, so plain joining gives back the encoded
        // text.
        EXPECT_EQ(joined, CBase64::EncodeText(payload.data(), row.bytes));
    }
}

TEST(PieceStore, JoinsTwoSendersInterleaved)
{
    std::vector<std::uint8_t> first(5000);
    std::vector<std::uint8_t> second(3500);
    std::iota(first.begin(), first.end(), 0);
    std::iota(second.begin(), second.end(), 7);
    const auto piecesA = SplitIntoPieces(first.data(), 5000);
    const auto piecesB = SplitIntoPieces(second.data(), 3500);
    // 5,000 bytes encode to 6,668 characters and 3,500 to 4,668, so the transfers end in different
    // rounds.
    ASSERT_EQ(piecesA.size(), 4u);
    ASSERT_EQ(piecesB.size(), 3u);

    CPieceStore store;
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < 4; ++i) {
        for (const auto* pieces : {&piecesA, &piecesB}) {
            // The shorter transfer has run out of pieces by the last round.
            if (i >= pieces->size()) continue;
            const std::string name = pieces == &piecesA ? "1" : "2";
            // Pieces are numbered from 1, so index 0 of four is "1/4".
            const std::string part = std::to_string(i + 1) + "/" + std::to_string(pieces->size());
            const CPieceStore::Outcome outcome = store.Add(10, name, part, (*pieces)[i]);
            EXPECT_NE(outcome.result, EResult::Rejected);
            if (outcome.result == EResult::Complete) joined.push_back(name + ":" + outcome.joined);
        }
    }
    ASSERT_EQ(joined.size(), 2u);
    // The second transfer completes in round three and the first in round four, so they are joined
    // in that order.
    EXPECT_EQ(joined[0], "2:" + CBase64::EncodeText(second.data(), 3500));
    EXPECT_EQ(joined[1], "1:" + CBase64::EncodeText(first.data(), 5000));
    // A completed set leaves the store.
    EXPECT_EQ(store.SetCount(), 0u);
}

TEST(PieceStore, RefusesBadNumbersAndIgnoresDuplicates)
{
    struct Step {
        const char* part;
        const char* data;
        EResult result;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        std::string joined;
    };
    // The limit is 64 pieces. An oversize transfer is reported at the first piece seen, and its
    // others count as duplicates until a new "1/65" starts it afresh. A repeated piece does not
    // replace the stored one: "X" is ignored and the result stays "abc". A first piece with
    // another count replaces the old set, so "3/3" is then refused, while a later piece with
    // another count is refused and leaves the set alone.
    const Row rows[] = {
        {"i > n", {{"3/2", "x", EResult::Rejected}}, ""},
        {"n = 0", {{"0/0", "x", EResult::Rejected}}, ""},
        {"no slash", {{"1", "x", EResult::Rejected}}, ""},
        {"too many pieces, told once", {{"1/65", "x", EResult::TooManyPieces}, {"2/65", "x", EResult::Duplicate},
                                        {"65/65", "x", EResult::Duplicate}, {"1/65", "y", EResult::TooManyPieces}}, ""},
        {"too many pieces seen first in the middle", {{"5/72", "x", EResult::TooManyPieces}, {"6/72", "x", EResult::Duplicate}}, ""},
        {"64 pieces allowed", {{"1/64", "x", EResult::Stored}}, ""},
        {"a piece without its first", {{"2/3", "x", EResult::Rejected}}, ""},
        {"duplicate", {{"1/3", "a", EResult::Stored}, {"2/3", "b", EResult::Stored}, {"2/3", "X", EResult::Duplicate},
                       {"3/3", "c", EResult::Complete}}, "abc"},
        {"another count is another transfer", {{"1/2", "a", EResult::Stored}, {"2/3", "b", EResult::Rejected},
                                               {"2/2", "b", EResult::Complete}}, "ab"},
        {"a new first piece drops the stale set", {{"1/3", "old", EResult::Stored}, {"2/3", "old", EResult::Stored},
                                                   {"1/2", "n", EResult::Stored}, {"3/3", "z", EResult::Rejected},
                                                   {"2/2", "ew", EResult::Complete}}, "new"},
        {"out of order completes when all are there", {{"1/3", "a", EResult::Stored}, {"3/3", "c", EResult::Stored},
                                                       {"2/3", "b", EResult::Complete}}, "abc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own store, because the steps share one name and would otherwise meet
        // the previous row's set.
        CPieceStore store;
        std::string joined;
        for (const Step& step : row.steps) {
            SCOPED_TRACE(step.part);
            const CPieceStore::Outcome outcome = store.Add(8, "pic", step.part, step.data);
            EXPECT_EQ(outcome.result, step.result);
            if (outcome.result == EResult::Complete) joined = outcome.joined;
        }
        EXPECT_EQ(joined, row.joined);
    }
}

TEST(PieceStore, HoldsABoundedNumberOfSets)
{
    CPieceStore store;
    // Each name opens a set of two pieces that is never finished, so nothing but the store's own
    // limit can keep the number down.
    for (int i = 0; i < 100; ++i)
        store.Add(10, std::to_string(i), "1/2", "x");
    EXPECT_EQ(store.SetCount(), CPieceStore::kMaxSets);
}
