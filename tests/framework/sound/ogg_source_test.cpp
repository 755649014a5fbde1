/*
 * Checks the Vorbis path from the bottom up: the in-memory stream with its seek rules, the
 * decoder, and the sound source built for clips. The source is tested in both modes, decoding
 * everything at open (TRUE) or as reads ask for it (FALSE). The first cuts clips exactly on
 * blocks, while the second ends them on the decoder's millisecond, so its sizes are compared with
 * a tolerance. ReadClip is the common driver: it reads a clip to its end and sums up the sizes.
 */
#include "framework/sound/ogg_source.h"

#include "framework/sound/ogg_decoder.h"
#include "framework/sound/ogg_mem_stream.h"
#include "platform/resource_table.h"
#include "tests/framework/sound/ogg_test_stream.h"
#include "tests/framework/sound/sound_test_support.h"

#include "tests/platform/support/device_root_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

struct SReadResult {
    DWORD total = 0;
    int reads = 0;
    DWORD largest = 0;
};

// Moves the position on by what each read gave, as a player would. The guard bounds the loop, so a
// source that never answers 0 yields a wrong total instead of hanging the test.
SReadResult ReadClip(CKtSoundSource& source, DWORD startMs, DWORD endMs, DWORD bufferSize = 4096)
{
    SReadResult result;
    std::vector<BYTE> buffer(bufferSize);
    KtPlayRequest request;
    request.buffer = buffer.data();
    request.startMs = startMs;
    request.endMs = endMs;
    for (int guard = 0; guard < 100000; ++guard) {
        request.size = bufferSize;
        const DWORD n = source.Read(&request);
        if (n == 0) break;
        request.position += n;
        result.total += n;
        result.largest = std::max(result.largest, n);
        ++result.reads;
    }
    return result;
}

TEST(OggMemStream, ReadsSeeksAndTellsWithinTheData)
{
    const char data[] = "0123456789";
    // The length of 10 leaves out the string's closing zero, so the digits are all that can be
    // read.
    COggMemStream* stream = COggMemStream::Create(data, 10);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(COggMemStream::Create(nullptr, 10), nullptr);
    char out[16] = {};

    struct Step {
        const char* name;
        ogg_int64_t offset;
        int whence;
        int result;
        long position;
    };
    // The steps build on each other, each starting where the last one ended: 4, then 4 + 3 = 7,
    // then 7 - 20, which is held at 0. An unknown whence fails and leaves the position at 10,
    // where the next read finds nothing.
    const Step steps[] = {
        {"set", 4, 0, 0, 4},
        {"current forward", 3, 1, 0, 7},
        {"current back before the start", -20, 1, 0, 0},
        {"end ignores the offset", -100, 2, 0, 10},
        {"set past the end", 50, 0, 0, 10},
        {"unknown whence", 1, 7, -1, 10},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(OggMemSeek(stream, step.offset, step.whence), step.result);
        EXPECT_EQ(OggMemTell(stream), step.position);
    }
    EXPECT_EQ(OggMemRead(out, 1, 4, stream), 0u) << "a read after the end gives nothing";
    OggMemSeek(stream, 8, 0);
    EXPECT_EQ(OggMemRead(out, 1, 4, stream), 2u);
    EXPECT_EQ(std::memcmp(out, "89", 2), 0);
    EXPECT_EQ(OggMemRead(nullptr, 1, 4, stream), 0u);
    EXPECT_EQ(OggMemTell(nullptr), -1);
    EXPECT_EQ(OggMemClose(stream), 0);
}

TEST(OggSource, DecodesEverythingAtOpenAndCutsClipsOnBlocks)
{
    const std::vector<std::uint8_t>& ogg = TestOggStream();
    // TestOggStream gives an empty vector when its file cannot be read; this stops the test there,
    // before that looks like a decoder failure.
    ASSERT_GT(ogg.size(), 1000u);
    CResourceRegistrar registrar(u"SOUND", 910, ogg.data(), ogg.size());
    CKtOggSource source(TRUE);
    ASSERT_TRUE(source.OpenResource(nullptr, 910, u"SOUND"));
    EXPECT_TRUE(SameWaveFormat(*source.GetFormat(), PcmFormat(2, 44100, 16)));
    EXPECT_EQ(source.GetLengthMs(), 1000u);
    // The start, byte 882, rounds up to 884 and the end is byte 1764, which leaves 880.
    EXPECT_EQ(ReadClip(source, 5, 10).total, 880u);
    EXPECT_EQ(ReadClip(source, 0, 1000).total, 176400u);
    EXPECT_EQ(ReadClip(source, 900, 5000).total, 17640u) << "never past the decoded end";

    // The decoded samples are the tone, not silence.
    std::vector<BYTE> buffer(4096);
    KtPlayRequest request;
    request.buffer = buffer.data();
    request.size = 4096;
    request.startMs = 500;
    request.endMs = 600;
    ASSERT_EQ(source.Read(&request), 4096u);
    int peak = 0;
    // Joins two bytes, low one first, into a signed 16-bit sample. The 4096 bytes hold 1024 sample
    // pairs, about 23 ms or ten waves of the 440 Hz tone, so its crest is sure to be among them.
    for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) {
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(buffer[i] | (buffer[i + 1] << 8)))));
    }
    // The tone's amplitude is 8000; the wide bounds leave room for what lossy coding changes.
    EXPECT_GT(peak, 6000);
    EXPECT_LT(peak, 10000);
}

