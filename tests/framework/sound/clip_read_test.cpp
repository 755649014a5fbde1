/*
 * Checks that ReadPcmClip turns a range in milliseconds into byte offsets on whole blocks and
 * hands the clip out in pieces no larger than the buffer. ReadWhole calls it until it answers 0
 * and adds up what came; the tests compare that sum and the clip's first byte with offsets worked
 * out by hand. The samples come from CountingBytes, so the first byte shows where the clip began.
 */
#include "framework/sound/clip_read.h"

#include "tests/framework/sound/sound_test_support.h"

#include <gtest/gtest.h>

namespace {

// Reads a whole clip the way the play loop does; answers the bytes and their first offset.
struct SClip {
    std::size_t total = 0;
    int firstByte = -1;
    int reads = 0;
};

SClip ReadWhole(const std::vector<BYTE>& pcm, const WAVEFORMATEX& format, DWORD startMs, DWORD endMs, DWORD bufferSize)
{
    SClip clip;
    std::vector<BYTE> buffer(bufferSize);
    KtPlayRequest request;
    request.buffer = buffer.data();
    request.startMs = startMs;
    request.endMs = endMs;
    for (;;) {
        // Size goes in as the room in the buffer and comes back as the bytes written, so it is set
        // anew each time; otherwise one short read would shrink the next.
        request.size = bufferSize;
        const DWORD n = ReadPcmClip(pcm.data(), pcm.size(), format, &request);
        if (n == 0) break;
        EXPECT_EQ(request.size, n);
        if (clip.firstByte < 0) clip.firstByte = buffer[0];
        clip.total += n;
        request.position += n;
        ++clip.reads;
    }
    return clip;
}

TEST(ClipRead, CutsClipsOnWholeBlocks)
{
    const WAVEFORMATEX stereo = PcmFormat(2, 44100, 16);
    const std::vector<BYTE> second = CountingBytes(176400);
    struct Case {
        const char* name;
        DWORD startMs;
        DWORD endMs;
        DWORD bufferSize;
        std::size_t total;
        int firstByte;  // -1: nothing read.
    };
    // At 176400 bytes a second, 900 ms is byte 158760, already on a 4-byte block, and the end is
    // held to the recording's last byte.
    const Case cases[] = {
        // Byte 882 rounds up to 884; 1764 is on a block already.
        {"5 to 10 ms", 5, 10, 4096, 880, 884 % 251},
        {"several reads", 0, 500, 4096, 88200, 0},
        {"end before start", 10, 5, 4096, 0, -1},
        {"empty range", 7, 7, 4096, 0, -1},
        {"end past the recording", 900, 2000, 4096, 176400 - 158760, 158760 % 251},
        {"start past the recording", 1500, 2000, 4096, 0, -1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const SClip clip = ReadWhole(second, stereo, row.startMs, row.endMs, row.bufferSize);
        EXPECT_EQ(clip.total, row.total);
        EXPECT_EQ(clip.firstByte, row.firstByte);
    }
}

TEST(ClipRead, LongRecordingsDoNotOverflowTheByteOffsets)
{
    // 30 s into CD-quality stereo is beyond 32-bit products of ms and byte rate.
    const WAVEFORMATEX stereo = PcmFormat(2, 44100, 16);
    const std::vector<BYTE> pcm = CountingBytes(176400 * 31);
    // 30000 * 176400 / 1000 is byte 5292000, and 10 ms more add 1764 bytes. The 31st second keeps
    // the clip inside the recording.
    const SClip clip = ReadWhole(pcm, stereo, 30000, 30010, 4096);
    EXPECT_EQ(clip.total, 1764u);
    EXPECT_EQ(clip.firstByte, static_cast<int>((176400u * 30) % 251));
}

TEST(ClipRead, RefusesFormatsWithoutRateOrBlock)
{
    WAVEFORMATEX broken = PcmFormat(2, 44100, 16);
    broken.nBlockAlign = 0;
    const std::vector<BYTE> pcm = CountingBytes(1000);
    EXPECT_EQ(ReadWhole(pcm, broken, 0, 5, 4096).total, 0u);
    // The format is made afresh so that each refusal rests on one zeroed field alone.
    broken = PcmFormat(2, 44100, 16);
    broken.nAvgBytesPerSec = 0;
    EXPECT_EQ(ReadWhole(pcm, broken, 0, 5, 4096).total, 0u);
}

}  // namespace
