/*
 * Checks how the music player chooses segments, obeys the mute setting, plays, fades and stops.
 * The player works on a play thread of its own, while the test thread moves the virtual clock and
 * the base fixture records the bytes that reach the null sink. SleepUntil lets virtual time pass
 * until something has happened; WaitForNullSink and Eventually let the other threads catch up
 * before a check. The recording's bytes tell their own position, so the tests can name the segment
 * behind each second played.
 */
#include "framework/sound/music_player.h"

#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/resource_table.h"
#include "tests/framework/sound/sound_test_support.h"
#include "tests/platform/support/device_root_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

TEST(MusicSegments, OpeningFirstThenNeverTheSameTwiceWithThreeOrMore)
{
    std::minstd_rand random(7);
    struct Case {
        const char* name;
        DWORD count;
        DWORD current;
        std::set<DWORD> possible;
    };
    const Case cases[] = {
        {"one segment repeats", 1, 0, {0}},
        {"two: the second follows the opening", 2, 0, {1}},
        {"two: the second follows itself", 2, 1, {1}},
        {"four: after the opening, any other", 4, 0, {1, 2, 3}},
        {"four: the opening's copy may follow it", 4, 1, {2, 3}},
        {"four: never the same again", 4, 3, {1, 2}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::set<DWORD> seen;
        // The fixed seed makes the 400 draws the same in every run, and they are plenty to meet up
        // to three possible values. Comparing whole sets catches both an index that must not come
        // and one that never does.
        for (int i = 0; i < 400; ++i) seen.insert(NextSegmentIndex(row.current, row.count, random));
        EXPECT_EQ(seen, row.possible);
    }
}

// Creates the key or opens the one already there, so it can be called repeatedly. A failed ASSERT
// here leaves only this function; the calling test runs on, marked as failed.
void WriteMute(DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Volume", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"Mute", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

TEST(MusicAllowed, FollowsTheMuteSetting)
{
    CDeviceRootEnv root;
    EXPECT_TRUE(IsMusicAllowed()) << "no volume key: allowed";
    struct Case {
        DWORD mute;
        BOOL allowed;
    };
    // Only the bit of value 2 counts in these rows: 2 and 7 have it and allow music, while 0, 1
    // and 4 lack it.
    const Case cases[] = {{0, FALSE}, {1, FALSE}, {2, TRUE}, {7, TRUE}, {4, FALSE}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.mute);
        WriteMute(row.mute);
        EXPECT_EQ(IsMusicAllowed(), row.allowed);
    }
}

// Four segments of a 3-second WAVE recording, as the menu lays out its music.
class MusicPlayerTest : public CSoundTest {
protected:
    void SetUp() override
    {
        CSoundTest::SetUp();
        // One byte a sample at 8000 Hz makes a second exactly 8000 bytes, so 24000 bytes last the
        // 3 seconds that the segments divide.
        m_wave = MakeWave(PcmFormat(1, 8000, 8), CountingBytes(24000));
        m_registrar = std::make_unique<CResourceRegistrar>(u"SOUND", 920, m_wave.data(), m_wave.size());
    }
    void TearDown() override
    {
        m_registrar.reset();
        CSoundTest::TearDown();
    }

    // Gives index 0 and index 1 the same first second. The choice of segments does not come back
    // to index 0 when there are several, so the copy at index 1 is what lets the opening's music
    // be heard again later.
    void OpenWithSegments(CKtMusicPlayer& player)
    {
        ASSERT_TRUE(player.OpenResource(nullptr, 920, u"SOUND", CKtMusicPlayer::kWaveSource));
        player.InsertSegment(0, 1000);
        player.AddSegment(0, 1000);
        player.AddSegment(1000, 2000);
        player.AddSegment(2000, 3000);
    }

    CDeviceRootEnv m_root;
    std::vector<BYTE> m_wave;
    // Declared after m_wave, so it is destroyed before the bytes it was given, even if TearDown
    // has not reset it.
    std::unique_ptr<CResourceRegistrar> m_registrar;
};

TEST_F(MusicPlayerTest, PlaysTheOpeningThenWholeSegmentsUntilStopped)
{
    CKtMusicPlayer player;
    OpenWithSegments(player);
    player.SeedSegmentChoice(3);
    EXPECT_TRUE(player.IsStopped());
    ASSERT_TRUE(player.Start());
    EXPECT_FALSE(player.IsStopped());
    EXPECT_TRUE(player.Start()) << "a second start keeps the music playing";
    // Five segments of 8000 bytes take five virtual seconds but little real time.
    ASSERT_TRUE(SleepUntil([&] { return PlayedSize() >= 5 * 8000; }));
    EXPECT_TRUE(player.Stop(FALSE));
    EXPECT_TRUE(player.IsStopped());

    // Every whole second played is one of the segments, the opening first, and none plays twice
    // in a row except the opening's copy right after it.
    const std::vector<BYTE> played = Played();
    std::vector<int> order;
    for (std::size_t at = 0; at + 8000 <= played.size(); at += 8000) {
        // The first byte names the segment: 0 for the first second, 8000 % 251 = 219 for the
        // second and 16000 % 251 = 187 for the third. Any other byte is taken for the third and
        // then fails the full comparison below.
        const int segment = played[at] == 0 ? 0 : (played[at] == (8000 % 251) ? 1 : 2);
        const std::vector<BYTE> expected = CountingBytes(8000, static_cast<std::size_t>(segment) * 8000);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), played.begin() + static_cast<std::ptrdiff_t>(at)))
            << "second " << at / 8000;
        order.push_back(segment);
    }
    ASSERT_GE(order.size(), 5u);
    EXPECT_EQ(order[0], 0);
    // Starts at 2 because the first two seconds may both be the opening's music: index 0, then its
    // copy at index 1.
    for (std::size_t i = 2; i < order.size(); ++i) EXPECT_TRUE(order[i] != order[i - 1] || order[i] == 0);

    // Nothing plays after the stop: the voice's device is closed, and time passing brings no more.
    EXPECT_EQ(ActiveAudioSink(), EAudioSink::Automatic) << "no device is open";
    const std::size_t atStop = PlayedSize();
    CPlatformClock::AdvanceBy(10000);
    WaitForNullSink();
    EXPECT_EQ(PlayedSize(), atStop);
}