TEST(OggSource, DecodesOnDemandUpToTheClipsEnd)
{
    const std::vector<std::uint8_t>& ogg = TestOggStream();
    ASSERT_GT(ogg.size(), 1000u);
    CResourceRegistrar registrar(u"SOUND", 911, ogg.data(), ogg.size());
    CKtOggSource source(FALSE);
    ASSERT_TRUE(source.OpenResource(nullptr, 911, u"SOUND"));
    EXPECT_EQ(source.GetLengthMs(), 1000u);

    struct Case {
        const char* name;
        DWORD startMs;
        DWORD endMs;
        DWORD expected;
    };
    // The rows share one source, so their order matters: the third starts again from 0 after the
    // stream has run out, and the last goes back to 200 ms after reading up to 250.
    const Case cases[] = {
        {"a middle clip", 200, 400, 35280},
        {"end 0 plays to the end of the stream", 500, 0, 88200},
        {"a clip from the start", 0, 250, 44100},
        {"again after seeking back", 200, 400, 35280},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const SReadResult result = ReadClip(source, row.startMs, row.endMs);
        // Ends stop on the decoder's millisecond: within one block of a millisecond of the target.
        EXPECT_NEAR(static_cast<double>(result.total), row.expected, 180.0);
        EXPECT_LE(result.largest, 4096u);
    }
}

TEST(OggSource, RefusesWhatIsNotAVorbisStream)
{
    const std::vector<std::uint8_t>& ogg = TestOggStream();
    ASSERT_GT(ogg.size(), 1000u);
    const std::vector<std::uint8_t> garbage(4000, 0x5A);
    std::vector<std::uint8_t> headersOnly(ogg.begin(), ogg.begin() + 64);
    std::vector<std::uint8_t> damaged = ogg;
    // Flips every 37th byte from 200 on, so the damage runs through the whole rest of the stream.
    for (std::size_t i = 200; i < damaged.size(); i += 37) damaged[i] ^= 0xFF;

    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
    };
    const Case cases[] = {{"garbage", &garbage}, {"cut in the headers", &headersOnly}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Lives for one row only, so the next row can register its own bytes under the same
        // number.
        CResourceRegistrar registrar(u"SOUND", 912, row.bytes->data(), row.bytes->size());
        for (BOOL decodeAll : {TRUE, FALSE}) {
            CKtOggSource source(decodeAll);
            EXPECT_FALSE(source.OpenResource(nullptr, 912, u"SOUND"));
            // A source whose open failed must still take a read and answer 0.
            EXPECT_EQ(ReadClip(source, 0, 100).total, 0u);
        }
    }
    // A stream damaged after its headers may open; whatever it decodes stays within its clip.
    CResourceRegistrar registrar(u"SOUND", 913, damaged.data(), damaged.size());
    for (BOOL decodeAll : {TRUE, FALSE}) {
        CKtOggSource source(decodeAll);
        // Either outcome of the open is accepted; only the amount read is bounded, at 100 ms of
        // sound plus the tolerance.
        if (source.OpenResource(nullptr, 913, u"SOUND")) {
            EXPECT_LE(ReadClip(source, 0, 100).total, 17640u + 180u);
        }
    }
    CKtOggSource missing(TRUE);
    EXPECT_FALSE(missing.OpenResource(nullptr, 914, u"SOUND"));
}

TEST(OggSource, OpensDeviceFiles)
{
    const std::vector<std::uint8_t>& ogg = TestOggStream();
    CDeviceRootEnv root;
    std::filesystem::create_directories(root.Root() + "/My Documents");
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before a source opens it.
    std::ofstream(root.Root() + "/My Documents/tone.ogg", std::ios::binary)
        .write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
    for (BOOL decodeAll : {TRUE, FALSE}) {
        SCOPED_TRACE(decodeAll);
        CKtOggSource source(decodeAll);
        ASSERT_TRUE(source.OpenFile(u"\\My Documents\\tone.ogg"));
        EXPECT_EQ(source.GetLengthMs(), 1000u);
        EXPECT_NEAR(static_cast<double>(ReadClip(source, 100, 200).total), 17640.0, 180.0);
        // Opens the missing file on the source that just played, so the read below would show any
        // sound kept from the first file.
        EXPECT_FALSE(source.OpenFile(u"\\My Documents\\missing.ogg"));
        EXPECT_EQ(ReadClip(source, 100, 200).total, 0u) << "a failed open leaves nothing to read";
    }
}

TEST(OggDecoder, ReportsTheStreamFormat)
{
    const std::vector<std::uint8_t>& ogg = TestOggStream();
    ASSERT_GT(ogg.size(), 1000u);
    COggDecoder decoder;
    EXPECT_FALSE(decoder.Open(nullptr, 10));
    // The same decoder is used after its failed open, which must not keep it from opening a good
    // stream.
    ASSERT_TRUE(decoder.Open(ogg.data(), static_cast<std::uint32_t>(ogg.size())));
    // 44100 samples a second, times 2 channels, times 2 bytes.
    EXPECT_EQ(decoder.GetFormat()->nAvgBytesPerSec, 176400u);
    EXPECT_EQ(decoder.GetFormat()->nBlockAlign, 4);
    EXPECT_EQ(decoder.GetLengthMs(), 1000u);
    decoder.Close();
    EXPECT_FALSE(decoder.IsOpen());
}

}  // namespace
