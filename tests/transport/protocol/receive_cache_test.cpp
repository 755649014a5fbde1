/*
 * Checks how whole frames are cut out of a byte stream that arrives in arbitrary blocks. Append
 * adds a block, and CutFrames or Cut then takes out what is complete, leaving a partial frame as
 * the text for the next read. CutFrames returns usable frames and counts the oversize ones as
 * dropped, while Cut also returns the start of an oversize frame, marked as too long. DropJunk
 * trims what can no longer become part of a frame.
 */
#include "transport/protocol/receive_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Cuts after each block, as a reader would after each receive, so a frame split over blocks has to
// survive several cuts.
std::vector<std::string> Feed(CReceiveCache& cache, const std::vector<std::string>& blocks)
{
    std::vector<std::string> frames;
    for (const std::string& block : blocks) {
        cache.Append(block.data(), block.size());
        for (std::string& frame : cache.CutFrames())
            frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace

TEST(ReceiveCache, CutsFramesOutOfTheStream)
{
    struct Row {
        const char* name;
        std::vector<std::string> blocks;
        std::vector<std::string> frames;
        std::string left;
    };
    // An opening tag inside an unfinished frame starts over, so the broken frame is lost and the
    // good one comes out. The length of 25 in the last row takes in the zero between two frames of
    // 12 characters.
    const Row rows[] = {
        {"two frames in one read", {"<g44>1<p>a</p></g44><g44>2</g44>"}, {"<g44>1<p>a</p></g44>", "<g44>2</g44>"}, ""},
        {"a frame split across reads", {"<g44>7<p>", "1</p></g", "44>"}, {"<g44>7<p>1</p></g44>"}, ""},
        {"junk before a frame", {"HTTP/1.1 200 OK\r\n\r\n<g44>12<p>Keep-Alive</p></g44>"}, {"<g44>12<p>Keep-Alive</p></g44>"}, ""},
        {"a damaged frame then a good one", {"<g44>5<p>bro", "<g44>6<p>ok</p></g44>"}, {"<g44>6<p>ok</p></g44>"}, ""},
        {"a close without an open", {"</g44>x<g44>3</g44>"}, {"<g44>3</g44>"}, ""},
        {"a partial frame stays", {"<g44>1</g44><g44>2<p>"}, {"<g44>1</g44>"}, "<g44>2<p>"},
        {"text after a zero byte is ignored", {std::string("<g44>1</g44>\0<g44>2</g44>", 25)}, {"<g44>1</g44>"}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CReceiveCache cache;
        EXPECT_EQ(Feed(cache, row.blocks), row.frames);
        EXPECT_EQ(cache.Text(), row.left);
    }
}

TEST(ReceiveCache, DropsOversizeFramesAndOverflow)
{
    CReceiveCache cache;
    const std::string big = "<g44>6<p>" + std::string(2490, 'x') + "</p></g44>";  // 2,505 bytes.
    // The oversize frame arrives in two blocks and is dropped once its end is seen; the small
    // frame after it still comes out.
    const std::vector<std::string> frames = Feed(cache, {big.substr(0, 2000), big.substr(2000), "<g44>2</g44>"});
    EXPECT_EQ(frames, std::vector<std::string>{"<g44>2</g44>"});
    EXPECT_EQ(cache.DroppedFrames(), 1u);

    // Cut keeps the start of a frame too long to use, so that its reader can tell its sender.
    CReceiveCache told;
    told.Append(big.data(), big.size());
    const std::vector<CReceiveCache::CutFrame> cut = told.Cut();
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_TRUE(cut[0].tooLong);
    EXPECT_TRUE(cut[0].text.starts_with("<g44>6<p>xx"));

    // A block that would pass 5,000 bytes empties the cache first: the partial frame is lost.
    CReceiveCache full;
    const std::string partial = "<g44>6<p>" + std::string(2400, 'y');
    const std::string filler(2400, 'z');
    Feed(full, {partial, filler});
    // The cache holds 2,409 + 2,400 = 4,809 bytes, and this block of 322 would make 5,131. After
    // the emptying, the block's first closing tag has no opening and is passed over, so the small
    // frame alone is cut.
    EXPECT_EQ(Feed(full, {std::string(300, 'w') + "</p></g44><g44>3</g44>"}), std::vector<std::string>{"<g44>3</g44>"});
}

TEST(ReceiveCache, DropsJunkAndGivesBackStorageWhenAsked)
{
    struct Row {
        const char* name;
        std::string text;
        std::string left;
    };
    // Without an opening tag the last four bytes stay, one fewer than "<g44>" has, since they may
    // be the beginning of a tag split across reads.
    const Row rows[] = {
        {"junk in front of a partial frame", "HTTP/1.1 200 OK\r\n\r\n<g44>1<p>", "<g44>1<p>"},
        {"only junk: a start may be arriving", "abcdefgh", "efgh"},
        {"a start split across reads", "abc<g4", "c<g4"},
        {"the later of two starts begins the frame", "<g44>1<g44>2<p>", "<g44>2<p>"},
        {"nothing to drop", "<g4", "<g4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CReceiveCache cache;
        cache.Append(row.text.data(), row.text.size());
        EXPECT_TRUE(cache.Cut().empty());
        cache.DropJunk();
        EXPECT_EQ(cache.Text(), row.left);
        // A frame that had begun still comes out whole.
        const std::vector<std::string> frames = Feed(cache, {"</g44>"});
        // The other rows hold no complete opening tag, so the closing tag just fed ends nothing
        // that could be compared.
        if (row.left.starts_with("<g44>")) {
            EXPECT_EQ(frames, std::vector<std::string>{row.left + "</g44>"});
        }
    }

    // A frame too long to use made the text grow; once it is cut, a cache that keeps 1 KB gives
    // the rest back, and one that keeps its storage (the client's) does not.
    const std::string big = "<g44>6<p>" + std::string(20000, 'x') + "</p></g44>";
    CReceiveCache giving(1 << 16, 2500, 1024);
    CReceiveCache keeping(1 << 16, 2500);
    for (CReceiveCache* cache : {&giving, &keeping}) {
        // The 20,019 bytes arrive in five blocks, and substr shortens the last one. The text has
        // to grow past the frame limit because the end of the frame comes with the fifth block.
        for (std::size_t at = 0; at < big.size(); at += 4096)
            Feed(*cache, {big.substr(at, 4096)});
        EXPECT_EQ(cache->DroppedFrames(), 1u);
        EXPECT_TRUE(cache->Text().empty());
    }
    EXPECT_LE(giving.Text().capacity(), 1024u);
    EXPECT_GE(keeping.Text().capacity(), big.size());
}
