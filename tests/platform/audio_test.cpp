/*
 * Tests the waveOut calls through three sinks: one that consumes buffers as a virtual clock
 * advances, one where the test itself pulls the mix, and the SDL one running in real time without
 * a device. Tests that follow a buffer open device 0 with a callback that records each returned
 * header in a log, then play time or pull frames and compare the log or the mixed samples with
 * exact values. The sink, clock mode, tap, system volume and environment variable are shared by
 * the whole process, so they are set before a device opens and put back afterwards.
 */
#include "platform/audio.h"
#include "platform/audio_output.h"
#include "platform/clock.h"
#include "tests/platform/support/eventually.h"
#include "tests/platform/support/pcm_format.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What came back through a device's callback, in order.
struct SDoneLog {
    // Guards both vectors, since buffers may come back on a thread other than the one running the
    // test.
    std::mutex mutex;
    std::vector<WAVEHDR*> done;
    std::vector<std::thread::id> threads;

    std::size_t Count()
    {
        std::lock_guard lock(mutex);
        return done.size();
    }
};

// Runs as the device's callback. The instance value is the log's address given to waveOutOpen, so
// the log has to outlive the open device.
void DoneProc(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR header, DWORD_PTR)
{
    // The same callback also receives open and close messages; letting them through would add
    // entries that are not buffers and spoil the counts.
    if (message != WOM_DONE) return;
    auto* log = reinterpret_cast<SDoneLog*>(instance);
    std::lock_guard lock(log->mutex);
    log->done.push_back(reinterpret_cast<WAVEHDR*>(header));
    // Pushed under the same lock as the header, so done[i] and threads[i] describe the same call.
    log->threads.push_back(std::this_thread::get_id());
}

// Device 0 opened for the format, its buffers reported done into the log.
HWAVEOUT OpenLoggedDevice(const WAVEFORMATEX& format, SDoneLog& log)
{
    HWAVEOUT device = nullptr;
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions cannot be used in a
    // function that returns a value. Callers that depend on the device check the handle for null
    // themselves.
    EXPECT_EQ(waveOutOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(&DoneProc),
                          reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    return device;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the virtual clock, a buffer's playing time passes only when a test advances it, so
        // the counts do not depend on how fast the machine is.
        CPlatformClock::SetMode(EClockMode::Virtual);
        ASSERT_TRUE(SetAudioSink(EAudioSink::Null));
    }
    void TearDown() override
    {
        // A tap set by a test captures that test's local variables, which no longer exist here, so
        // it is removed before anything else changes.
        SetAudioTap({});
        SetAudioSink(EAudioSink::Automatic);
        CPlatformClock::SetMode(EClockMode::Real);
    }

};