TEST_F(MusicPlayerTest, FadeRunsOnThePlayThreadThenRestoresTheVolume)
{
    CKtMusicPlayer player;
    OpenWithSegments(player);
    player.Voice().SetVolume(0xFFFFFFFF);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(SleepUntil([&] { return PlayedSize() > 0; }));

    // The caller gets control back at once: no virtual time passes in Stop.
    const std::uint64_t before = CPlatformClock::NowMs();
    EXPECT_TRUE(player.Stop(TRUE));
    EXPECT_EQ(CPlatformClock::NowMs(), before);
    EXPECT_FALSE(player.IsStopped()) << "it plays on while it fades";
    EXPECT_TRUE(player.Stop(TRUE)) << "a second fade request changes nothing";

    // The volume falls by a sixteenth of each channel every 100 ms, to silence after 17 steps. Only
    // this thread moves the virtual clock: each step is let pass and then waited for, so every
    // level is seen, whatever the machine's load.
    DWORD expected = 0xFFFFFFFF;
    for (int step = 1; step <= 16; ++step) {
        SCOPED_TRACE(step);
        // One subtraction lowers both channels, since neither 16-bit half drops below zero and
        // borrows from the other: 0xFFFF less 16 times 0x0FFF leaves 0x000F. The first step gives
        // 0xF000F000.
        expected -= 0x0FFF0FFF;
        // Stopping 1 ms short of the step shows that the old level still holds; the last
        // millisecond then brings the new one.
        CPlatformClock::AdvanceBy(99);
        WaitForNullSink();
        EXPECT_EQ(player.Voice().GetVolume(), expected + 0x0FFF0FFF) << "not before its time";
        CPlatformClock::AdvanceBy(1);
        // Waits in real time, because the play thread must first wake up and set the volume after
        // the clock has moved.
        ASSERT_TRUE(Eventually([&] { return player.Voice().GetVolume() == expected; }));
        EXPECT_FALSE(player.IsStopped());
    }
    EXPECT_EQ(expected, 0x000F000Fu) << "the last step before silence";
    CPlatformClock::AdvanceBy(100);
    ASSERT_TRUE(Eventually([&] { return player.IsStopped(); }));
    EXPECT_EQ(CPlatformClock::NowMs() - before, 1700u) << "17 steps of 100 ms";
    EXPECT_EQ(player.Voice().GetVolume(), 0xFFFFFFFFu);
    EXPECT_EQ(player.Voice().GetState(), CKtWaveOut::kClosed);

    // Nothing plays after the fade; a fade on a stopped player returns at once.
    EXPECT_EQ(ActiveAudioSink(), EAudioSink::Automatic) << "no device is open";
    const std::size_t atEnd = PlayedSize();
    const std::uint64_t stoppedAt = CPlatformClock::NowMs();
    EXPECT_TRUE(player.Stop(TRUE));
    EXPECT_EQ(CPlatformClock::NowMs(), stoppedAt);
    CPlatformClock::AdvanceBy(5000);
    WaitForNullSink();
    EXPECT_EQ(PlayedSize(), atEnd);
}

