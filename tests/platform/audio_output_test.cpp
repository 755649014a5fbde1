#include "platform/alsa_audio_stream.h"
#include "platform/audio_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPeriodSamples = IAudioStream::kPeriodFrames * IAudioStream::kChannels;

// What a scripted stream saw, shared with the test.
struct SStreamLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<int> writeResults;     // Answers of the next writes (0 once empty).
    bool recoverable = true;          // What Recover answers.
    std::vector<std::int16_t> periods;  // The first sample of each period written.
    std::vector<int> recovered;       // The errors Recover was asked about.
    int pauses = 0;
    int periodsAllowed = 0;           // Room the test has given; the stream waits for more.
    bool released = false;            // The test is done: every wait returns.
    bool interrupted = false;         // The output interrupted the stream's wait.
    int roomWaits = 0;                // Calls of WaitForRoom.

    template <typename TCondition>
    bool WaitFor(TCondition condition)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), condition);
    }
    void Allow(int periods)
    {
        std::lock_guard lock(mutex);
        periodsAllowed += periods;
        changed.notify_all();
    }
    void Release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// A device the test gives room to period by period, with scripted write errors.
class CScriptedStream : public IAudioStream {
public:
    explicit CScriptedStream(SStreamLog& log) : m_log(log) {}

    long WaitForRoom() override
    {
        std::unique_lock lock(m_log.mutex);
        ++m_log.roomWaits;
        m_log.changed.notify_all();
        m_log.changed.wait(lock, [this] { return m_log.periodsAllowed > 0 || m_log.released || m_log.interrupted; });
        if (m_log.interrupted) return -EINTR;
        if (m_log.released) return -EIO;  // Only the test's end gets here; the output ends too.
        return 1;
    }
    int Write(const std::int16_t* period) override
    {
        std::lock_guard lock(m_log.mutex);
        int result = 0;
        if (!m_log.writeResults.empty()) {
            result = m_log.writeResults.front();
            m_log.writeResults.pop_front();
        }
        if (result == 0) {
            --m_log.periodsAllowed;
            m_log.periods.push_back(period[0]);
        }
        m_log.changed.notify_all();
        return result;
    }
    bool Recover(int error) override
    {
        std::lock_guard lock(m_log.mutex);
        m_log.recovered.push_back(error);
        m_log.changed.notify_all();
        return m_log.recoverable;
    }
    void Interrupt() override
    {
        std::lock_guard lock(m_log.mutex);
        m_log.interrupted = true;
        m_log.changed.notify_all();
    }
    void Pause() override
    {
        std::lock_guard lock(m_log.mutex);
        ++m_log.pauses;
        m_log.changed.notify_all();
    }

private:
    SStreamLog& m_log;
};

// A mixer whose periods are numbered 1, 2, 3... in their first sample; "sound" for as many
// periods as the test says.
struct SCountingMixer {
    std::mutex mutex;
    std::condition_variable changed;
    int mixed = 0;
    int soundPeriods = 1000000;
    int waits = 0;
    bool ending = false;

    bool Mix(std::int16_t* period)
    {
        std::lock_guard lock(mutex);
        ++mixed;
        std::fill(period, period + kPeriodSamples, std::int16_t{0});
        const bool sound = mixed <= soundPeriods;
        if (sound) period[0] = static_cast<std::int16_t>(mixed);
        changed.notify_all();
        return sound;
    }
    bool WaitForSound()
    {
        std::unique_lock lock(mutex);
        ++waits;
        changed.notify_all();
        // The first wait finds sound queued; later ones sleep until the end.
        if (waits == 1) return true;
        changed.wait(lock, [this] { return ending; });
        return false;
    }
    void End()
    {
        std::lock_guard lock(mutex);
        ending = true;
        changed.notify_all();
    }
    template <typename TCondition>
    bool WaitFor(TCondition condition)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), condition);
    }
};

class AudioOutputTest : public ::testing::Test {
protected:
    void Start()
    {
        m_output = std::make_unique<CAudioOutput>(
            [this] { return std::make_unique<CScriptedStream>(m_log); },
            [this](std::int16_t* period, int) { return m_mixer.Mix(period); }, [this] { return m_mixer.WaitForSound(); });
    }
    void TearDown() override
    {
        m_mixer.End();
        m_log.Release();
        m_output.reset();
    }

    SStreamLog m_log;
    SCountingMixer m_mixer;
    std::unique_ptr<CAudioOutput> m_output;
};

