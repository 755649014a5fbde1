#include "framework/sound/wave_out.h"

#include "framework/sound/sound_thread.h"
#include "tests/framework/sound/sound_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kBufferSize = 4096;
constexpr DWORD kBufferCount = 4;

const WAVEFORMATEX kStereo = PcmFormat(2, 44100, 16);

class WaveOutTest : public CSoundTest {};

TEST_F(WaveOutTest, PlaysAClipWholeAndInOrder)
{
    // Two seconds; the clip 100..600 ms is 88,200 bytes: many times the ring.
    CMemorySource source(kStereo, CountingBytes(352800));
    CKtWaveOut voice(kBufferSize, kBufferCount);
    EXPECT_EQ(voice.GetState(), CKtWaveOut::kClosed);
    ASSERT_TRUE(voice.Play(&source, CKtWaveOut::kPlayWait, 100, 600));
    EXPECT_EQ(voice.GetState(), CKtWaveOut::kDone);
    EXPECT_EQ(voice.FreeCount(), kBufferCount);
    EXPECT_EQ(Played(), CountingBytes(88200, 17640));
}

TEST_F(WaveOutTest, AShortClipLeavesBuffersPendingUntilTheDeviceIsDone)
{
    CMemorySource source(kStereo, CountingBytes(176400));
    CKtWaveOut voice(kBufferSize, kBufferCount);
    const std::uint64_t before = CPlatformClock::NowMs();
    ASSERT_TRUE(voice.Play(&source, 0, 5, 10));
    // The whole range went into one buffer; the virtual clock has not moved, so it still plays.
    EXPECT_EQ(CPlatformClock::NowMs(), before);
    EXPECT_EQ(voice.GetState(), CKtWaveOut::kBuffersPending);
    EXPECT_EQ(voice.FreeCount(), kBufferCount - 1);
    EXPECT_TRUE(SleepUntil([&] { return voice.GetState() == CKtWaveOut::kDone; }));
    EXPECT_EQ(voice.FreeCount(), kBufferCount);
    EXPECT_EQ(Played(), CountingBytes(880, 884));
}

TEST_F(WaveOutTest, ANewPlayCutsPendingBuffersAndAQueuedOneFollowsWithoutAGap)
{
    CMemorySource source(kStereo, CountingBytes(176400));
    {
        CKtWaveOut voice(kBufferSize, kBufferCount);
        ASSERT_TRUE(voice.Play(&source, 0, 0, 10));
        ASSERT_EQ(voice.GetState(), CKtWaveOut::kBuffersPending);
        ASSERT_TRUE(voice.Play(&source, CKtWaveOut::kPlayWait, 500, 510));
        EXPECT_EQ(Played(), CountingBytes(1764, 88200)) << "the first clip was cut before it was heard";
    }
    const std::size_t cutSize = PlayedSize();
    {
        CKtWaveOut voice(kBufferSize, kBufferCount);
        ASSERT_TRUE(voice.Play(&source, 0, 0, 10));
        ASSERT_TRUE(voice.Play(&source, CKtWaveOut::kPlayQueue | CKtWaveOut::kPlayWait, 10, 20));
        const std::vector<BYTE> played = Played();
        EXPECT_EQ(std::vector<BYTE>(played.begin() + static_cast<std::ptrdiff_t>(cutSize), played.end()),
                  CountingBytes(3528, 0))
            << "both clips, back to back";
    }
}

TEST_F(WaveOutTest, BackgroundPlaysCanBeRefusedOrStopped)
{
    CMemorySource longSound(kStereo, CountingBytes(176400 * 5));
    CMemorySource shortSound(kStereo, CountingBytes(17640));
    CKtWaveOut voice(kBufferSize, kBufferCount);

    // The caller fills the ring and returns at once; the virtual clock has not moved, so the voice
    // is certainly still playing.
    longSound.CloseGate(static_cast<int>(kBufferCount));
    ASSERT_TRUE(voice.Play(&longSound, CKtWaveOut::kPlayOwnThread, 0, 5000));
    EXPECT_EQ(longSound.Reads(), static_cast<int>(kBufferCount));
    EXPECT_EQ(voice.GetState(), CKtWaveOut::kPlaying);

    EXPECT_FALSE(voice.Play(&shortSound, CKtWaveOut::kPlayOwnThread | CKtWaveOut::kPlayNoInterrupt, 0, 50));
    EXPECT_EQ(shortSound.Reads(), 0);
    EXPECT_EQ(voice.GetState(), CKtWaveOut::kPlaying);

    // The first buffer comes back and its refill is held in the read; a stop from another thread
    // ends the play once the read returns.
    CPlatformClock::AdvanceBy(30);
    longSound.WaitAtGate();
    std::thread stopper([&] { voice.Stop(); });
    EXPECT_TRUE(Eventually([&] { return voice.StopsUnderWay() == 1; }));
    EXPECT_EQ(voice.GetState(), CKtWaveOut::kPlaying) << "the stop waits for the refill";
    longSound.OpenGate();
    stopper.join();
    EXPECT_EQ(voice.GetState(), CKtWaveOut::kDone);
    EXPECT_EQ(voice.FreeCount(), kBufferCount);
    EXPECT_LT(PlayedSize(), 176400u * 5);

    // The voice plays again afterwards, to the end.
    ASSERT_TRUE(voice.Play(&shortSound, CKtWaveOut::kPlayOwnThread, 0, 100));
    EXPECT_TRUE(SleepUntil([&] { return voice.GetState() == CKtWaveOut::kDone; }));
    const std::vector<BYTE> played = Played();
    ASSERT_GE(played.size(), 17640u);
    EXPECT_EQ(std::vector<BYTE>(played.end() - 17640, played.end()), CountingBytes(17640));
}