TEST_F(MusicPlayerTest, AStopDuringAFadeEndsItAtOnceAndRestoresTheVolume)
{
    CKtMusicPlayer player;
    OpenWithSegments(player);
    player.Voice().SetVolume(0x80008000);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.Stop(TRUE));
    // At 0x8000 a channel, a sixteenth is 0x0800, so the fade needs about 16 steps. These 500 ms
    // end in the middle of it, with the volume already lowered and the player still running.
    for (int i = 0; i < 5; ++i) Sleep(100);
    EXPECT_FALSE(player.IsStopped());
    EXPECT_TRUE(player.Stop(FALSE));
    EXPECT_TRUE(player.IsStopped());
    EXPECT_EQ(player.Voice().GetVolume(), 0x80008000u);

    // And it starts again afterwards.
    ASSERT_TRUE(player.Start());
    EXPECT_FALSE(player.IsStopped());
}

TEST_F(MusicPlayerTest, FadeEndsEvenFromAVeryLowVolume)
{
    CKtMusicPlayer player;
    OpenWithSegments(player);
    player.Voice().SetVolume(0x000F000F);  // A sixteenth of each channel rounds to nothing.
    ASSERT_TRUE(player.Start());
    EXPECT_TRUE(player.Stop(TRUE));
    // A step of zero would never reach silence. SleepUntil gives up after 20000 rounds, so an
    // endless fade fails the test instead of hanging it.
    ASSERT_TRUE(SleepUntil([&] { return player.IsStopped(); }));
    EXPECT_EQ(player.Voice().GetVolume(), 0x000F000Fu);
}

TEST_F(MusicPlayerTest, StaysStoppedWhileMusicIsMuted)
{
    WriteMute(0);
    CKtMusicPlayer player;
    OpenWithSegments(player);
    EXPECT_FALSE(player.Start());
    EXPECT_TRUE(player.IsStopped());
    // The same player starts without being opened again, so Start must read the setting at each
    // call.
    WriteMute(2);
    EXPECT_TRUE(player.Start());
    EXPECT_FALSE(player.IsStopped());
}

TEST_F(MusicPlayerTest, OpensOnlyKnownSourcesAndPlaysSilentlyWithoutOne)
{
    CKtMusicPlayer player;
    // The first call names a source kind that is not known, the second a resource that was not
    // registered; both leave the player without a source.
    EXPECT_FALSE(player.OpenResource(nullptr, 920, u"SOUND", 3));
    EXPECT_FALSE(player.OpenResource(nullptr, 921, u"SOUND", CKtMusicPlayer::kOggSource));
    player.AddSegment(0, 1000);
    ASSERT_TRUE(player.Start());
    // The second segment begins only once the first one's time has passed in silence.
    ASSERT_TRUE(SleepUntil([&] { return player.SegmentsBegun() >= 2; }));
    WaitForNullSink();
    EXPECT_EQ(ActiveAudioSink(), EAudioSink::Automatic) << "no device is open";
    EXPECT_FALSE(player.IsStopped()) << "the music goes on, silently";
    EXPECT_TRUE(player.Stop(FALSE));
    EXPECT_EQ(PlayedSize(), 0u);
}

}  // namespace
