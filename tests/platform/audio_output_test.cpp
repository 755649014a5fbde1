#include "platform/audio_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kPeriod = CAudioOutput::kPeriodFrames;
constexpr std::int16_t kLoud = 1000;

template <typename TCondition>
bool WaitFor(std::mutex& mutex, std::condition_variable& changed, TCondition condition)
{
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 20s, condition);
}

// The voices: a count of frames queued, mixed as a constant sample until they run out.
struct SFakeVoices {
    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t queued = 0;
    std::int64_t mixed = 0;  // Frames of sound taken by the mixes so far.

    bool Mix(std::int16_t* out, int frames)
    {
        std::lock_guard lock(mutex);
        const auto taken = static_cast<int>(std::min<std::int64_t>(queued, frames));
        std::fill(out, out + taken * 2, kLoud);
        std::fill(out + taken * 2, out + frames * 2, std::int16_t{0});
        queued -= taken;
        mixed += taken;
        changed.notify_all();
        return taken > 0;
    }
    void Queue(std::int64_t frames)
    {
        std::lock_guard lock(mutex);
        queued += frames;
    }
    template <typename TCondition>
    bool WaitFor(TCondition condition)
    {
        return ::WaitFor(mutex, changed, condition);
    }
};

// What the scripted devices did, shared with the test.
struct SDeviceLog {
    std::mutex mutex;
    std::condition_variable changed;
    int opensStarted = 0;
    std::vector<std::chrono::steady_clock::time_point> openStarts;  // When each open began.
    int failuresLeft = 0;  // Opens that fail before one succeeds.
    bool holdOpens = false;  // Opens wait until the test lets them go.
    std::vector<std::shared_ptr<IAudioPull>> pulls;  // One per device opened, in order.
    std::vector<bool> playing;
    std::vector<bool> closed;

    template <typename TCondition>
    bool WaitFor(TCondition condition)
    {
        return ::WaitFor(mutex, changed, condition);
    }
    void Update(const std::function<void()>& change)
    {
        std::lock_guard lock(mutex);
        change();
        changed.notify_all();
    }
    bool Playing(std::size_t device)
    {
        return device < playing.size() && playing[device] && !closed[device];
    }
};

class CScriptedDevice : public IAudioDevice {
public:
    CScriptedDevice(SDeviceLog& log, std::size_t index) : m_log(log), m_index(index) {}
    ~CScriptedDevice() override
    {
        m_log.Update([this] { m_log.closed[m_index] = true; });
    }
    void SetPlaying(bool playing) override
    {
        m_log.Update([&] { m_log.playing[m_index] = playing; });
    }

private:
    SDeviceLog& m_log;
    std::size_t m_index;
};

class CScriptedOpener : public IAudioDeviceOpener {
public:
    explicit CScriptedOpener(SDeviceLog& log) : m_log(log) {}
    std::unique_ptr<IAudioDevice> Open(std::shared_ptr<IAudioPull> pull, std::string& error) override
    {
        std::unique_lock lock(m_log.mutex);
        ++m_log.opensStarted;
        m_log.openStarts.push_back(std::chrono::steady_clock::now());
        m_log.changed.notify_all();
        m_log.changed.wait(lock, [this] { return !m_log.holdOpens; });
        if (m_log.failuresLeft > 0) {
            --m_log.failuresLeft;
            error = "no such device";
            return nullptr;
        }
        m_log.pulls.push_back(std::move(pull));
        m_log.playing.push_back(false);
        m_log.closed.push_back(false);
        m_log.changed.notify_all();
        return std::make_unique<CScriptedDevice>(m_log, m_log.pulls.size() - 1);
    }

private:
    SDeviceLog& m_log;
};

class AudioOutputTest : public ::testing::Test {
protected:
    void Start(bool withDevice = true)
    {
        std::shared_ptr<IAudioDeviceOpener> opener;
        if (withDevice) opener = std::make_shared<CScriptedOpener>(m_log);
        m_output = std::make_unique<CAudioOutput>(
            opener, [this](std::int16_t* out, int frames) { return m_voices.Mix(out, frames); },
            CAudioOutput::STimings{m_firstRetry, m_longestRetry, m_closeWhenQuiet});
    }
    void TearDown() override
    {
        m_log.Update([this] { m_log.holdOpens = false; });
        m_output.reset();
        EXPECT_TRUE(CAudioOutput::WaitForDeviceThreads(20s));
    }
    void Write(std::int64_t frames)
    {
        m_voices.Queue(frames);
        m_output->SoundWritten();
    }
    // The device's own thread asks for a period: here the test is that thread.
    std::vector<std::int16_t> PullFrom(std::size_t device)
    {
        std::shared_ptr<IAudioPull> pull;
        {
            std::lock_guard lock(m_log.mutex);
            pull = m_log.pulls.at(device);
        }
        std::vector<std::int16_t> period(kPeriod * 2, 77);
        pull->Pull(period.data(), kPeriod);
        return period;
    }
    bool DeviceOpened(std::size_t count)
    {
        return m_log.WaitFor([&] { return m_log.pulls.size() >= count; });
    }