TEST_F(WaveOutTest, StartingABackgroundPlayNeverWaitsForTheDevice)
{
    // On the program's thread under the virtual clock any wait for the device would let virtual
    // time pass: a clock that stands still shows that nothing waited.
    CMemorySource source(kStereo, CountingBytes(176400));
    CKtWaveOut voice(kBufferSize, kBufferCount);
    const std::uint64_t before = CPlatformClock::NowMs();
    ASSERT_TRUE(voice.Play(&source, CKtWaveOut::kPlayOwnThread, 0, 10));
    EXPECT_EQ(voice.GetState(), CKtWaveOut::kBuffersPending) << "a short clip is handed over whole";
    ASSERT_TRUE(voice.Play(&source, CKtWaveOut::kPlayOwnThread, 0, 900));
    EXPECT_EQ(voice.GetState(), CKtWaveOut::kPlaying) << "a long one is still being handed over";
    ASSERT_TRUE(voice.Play(&source, CKtWaveOut::kPlayOwnThread, 100, 200));
    EXPECT_EQ(CPlatformClock::NowMs(), before);

    ASSERT_TRUE(SleepUntil([&] { return voice.GetState() == CKtWaveOut::kDone; }));
    const std::vector<BYTE> played = Played();
    ASSERT_GE(played.size(), 17640u);
    EXPECT_EQ(std::vector<BYTE>(played.end() - 17640, played.end()), CountingBytes(17640, 17640))
        << "the last sound plays whole";
}

TEST_F(WaveOutTest, PlayThreadsLeaveTheVirtualClockToTheProgram)
{
    // Two seconds: far more than the ring holds, so the play thread must wait for the device.
    CMemorySource source(kStereo, CountingBytes(352800));
    CKtWaveOut voice(kBufferSize, kBufferCount);
    const std::uint64_t before = CPlatformClock::NowMs();
    ASSERT_TRUE(voice.Play(&source, CKtWaveOut::kPlayOwnThread, 0, 2000));
    WaitForNullSink();
    EXPECT_EQ(CPlatformClock::NowMs(), before);
    EXPECT_EQ(voice.GetState(), CKtWaveOut::kPlaying);
    EXPECT_EQ(PlayedSize(), 0u);

    // As the program's own thread lets time pass, the sound plays on, whole, and the clock moves
    // by exactly the time the program gave it: the refills never let time pass themselves.
    std::uint64_t givenMs = 0;
    while (voice.GetState() != CKtWaveOut::kDone && givenMs < 10000) {
        CPlatformClock::AdvanceBy(10);
        givenMs += 10;
        WaitForNullSink();
    }
    EXPECT_EQ(voice.GetState(), CKtWaveOut::kDone);
    EXPECT_EQ(CPlatformClock::NowMs() - before, givenMs);
    EXPECT_GE(givenMs, 2000u);
    EXPECT_EQ(Played(), CountingBytes(352800));
}

// A pacer that asks to be called again after a delay, while the program's thread moves the clock
// during its first call (as it may at any moment), and ends the play at its second call.
class CClockMovingPacer : public IKtPlayPacer {
public:
    static constexpr DWORD kDelayMs = 50;
    static constexpr DWORD kMovedMs = 30;