TEST_F(AudioTest, RefusesFormatsTheOutputCannotPlay)
{
    struct Case {
        const char* name;
        WAVEFORMATEX format;
        MMRESULT expected;
    };
    WAVEFORMATEX compressed = PcmFormat(2, 44100, 16);
    compressed.wFormatTag = 2;
    // Stereo at 16 bits takes 4 bytes a frame, so an alignment of 3 contradicts the other fields.
    // Each altered copy differs from a good format in one field, which ties the refusal to that
    // field.
    WAVEFORMATEX wrongAlign = PcmFormat(2, 44100, 16);
    wrongAlign.nBlockAlign = 3;
    WAVEFORMATEX wrongRate = PcmFormat(2, 44100, 16);
    wrongRate.nAvgBytesPerSec = 0;
    const Case cases[] = {
        {"stereo 16-bit", PcmFormat(2, 44100, 16), MMSYSERR_NOERROR},
        {"mono 8-bit", PcmFormat(1, 8000, 8), MMSYSERR_NOERROR},
        {"not PCM", compressed, WAVERR_BADFORMAT},
        {"24 bits", PcmFormat(2, 44100, 24), WAVERR_BADFORMAT},
        {"six channels", PcmFormat(6, 44100, 16), WAVERR_BADFORMAT},
        {"no rate", PcmFormat(2, 0, 16), WAVERR_BADFORMAT},
        {"block alignment off", wrongAlign, WAVERR_BADFORMAT},
        {"no byte rate", wrongRate, WAVERR_BADFORMAT},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        HWAVEOUT device = nullptr;
        EXPECT_EQ(waveOutOpen(&device, 0, &row.format, 0, 0, CALLBACK_NULL), row.expected);
        if (row.expected == MMSYSERR_NOERROR) {
            EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
        }
    }
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX good = PcmFormat(2, 44100, 16);
    // The format is one accepted above, so the device number alone causes this refusal.
    EXPECT_EQ(waveOutOpen(&device, 1, &good, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
}

TEST_F(AudioTest, NullSinkHandsBuffersBackInOrderAsTheirTimePasses)
{
    SDoneLog log;
    const WAVEFORMATEX format = PcmFormat(2, 44100, 16);
    HWAVEOUT device = OpenLoggedDevice(format, log);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(ActiveAudioSink(), EAudioSink::Null);

    // Two buffers of 100 ms each.
    std::vector<char> data(17640 * 2, 1);
    WAVEHDR headers[2];
    for (int i = 0; i < 2; ++i) {
        // 44100 frames of 4 bytes are 176400 bytes a second, which makes 17640 bytes last 100 ms.
        // Both headers point into one vector, which must stay in place until they are handed back.
        headers[i].lpData = data.data() + i * 17640;
        headers[i].dwBufferLength = 17640;
        ASSERT_EQ(waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    // Neither call may succeed while buffers are queued. The refused close also has to leave the
    // device working, as the rest of the test goes on using it.
    EXPECT_EQ(waveOutUnprepareHeader(device, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);

    // The virtual clock stands still: nothing is consumed.
    WaitForNullSink();
    EXPECT_EQ(log.Count(), 0u);

    CPlatformClock::AdvanceBy(100);
    WaitForNullSink();
    EXPECT_EQ(log.Count(), 1u) << "the second buffer plays after the first";

    CPlatformClock::AdvanceBy(100);
    // The callback comes from another thread, as checked below, so the test waits for the count
    // instead of reading it once.
    ASSERT_TRUE(Eventually([&] { return log.Count() == 2; }));
    EXPECT_EQ(log.done[0], &headers[0]);
    EXPECT_EQ(log.done[1], &headers[1]);
    EXPECT_NE(log.threads[0], std::this_thread::get_id());
    for (WAVEHDR& header : headers) {
        EXPECT_TRUE(header.dwFlags & WHDR_DONE);
        EXPECT_FALSE(header.dwFlags & WHDR_INQUEUE);
        EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    // The null sink is still the one selected, but once the last device has closed no sink is
    // reported as active.
    EXPECT_EQ(ActiveAudioSink(), EAudioSink::Automatic);
}

TEST_F(AudioTest, ResetHandsEveryQueuedBufferBackBeforeItReturns)
{
    SDoneLog log;
    HWAVEOUT device = OpenLoggedDevice(PcmFormat(1, 22050, 16), log);
    ASSERT_NE(device, nullptr);
    std::vector<char> data(4410 * 3);
    WAVEHDR headers[3];
    for (int i = 0; i < 3; ++i) {
        headers[i].lpData = data.data() + i * 4410;
        // Mono 16-bit at 22050 Hz is 44100 bytes a second, so each buffer lasts 100 ms and none is
        // due while the clock stands still. Only the reset can return them.
        headers[i].dwBufferLength = 4410;
        waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
        waveOutWrite(device, &headers[i], sizeof(WAVEHDR));
    }
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    // Checked without waiting: the callbacks must have finished by the time waveOutReset returns.
    ASSERT_EQ(log.Count(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(log.done[i], &headers[i]);

    // Nothing more arrives later, and the device closes at once.
    CPlatformClock::AdvanceBy(1000);
    WaitForNullSink();
    // The 1000 ms are well past the 300 ms the three buffers would have lasted, so a second return
    // of any of them would show up as a count above 3.
    EXPECT_EQ(log.Count(), 3u);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(device, &headers[0], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
}

TEST_F(AudioTest, TapSeesTheBytesPlayedAndVolumesAreKeptPerDevice)
{
    std::mutex mutex;
    std::vector<BYTE> played;
    SetAudioTap([&](HWAVEOUT, const BYTE* data, DWORD size) {
        std::lock_guard lock(mutex);
        played.insert(played.end(), data, data + size);
    });
    SDoneLog log;
    HWAVEOUT device = OpenLoggedDevice(PcmFormat(1, 8000, 8), log);
    ASSERT_NE(device, nullptr);

    DWORD volume = 0;
    EXPECT_EQ(waveOutGetVolume(device, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0xFFFFFFFFu);
    // The low word is the left channel and the high word the right. The two differ, so swapped or
    // merged channels would not read back the same.
    EXPECT_EQ(waveOutSetVolume(device, 0x80004000), MMSYSERR_NOERROR);
    waveOutGetVolume(device, &volume);
    EXPECT_EQ(volume, 0x80004000u);

    // The system volume outlives this device, so its value is saved here and restored below.
    DWORD systemBefore = 0;
    waveOutGetVolume(nullptr, &systemBefore);
    waveOutSetVolume(nullptr, 0x12345678);
    DWORD system = 0;
    waveOutGetVolume(nullptr, &system);
    EXPECT_EQ(system, 0x12345678u);
    waveOutGetVolume(device, &volume);
    EXPECT_EQ(volume, 0x80004000u) << "the system volume is not the device's";
    waveOutSetVolume(nullptr, systemBefore);

    std::vector<char> data = {1, 2, 3, 4, 5, 6, 7, 8};
    WAVEHDR header;
    header.lpData = data.data();
    header.dwBufferLength = 8;
    waveOutPrepareHeader(device, &header, sizeof(WAVEHDR));
    waveOutWrite(device, &header, sizeof(WAVEHDR));
    // Eight bytes at 8000 bytes a second last 1 ms, so 10 ms is more than enough.
    CPlatformClock::AdvanceBy(10);
    ASSERT_TRUE(Eventually([&] { return log.Count() == 1; }));
    {
        std::lock_guard lock(mutex);
        // The bytes arrive unchanged although the device volume was lowered above: the tap sees
        // the data before any volume is applied.
        EXPECT_EQ(played, (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
    }
    waveOutUnprepareHeader(device, &header, sizeof(WAVEHDR));
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// The mix the SDL output plays, pulled by the test.
class AudioMixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetAudioSink(EAudioSink::Pull));
        waveOutGetVolume(nullptr, &m_systemVolume);
    }
    void TearDown() override
    {
        waveOutSetVolume(nullptr, m_systemVolume);
        SetAudioSink(EAudioSink::Automatic);
    }

    // The device keeps using the header and the bytes after this returns, so both must stay alive,
    // and the vector must not be resized, until the buffer comes back.
    static void Queue(HWAVEOUT device, WAVEHDR& header, std::vector<BYTE>& bytes)
    {
        header.lpData = reinterpret_cast<LPSTR>(bytes.data());
        header.dwBufferLength = static_cast<DWORD>(bytes.size());
        waveOutPrepareHeader(device, &header, sizeof(WAVEHDR));
        waveOutWrite(device, &header, sizeof(WAVEHDR));
    }
    static void Finish(HWAVEOUT device, WAVEHDR& header)
    {
        // Reset comes first because a header still queued could not be unprepared, nor the device
        // closed.
        waveOutReset(device);
        waveOutUnprepareHeader(device, &header, sizeof(WAVEHDR));
        EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    }

private:
    DWORD m_systemVolume = 0;
};

// Builds interleaved PCM, left before right and low byte first, 4 bytes a frame. For example,
// -2000 is 0xF830 and is stored as 0x30, 0xF8.
std::vector<BYTE> Stereo16(int frames, std::int16_t left, std::int16_t right)
{
    std::vector<BYTE> bytes;
    for (int i = 0; i < frames; ++i) {
        for (std::int16_t v : {left, right}) {
            bytes.push_back(static_cast<BYTE>(v & 0xFF));
            bytes.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
        }
    }
    return bytes;
}

TEST_F(AudioMixTest, ScalesEachChannelByTheVoiceAndSystemVolumes)
{
    SDoneLog log;
    HWAVEOUT device = OpenLoggedDevice(PcmFormat(2, 44100, 16), log);
    ASSERT_EQ(ActiveAudioSink(), EAudioSink::Pull);
    waveOutSetVolume(device, 0xFFFF8000);  // Left at half.
    std::vector<BYTE> bytes = Stereo16(100, 1000, -2000);
    WAVEHDR header;
    Queue(device, header, bytes);

    // Room for 150 stereo frames, 50 more than are queued. The filler 77 is neither sound nor
    // silence, so a sample the mix left unwritten would be noticed.
    std::vector<std::int16_t> out(300, 77);
    ASSERT_TRUE(MixAudioOutput(out.data(), 150));
    EXPECT_EQ(out[0], 500);
    EXPECT_EQ(out[1], -2000);
    EXPECT_EQ(out[198], 500);
    EXPECT_EQ(out[199], -2000);
    EXPECT_EQ(out[200], 0) << "silence once the buffer is used up";
    EXPECT_EQ(out[299], 0);
    ASSERT_TRUE(Eventually([&] { return log.Count() == 1; }));

    // The two volumes multiply: left is 1000 × ½ × ½ = 250, and right, at full device volume, is
    // -2000 × ½ = -1000.
    waveOutSetVolume(nullptr, 0x80008000);
    std::vector<BYTE> again = Stereo16(10, 1000, -2000);
    WAVEHDR second;
    Queue(device, second, again);
    ASSERT_TRUE(MixAudioOutput(out.data(), 10));
    EXPECT_EQ(out[0], 250);
    EXPECT_EQ(out[1], -1000);
    ASSERT_TRUE(Eventually([&] { return log.Count() == 2; }));
    // Finish unprepares only the header it is given, so the first one is dealt with here.
    waveOutUnprepareHeader(device, &header, sizeof(WAVEHDR));
    Finish(device, second);
}

TEST_F(AudioMixTest, ConvertsMonoEightBitAndOtherRatesAndAddsVoicesUpToTheLimit)
{
    SDoneLog monoLog;
    SDoneLog loudLog;
    HWAVEOUT mono = OpenLoggedDevice(PcmFormat(1, 22050, 8), monoLog);
    HWAVEOUT loud = OpenLoggedDevice(PcmFormat(2, 44100, 16), loudLog);
    std::vector<BYTE> monoBytes(10, 192);  // +64 of 8-bit: 16384 in 16 bits.
    std::vector<BYTE> loudBytes = Stereo16(40, 30000, -30000);
    WAVEHDR monoHeader;
    WAVEHDR loudHeader;
    Queue(mono, monoHeader, monoBytes);
    Queue(loud, loudHeader, loudBytes);

    std::vector<std::int16_t> out(100);
    // The 50 frames cover three stretches: 20 with both voices, 20 with the loud one alone, and 10
    // of silence.
    ASSERT_TRUE(MixAudioOutput(out.data(), 50));
    // Half the rate: each mono frame lasts two output frames, on both channels; with the loud voice
    // the sum is held at the 16-bit limits.
    for (int frame = 0; frame < 20; ++frame) {
        SCOPED_TRACE(frame);
        // Left would be 30000 + 16384 = 46384 and is held at 32767; right is -30000 + 16384 =
        // -13616, which fits and stays exact.
        EXPECT_EQ(out[frame * 2], 32767);
        EXPECT_EQ(out[frame * 2 + 1], -13616);
    }
    for (int frame = 20; frame < 40; ++frame) {
        EXPECT_EQ(out[frame * 2], 30000);
        EXPECT_EQ(out[frame * 2 + 1], -30000);
    }
    EXPECT_EQ(out[80], 0);
    ASSERT_TRUE(Eventually([&] { return monoLog.Count() == 1 && loudLog.Count() == 1; }));
    Finish(mono, monoHeader);
    Finish(loud, loudHeader);
}

TEST(SystemSounds, EmptyIsKnownAndSilentOthersAreNot)
{
    // The name is matched whole and without regard to case: a longer name, a shorter one and a
    // null one are all refused.
    EXPECT_TRUE(sndPlaySoundW(u"Empty", SND_ASYNC | SND_NOSTOP));
    EXPECT_TRUE(sndPlaySoundW(u"empty", SND_ASYNC));
    EXPECT_FALSE(sndPlaySoundW(u"Emptier", SND_ASYNC));
    EXPECT_FALSE(sndPlaySoundW(u"Empt", SND_ASYNC));
    EXPECT_FALSE(sndPlaySoundW(nullptr, SND_ASYNC));
    // The pointer here is a resource number, not the address of a string, so it must be turned
    // down without being read as text.
    EXPECT_FALSE(PlaySoundW(reinterpret_cast<LPCWSTR>(145), nullptr, SND_RESOURCE | SND_ASYNC | SND_NODEFAULT));
}

// Without a sound device (KUVO_AUDIO_DEVICE=none) the SDL sink still mixes every period and
// hands each buffer back once the time it lasts has passed.
TEST(AudioSdl, NoDeviceStillPlaysBuffersThroughInTheirTime)
{
    setenv("KUVO_AUDIO_DEVICE", "none", 1);
    ASSERT_TRUE(SetAudioSink(EAudioSink::Sdl));
    SDoneLog log;
    const WAVEFORMATEX format = PcmFormat(1, 22050, 16);
    HWAVEOUT device = OpenLoggedDevice(format, log);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(ActiveAudioSink(), EAudioSink::Sdl);
    std::vector<std::int16_t> samples(2205, 1000);  // 100 ms.
    WAVEHDR header;
    header.lpData = reinterpret_cast<LPSTR>(samples.data());
    header.dwBufferLength = static_cast<DWORD>(samples.size() * 2);
    waveOutPrepareHeader(device, &header, sizeof(WAVEHDR));
    // Taken before the write, so the measured time cannot leave out any of the playing.
    const auto written = std::chrono::steady_clock::now();
    waveOutWrite(device, &header, sizeof(WAVEHDR));
    ASSERT_TRUE(Eventually([&] { return log.Count() == 1; }));
    // Not sooner than it lasts, less what is mixed ahead of the device (later is fine on a busy
    // machine).
    const auto aheadMs = CAudioOutput::kSilentPeriodFrames * 1000 / CAudioOutput::kSampleRate;
    // The extra millisecond makes up for the integer division above, which drops any fraction of a
    // millisecond from aheadMs.
    EXPECT_GE(std::chrono::steady_clock::now() - written, std::chrono::milliseconds(100 - aheadMs - 1));
    waveOutUnprepareHeader(device, &header, sizeof(WAVEHDR));
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    SetAudioSink(EAudioSink::Automatic);
    unsetenv("KUVO_AUDIO_DEVICE");
}

}  // namespace