    std::chrono::milliseconds m_firstRetry = 5ms;
    std::chrono::milliseconds m_longestRetry = 20ms;
    std::chrono::milliseconds m_closeWhenQuiet = 1h;
    SFakeVoices m_voices;
    SDeviceLog m_log;
    std::unique_ptr<CAudioOutput> m_output;
};

TEST_F(AudioOutputTest, SoundGoesToTheDeviceWhichAsksOnlyWhileThereIsSoundToPlay)
{
    Start();
    ASSERT_TRUE(DeviceOpened(1));
    EXPECT_FALSE(m_log.Playing(0)) << "nothing to play yet";

    Write(kPeriod + kPeriod / 2);
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.Playing(0); }));
    std::vector<std::int16_t> period = PullFrom(0);
    EXPECT_EQ(period.front(), kLoud);
    EXPECT_EQ(period.back(), kLoud);
    period = PullFrom(0);
    EXPECT_EQ(period[kPeriod - 1], kLoud) << "the rest of the sound";
    EXPECT_EQ(period[kPeriod], 0) << "then silence";

    // Once the silence mixed covers what the device holds, it stops asking.
    PullFrom(0);
    PullFrom(0);
    ASSERT_TRUE(m_log.WaitFor([this] { return !m_log.playing[0]; }));

    Write(100);
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.Playing(0); })) << "a write wakes it";
    EXPECT_EQ(PullFrom(0).front(), kLoud);
    std::lock_guard lock(m_voices.mutex);
    EXPECT_EQ(m_voices.mixed, kPeriod + kPeriod / 2 + 100);
}

TEST_F(AudioOutputTest, ADeviceQuietForAWhileIsClosedAndTheNextSoundOpensOneThatPlaysIt)
{
    m_closeWhenQuiet = 20ms;
    Start();
    ASSERT_TRUE(DeviceOpened(1));
    Write(100);
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.Playing(0); }));
    EXPECT_EQ(PullFrom(0).front(), kLoud);
    PullFrom(0);
    PullFrom(0);
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.closed[0]; })) << "closed once quiet";

    // The next sound waits for the device it opens rather than go to silence.
    Write(kPeriod);
    ASSERT_TRUE(DeviceOpened(2));
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.Playing(1); }));
    const std::vector<std::int16_t> period = PullFrom(1);
    EXPECT_EQ(period.front(), kLoud);
    EXPECT_EQ(period.back(), kLoud);
}

TEST_F(AudioOutputTest, WithoutADeviceSilenceTakesTheTimeTheSoundLasts)
{
    Start(false);
    // A quarter of a second, three times: each write after the output went to sleep wakes it.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const auto written = std::chrono::steady_clock::now();
        Write(CAudioOutput::kSampleRate / 4);
        ASSERT_TRUE(m_voices.WaitFor([this] { return m_voices.queued == 0; }));
        // Not sooner than it lasts, less the period mixed ahead (later is fine on a busy machine).
        const auto aheadMs = CAudioOutput::kSilentPeriodFrames * 1000 / CAudioOutput::kSampleRate;
        EXPECT_GE(std::chrono::steady_clock::now() - written, std::chrono::milliseconds(250 - aheadMs - 1));
    }
}

TEST_F(AudioOutputTest, ALostDeviceGivesWayToSilenceUntilOneOpensAgain)
{
    m_log.failuresLeft = 0;
    Start();
    ASSERT_TRUE(DeviceOpened(1));
    Write(10 * CAudioOutput::kSampleRate);  // Ten seconds: more than the test runs.
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.Playing(0); }));
    EXPECT_EQ(PullFrom(0).front(), kLoud);

    // No device comes back for now.
    m_log.Update([this] { m_log.holdOpens = true; });
    std::shared_ptr<IAudioPull> lostPull;
    {
        std::lock_guard lock(m_log.mutex);
        lostPull = m_log.pulls[0];
    }
    lostPull->Lost();
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.closed[0]; })) << "the lost device is closed";
    EXPECT_EQ(PullFrom(0).front(), 0) << "a closed device's late call mixes nothing";

    // Meanwhile the voices go on being played, at a device's pace, by the output's own thread.
    std::int64_t mixedAtLoss = 0;
    {
        std::lock_guard lock(m_voices.mutex);
        mixedAtLoss = m_voices.mixed;
    }
    ASSERT_TRUE(m_voices.WaitFor([&] { return m_voices.mixed >= mixedAtLoss + 2 * CAudioOutput::kSilentPeriodFrames; }));

    // The next two opens fail: the output tries again on its timer.
    m_log.Update([this] {
        m_log.failuresLeft = 2;
        m_log.holdOpens = false;
    });
    ASSERT_TRUE(DeviceOpened(2));
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.Playing(1); })) << "sound goes to the device that came back";
    {
        std::lock_guard lock(m_log.mutex);
        EXPECT_EQ(m_log.opensStarted, 4);
        EXPECT_EQ(m_log.failuresLeft, 0);
    }
    // Only the new device mixes now: what it asks for is sound, and nothing else takes any.
    EXPECT_EQ(PullFrom(1).front(), kLoud);
    std::int64_t before = 0;
    {
        std::lock_guard lock(m_voices.mutex);
        before = m_voices.mixed;
    }
    PullFrom(1);
    std::lock_guard lock(m_voices.mutex);
    EXPECT_EQ(m_voices.mixed, before + kPeriod);
}

