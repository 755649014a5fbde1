/*
 * Decodes the effect bank and the menu music and checks their format, their length and how loud
 * each clip is, then plays the music through the player and checks what came out. The first two
 * tests read a clip block by block with MeasureClip, which returns its size in bytes and its
 * highest sample. The last test lays out an opening and the segments, waits until two segments'
 * worth of bytes has been played, and looks for sound in each stretch.
 */
#include "framework/sound/ogg_source.h"
#include "framework/sound/music_player.h"
#include "resources/sounds/sound_layout.h"
#include "tests/framework/sound/sound_test_support.h"
#include "tests/platform/support/device_root_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

struct SClipLevel {
    DWORD bytes = 0;
    int peak = 0;
};

// Reads the clip to its end in blocks of 4096 bytes. The request carries the progress: its
// position grows by what each read delivered, and a read of 0 bytes ends the clip.
SClipLevel MeasureClip(CKtSoundSource& source, DWORD startMs, DWORD endMs)
{
    SClipLevel level;
    std::vector<BYTE> buffer(4096);
    KtPlayRequest request;
    request.buffer = buffer.data();
    request.startMs = startMs;
    request.endMs = endMs;
    // The bound ends the test even if a source keeps delivering; 100,000 full blocks are about 400
    // MB.
    for (int guard = 0; guard < 100000; ++guard) {
        request.size = static_cast<DWORD>(buffer.size());
        const DWORD n = source.Read(&request);
        if (n == 0) break;
        // Samples are 16 bits, low byte first, so the loop needs a whole pair of bytes. Widening
        // to int before abs matters for -32768, whose magnitude does not fit in 16 bits.
        for (DWORD i = 0; i + 1 < n; i += 2) {
            const auto sample = static_cast<std::int16_t>(buffer[i] | (buffer[i + 1] << 8));
            level.peak = std::max(level.peak, std::abs(static_cast<int>(sample)));
        }
        request.position += n;
        level.bytes += n;
    }
    return level;
}

TEST(SoundBanks, EffectBankHoldsEveryEffectInItsClip)
{
    CKtOggSource bank(TRUE);
    ASSERT_TRUE(bank.OpenResource(nullptr, kEffectBankId, u"SOUND"));
    const WAVEFORMATEX& format = *bank.GetFormat();
    EXPECT_EQ(format.nChannels, kBankChannels);
    EXPECT_EQ(format.nSamplesPerSec, static_cast<DWORD>(kBankSampleRate));
    EXPECT_EQ(bank.GetLengthMs(), kEffectBankMs);

    for (const SEffectClip& clip : kEffectClips) {
        SCOPED_TRACE("effect " + std::to_string(clip.id) + " at " + std::to_string(clip.startMs));
        const SClipLevel level = MeasureClip(bank, clip.startMs, clip.endMs);
        // 44,100 frames a second of 4 bytes each make 176.4 bytes a millisecond. The tolerance is
        // two frames, because clip ends fall on whole frames: 96 ms would be 16,934.4 bytes, yet
        // the cushion clip below yields 16,932.
        EXPECT_NEAR(static_cast<double>(level.bytes), (clip.endMs - clip.startMs) * 176.4, 8.0);
        if (clip.id == 0) {
            EXPECT_LT(level.peak, 300) << "the unused range is silent";
        } else {
            EXPECT_GT(level.peak, 2000) << "the effect is audible";
        }
    }
    // The cushion effect: 96 ms, from byte 785,156 to byte 802,088.
    EXPECT_EQ(MeasureClip(bank, 4451, 4547).bytes, 16932u);
}

TEST(SoundBanks, MenuMusicPlaysItsThreeSegmentsOnDemand)
{
    CKtOggSource music(FALSE);
    ASSERT_TRUE(music.OpenResource(nullptr, kMenuMusicId, u"SOUND"));
    EXPECT_EQ(music.GetLengthMs(), kMenuMusicMs);
    EXPECT_EQ(music.GetFormat()->nSamplesPerSec, static_cast<DWORD>(kMusicSampleRate));
    for (int segment = 0; segment < kMenuMusicSegments; ++segment) {
        SCOPED_TRACE(segment);
        const DWORD start = segment * kMenuMusicSegmentMs;
        const SClipLevel level = MeasureClip(music, start, start + kMenuMusicSegmentMs);
        EXPECT_NEAR(static_cast<double>(level.bytes), kMenuMusicSegmentMs * kMusicSampleRate * 4 / 1000.0, 180.0);
        EXPECT_GT(level.peak, 4000);
    }
}

class MenuMusicPlayerTest : public CSoundTest {};

TEST_F(MenuMusicPlayerTest, PlaysTheBankAsTheMenuLaysItOut)
{
    CDeviceRootEnv root;
    CKtMusicPlayer player;
    ASSERT_TRUE(player.OpenResource(nullptr, kMenuMusicId, u"SOUND", CKtMusicPlayer::kOggSource));
    player.InsertSegment(0, kMenuMusicSegmentMs);
    // The range used as the opening is added again here as segment 0, so the second stretch may
    // repeat it. The check below only asks for sound, not for a certain segment.
    for (int segment = 0; segment < kMenuMusicSegments; ++segment) {
        player.AddSegment(segment * kMenuMusicSegmentMs, (segment + 1) * kMenuMusicSegmentMs);
    }
    ASSERT_TRUE(player.Start());
    // The opening and the first drawn segment: about 16 s of 16-bit stereo, with sound in both.
    constexpr std::size_t kSegmentBytes = std::size_t{kMenuMusicSegmentMs} * kMusicSampleRate * 4 / 1000;
    // Stopping earlier could leave fewer bytes than the loop below indexes, so a time-out must end
    // the test here.
    ASSERT_TRUE(SleepUntil([&] { return PlayedSize() >= 2 * kSegmentBytes; }));
    EXPECT_TRUE(player.Stop(FALSE));
    const std::vector<BYTE> played = Played();
    for (std::size_t segment = 0; segment < 2; ++segment) {
        SCOPED_TRACE(segment);
        int peak = 0;
        for (std::size_t i = segment * kSegmentBytes; i + 1 < (segment + 1) * kSegmentBytes - 8000; i += 2) {
            peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(played[i] | (played[i + 1] << 8)))));
        }
        EXPECT_GT(peak, 4000);
    }
}

}  // namespace