TEST(AudioOutputPlan, WritesWholePeriodsOnlyOnceTheQueueIsDownToTheWakeLevel)
{
    constexpr long kPeriod = IAudioStream::kPeriodFrames;
    constexpr long kWake = IAudioStream::kWakeFrames;
    constexpr int kAll = IAudioStream::kQueuedPeriods;
    constexpr int kPerWake = IAudioStream::kPeriodsPerWake;
    static_assert(kWake >= kPeriod / 2);
    struct Case {
        long queued;
        int expected;
    };
    const Case cases[] = {
        {0, kAll},                       // A stopped or drained device: fill it.
        {-5, kAll},                      // A device that ran dry counts as empty.
        {kWake - kPeriod / 2, kPerWake},  // Part of a period left over: whole periods only.
        {kWake, kPerWake},
        {kWake + 1, 0},                  // Not yet down to the wake level.
        {kAll * kPeriod, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.queued);
        EXPECT_EQ(PeriodsToWrite(row.queued), row.expected);
    }
}

TEST(AudioOutputPlan, DeviceComesFromTheEnvironment)
{
    struct Case {
        const char* value;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, "default"}, {"", "default"}, {"none", std::nullopt}, {"hw:1,0", "hw:1,0"}, {"pulse", "pulse"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.value ? row.value : "(unset)");
        EXPECT_EQ(CAlsaAudioStream::DeviceFromEnvironment(row.value), row.expected);
    }
}

TEST_F(AudioOutputTest, AnUnderrunWritesTheSamePeriodAgainAfterRecovering)
{
    m_log.writeResults = {0, -EPIPE, -ESTRPIPE, 0};
    Start();
    m_log.Allow(4);
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.periods.size() >= 4; }));
    std::lock_guard lock(m_log.mutex);
    EXPECT_EQ(m_log.periods[0], 1);
    EXPECT_EQ(m_log.periods[1], 2) << "nothing lost";
    EXPECT_EQ(m_log.periods[2], 3) << "nothing mixed twice";
    EXPECT_EQ(m_log.recovered, (std::vector<int>{-EPIPE, -ESTRPIPE}));
}

TEST_F(AudioOutputTest, ALostDeviceGivesWayToSilenceThatKeepsMixing)
{
    m_log.writeResults = {-ENODEV};
    m_log.recoverable = false;
    Start();
    m_log.Allow(10);
    // The silent stream takes over: periods go on being mixed, so voices keep handing their
    // buffers back, and the lost device is written to no more.
    ASSERT_TRUE(m_mixer.WaitFor([this] { return m_mixer.mixed >= 4; }));
    std::lock_guard lock(m_log.mutex);
    EXPECT_TRUE(m_log.periods.empty());
    EXPECT_EQ(m_log.recovered, (std::vector<int>{-ENODEV}));
}

TEST_F(AudioOutputTest, ADeviceThatTakesSoundFasterThanItPlaysGivesWayToSilence)
{
    Start();
    m_log.Allow(1000000);  // Room at once, every time, as ALSA's null device behind its plug layer.
    // Once more periods are mixed than the device took, the silent stream has them. The mixed
    // count is read first: while the device takes every period it never runs ahead of it.
    bool silenced = false;
    for (int i = 0; i < 10000 && !silenced; ++i) {
        int mixed = 0;
        {
            std::lock_guard lock(m_mixer.mutex);
            mixed = m_mixer.mixed;
        }
        std::size_t written = 0;
        {
            std::lock_guard lock(m_log.mutex);
            written = m_log.periods.size();
        }
        silenced = static_cast<std::size_t>(mixed) > written + 3;
        if (!silenced) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(silenced);
}

TEST_F(AudioOutputTest, StoppingEndsTheStreamsWaitAtOnce)
{
    Start();
    // The device has no room: the output waits in it until it is stopped.
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.roomWaits == 1; }));
    m_mixer.End();
    m_output.reset();  // Returns only because the wait was interrupted.
    std::lock_guard lock(m_log.mutex);
    EXPECT_TRUE(m_log.interrupted);
    EXPECT_TRUE(m_log.periods.empty());
}

TEST_F(AudioOutputTest, PausesOnceOnlySilenceIsQueuedAndSleepsUntilSound)
{
    m_mixer.soundPeriods = 2;
    Start();
    m_log.Allow(100);
    ASSERT_TRUE(m_log.WaitFor([this] { return m_log.pauses == 1; }));
    ASSERT_TRUE(m_mixer.WaitFor([this] { return m_mixer.waits == 2; }));
    std::lock_guard lock(m_log.mutex);
    // Two periods of sound, then silence until the queue holds nothing else.
    EXPECT_EQ(m_log.periods.size(), 2u + IAudioStream::kQueuedPeriods);
    EXPECT_EQ(m_log.periods[1], 2);
    EXPECT_EQ(m_log.periods.back(), 0);
}

}  // namespace