TEST_F(AudioOutputTest, ADeviceThatKeepsFailingIsTriedAfterTwiceTheWaitEachTimeUpToTheLongest)
{
    m_firstRetry = 40ms;
    m_longestRetry = 160ms;
    m_log.failuresLeft = 7;
    Start();
    Write(20 * CAudioOutput::kSampleRate);  // The output tries again only while there is sound to play.
    ASSERT_TRUE(DeviceOpened(1));
    std::vector<std::chrono::steady_clock::time_point> starts;
    {
        std::lock_guard lock(m_log.mutex);
        starts = m_log.openStarts;
    }
    ASSERT_EQ(starts.size(), 8u);
    const std::chrono::milliseconds waits[] = {40ms, 80ms, 160ms, 160ms, 160ms, 160ms, 160ms};
    for (std::size_t i = 1; i < starts.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "try " << i + 1);
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(starts[i] - starts[i - 1]);
        EXPECT_GE(gap, waits[i - 1]);
        // Never much longer than the longest wait (a second more for a busy machine); waits that
        // went on doubling would reach 2.5 s by now.
        EXPECT_LT(gap, m_longestRetry + 1s);
    }
}

TEST_F(AudioOutputTest, AnOpenThatHangsBlocksNeitherTheCallerNorTheEnd)
{
    m_log.holdOpens = true;
    Start();  // Returns while the open waits.
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.opensStarted == 1; }));

    // Sound plays through in silence meanwhile.
    Write(CAudioOutput::kSampleRate / 10);
    ASSERT_TRUE(m_voices.WaitFor([this] { return m_voices.queued == 0; }));

    m_output.reset();  // Returns while the open still waits.
    {
        std::lock_guard lock(m_log.mutex);
        EXPECT_TRUE(m_log.pulls.empty());
    }

    // The device that opens at last is closed at once, never asked to play.
    m_log.Update([this] { m_log.holdOpens = false; });
    ASSERT_TRUE(CAudioOutput::WaitForDeviceThreads(20s));
    std::lock_guard lock(m_log.mutex);
    ASSERT_EQ(m_log.pulls.size(), 1u);
    EXPECT_TRUE(m_log.closed[0]);
    EXPECT_FALSE(m_log.playing[0]);
}

TEST_F(AudioOutputTest, ADeviceThatTakesSoundFasterThanItPlaysGivesWayToSilenceForGood)
{
    Start();
    ASSERT_TRUE(DeviceOpened(1));
    Write(100 * CAudioOutput::kSampleRate);
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.Playing(0); }));
    // Asked for as fast as it comes, as ALSA's null device would: three seconds' worth at once.
    for (int i = 0; i < 3 * CAudioOutput::kSampleRate / kPeriod; ++i) PullFrom(0);
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.closed[0]; }));

    // Silence takes over for good: however long it plays, that device is not tried again.
    std::int64_t mixedAtLoss = 0;
    {
        std::lock_guard lock(m_voices.mutex);
        mixedAtLoss = m_voices.mixed;
    }
    ASSERT_TRUE(m_voices.WaitFor([&] { return m_voices.mixed >= mixedAtLoss + CAudioOutput::kSampleRate / 5; }));
    std::lock_guard lock(m_log.mutex);
    EXPECT_EQ(m_log.opensStarted, 1);
}

TEST_F(AudioOutputTest, EndingTheOutputClosesItsDeviceAndMixesNoMore)
{
    Start();
    ASSERT_TRUE(DeviceOpened(1));
    Write(10 * CAudioOutput::kSampleRate);
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.Playing(0); }));
    std::shared_ptr<IAudioPull> pull;
    {
        std::lock_guard lock(m_log.mutex);
        pull = m_log.pulls[0];
    }
    m_output.reset();
    ASSERT_TRUE(CAudioOutput::WaitForDeviceThreads(20s));
    {
        std::lock_guard lock(m_log.mutex);
        EXPECT_TRUE(m_log.closed[0]);
    }
    // A call that was on its way when the device closed plays silence and takes nothing.
    std::vector<std::int16_t> period(kPeriod * 2, 77);
    pull->Pull(period.data(), kPeriod);
    EXPECT_EQ(period.front(), 0);
    std::lock_guard lock(m_voices.mutex);
    EXPECT_EQ(m_voices.mixed, 0);
}

}  // namespace