    DWORD OnPlayWait() override
    {
        const std::uint64_t now = CPlatformClock::NowMs();
        m_callsAtMs.push_back(now);
        ++m_calls;
        if (m_calls > 1) return kEndPlay;
        CPlatformClock::AdvanceBy(kMovedMs);
        return kDelayMs;
    }
    int Calls() const { return m_calls; }
    std::uint64_t CallAtMs(std::size_t index) const { return m_callsAtMs.at(index); }

private:
    std::atomic<int> m_calls{0};
    std::vector<std::uint64_t> m_callsAtMs;
};

TEST_F(WaveOutTest, APacerIsCalledAgainWhenItsDelayHasPassedFromItsOwnLookAtTheClock)
{
    CMemorySource source(kStereo, CountingBytes(352800));
    CKtWaveOut voice(kBufferSize, kBufferCount);
    CClockMovingPacer pacer;
    voice.SetPacer(&pacer);
    std::thread player([&] {
        MarkSoundThread();
        voice.Play(&source, 0, 0, 2000);
    });
    ASSERT_TRUE(Eventually([&] { return pacer.Calls() == 1; }));
    const std::uint64_t firstAtMs = pacer.CallAtMs(0);
    CPlatformClock::AdvanceTo(firstAtMs + CClockMovingPacer::kDelayMs);
    const bool calledAgain = Eventually([&] { return pacer.Calls() == 2; });
    if (!calledAgain) voice.WakePacer();  // Ends the play, so the thread can be joined.
    player.join();
    ASSERT_TRUE(calledAgain);
    EXPECT_EQ(pacer.CallAtMs(1), firstAtMs + CClockMovingPacer::kDelayMs);
    voice.SetPacer(nullptr);
}

TEST_F(WaveOutTest, FormatChangesReopenAndUnplayableFormatsAreRefusedUnread)
{
    CMemorySource stereo(kStereo, CountingBytes(17640));
    CMemorySource mono(PcmFormat(1, 22050, 8), CountingBytes(22050));
    CMemorySource wide(PcmFormat(2, 44100, 24), CountingBytes(26460));
    CKtWaveOut voice(kBufferSize, kBufferCount);

    ASSERT_TRUE(voice.Play(&stereo, CKtWaveOut::kPlayWait, 0, 100));
    ASSERT_TRUE(voice.Play(&mono, CKtWaveOut::kPlayWait, 0, 100));
    EXPECT_EQ(PlayedSize(), 17640u + 2205u);

    EXPECT_FALSE(voice.Play(&wide, CKtWaveOut::kPlayWait, 0, 100));
    EXPECT_EQ(wide.Reads(), 0);
    EXPECT_EQ(voice.GetState(), CKtWaveOut::kClosed);
    EXPECT_FALSE(voice.Play(nullptr, 0, 0, 100));
}

TEST_F(WaveOutTest, VolumeIsTheVoicesOwnAndOutlivesItsDevice)
{
    CMemorySource source(kStereo, CountingBytes(17640));
    CKtWaveOut voice(kBufferSize, kBufferCount);
    DWORD system = 0;
    waveOutGetVolume(nullptr, &system);

    voice.SetVolume(0x40008000);
    EXPECT_EQ(voice.GetVolume(), 0x40008000u);
    ASSERT_TRUE(voice.Play(&source, CKtWaveOut::kPlayWait, 0, 10));
    EXPECT_EQ(voice.GetVolume(), 0x40008000u);
    voice.Close(TRUE);
    voice.SetVolume(0x1000);
    EXPECT_EQ(voice.GetVolume(), 0x1000u);

    DWORD systemAfter = 0;
    waveOutGetVolume(nullptr, &systemAfter);
    EXPECT_EQ(systemAfter, system) << "a closed voice never changes the system volume";
}

TEST_F(WaveOutTest, APlayOnAnIdleVoiceStartsAtTheFirstBuffer)
{
    // So a voice playing short effects keeps reusing the buffers it has already written.
    CMemorySource source(kStereo, CountingBytes(176400));
    CKtWaveOut voice(kBufferSize, kBufferCount);
    for (DWORD endMs : {5, 10, 15}) {
        SCOPED_TRACE(endMs);
        ASSERT_TRUE(voice.Play(&source, CKtWaveOut::kPlayOwnThread, 0, endMs));
        EXPECT_TRUE(SleepUntil([&] { return voice.GetState() == CKtWaveOut::kDone; }));
        EXPECT_EQ(voice.RingIndex(), 1u) << "each clip went into the first buffer";
    }
}

TEST_F(WaveOutTest, StopOnAnIdleVoiceLeavesItClosed)
{
    CKtWaveOut voice(kBufferSize, kBufferCount);
    voice.Stop();
    EXPECT_EQ(voice.GetState(), CKtWaveOut::kClosed);
}

}  // namespace
