#include "platform/audio.h"
#include "platform/audio_output.h"
#include "platform/sdl_audio_device.h"
#include "tests/platform/support/eventually.h"
#include "tests/platform/support/pcm_format.h"
#include "tests/platform/support/temp_dir.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Sets an environment variable for one test and puts back what was there.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~CScopedEnv()
    {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Counts what SDL's audio thread asks for.
class CCountingPull : public IAudioPull {
public:
    void Pull(std::int16_t* out, int frames) override
    {
        std::fill(out, out + frames * 2, std::int16_t{0});
        std::lock_guard lock(m_mutex);
        ++m_pulls;
        m_frames = frames;
        m_changed.notify_all();
    }
    void Lost() override {}
    int Pulls()
    {
        std::lock_guard lock(m_mutex);
        return m_pulls;
    }
    int Frames()
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    bool WaitForPulls(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 20s, [&] { return m_pulls >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_pulls = 0;
    int m_frames = 0;
};

TEST(SdlAudioDevice, DeviceComesFromTheEnvironment)
{
    struct Case {
        const char* value;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, ""}, {"", ""}, {"none", std::nullopt}, {"Built-in Audio Analog Stereo", "Built-in Audio Analog Stereo"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.value ? row.value : "(unset)");
        EXPECT_EQ(CSdlAudioOpener::DeviceFromEnvironment(row.value), row.expected);
    }
}

// SDL's dummy driver asks for each period in the time it lasts, as a card would.
TEST(SdlAudioDevice, AsksForPeriodsAtItsPaceOnlyWhilePlaying)
{
    CScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    CSdlAudioOpener opener("", CAudioOutput::kSampleRate, CAudioOutput::kPeriodFrames);
    auto pull = std::make_shared<CCountingPull>();
    std::string error;
    std::unique_ptr<IAudioDevice> device = opener.Open(pull, error);
    ASSERT_NE(device, nullptr) << error;

    const auto started = std::chrono::steady_clock::now();
    device->SetPlaying(true);
    ASSERT_TRUE(pull->WaitForPulls(6));
    EXPECT_EQ(pull->Frames(), CAudioOutput::kPeriodFrames);
    // Five periods at least passed between the first and the sixth (later is fine when loaded).
    const auto periodMs = CAudioOutput::kPeriodFrames * 1000 / CAudioOutput::kSampleRate;
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(5 * periodMs - 5));

    // Stopped, it plays silence of its own: nothing more is asked for, up to and through its close.
    device->SetPlaying(false);
    const int pulls = pull->Pulls();
    device.reset();
    EXPECT_EQ(pull->Pulls(), pulls);
}

TEST(SdlAudioDevice, ADeviceThatIsNotThereDoesNotOpen)
{
    CScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    CSdlAudioOpener opener("no such device", CAudioOutput::kSampleRate, CAudioOutput::kPeriodFrames);
    std::string error;
    EXPECT_EQ(opener.Open(std::make_shared<CCountingPull>(), error), nullptr);
    EXPECT_FALSE(error.empty());
}

// Where SDL falls back to ALSA and ALSA knows no device (here: an empty configuration, as on a
// machine without a card), the open fails with its reason and ALSA prints nothing on stderr, not
// even on the first try: the output's own line is all the player sees.
TEST(SdlAudioDevice, AMachineWithoutACardGetsNoAlsaComplaints)
{
    CTempDir folder;
    const std::string config = folder.Join("asound.conf");
    std::ofstream(config) << "# no cards\n";
    CScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    CScopedEnv alsaConfig("ALSA_CONFIG_PATH", config);
    testing::internal::CaptureStderr();
    std::string error;
    CSdlAudioOpener opener("", CAudioOutput::kSampleRate, CAudioOutput::kPeriodFrames);
    const bool opened = opener.Open(std::make_shared<CCountingPull>(), error) != nullptr;
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(printed, "");
}

// What came back through a voice's callback, and on which thread.
struct SDone {
    std::mutex mutex;
    int count = 0;
    std::string thread;
};

void DoneProc(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR)
{
    if (message != WOM_DONE) return;
    auto* done = reinterpret_cast<SDone*>(instance);
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::lock_guard lock(done->mutex);
    ++done->count;
    done->thread = name;
}

// A voice played through the SDL output on SDL's disk driver, which writes what it plays to a file
// at a card's pace.
TEST(SdlAudioOutput, AVoiceIsPlayedByTheDeviceAndComesBackFromSdlsAudioThread)
{
    CTempDir folder;
    const std::string file = folder.Join("played.raw");
    CScopedEnv driver("SDL_AUDIODRIVER", "disk");
    CScopedEnv output("SDL_DISKAUDIOFILE", file);
    ASSERT_TRUE(SetAudioSink(EAudioSink::Sdl));

    SDone done;
    HWAVEOUT voice = nullptr;
    const WAVEFORMATEX format = PcmFormat(2, 44100, 16);
    ASSERT_EQ(waveOutOpen(&voice, 0, &format, reinterpret_cast<DWORD_PTR>(&DoneProc), reinterpret_cast<DWORD_PTR>(&done),
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    EXPECT_EQ(ActiveAudioSink(), EAudioSink::Sdl);
    // A tenth of a second of a rising ramp, which silence cannot be mistaken for.
    std::vector<std::int16_t> samples(4410 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(1 + i % 5000);
    WAVEHDR header;
    header.lpData = reinterpret_cast<LPSTR>(samples.data());
    header.dwBufferLength = static_cast<DWORD>(samples.size() * 2);
    waveOutPrepareHeader(voice, &header, sizeof(WAVEHDR));
    waveOutWrite(voice, &header, sizeof(WAVEHDR));
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard lock(done.mutex);
        return done.count == 1;
    }));
    {
        std::lock_guard lock(done.mutex);
        EXPECT_EQ(done.thread.rfind("SDLAudio", 0), 0u) << done.thread;
    }
    waveOutUnprepareHeader(voice, &header, sizeof(WAVEHDR));
    EXPECT_EQ(waveOutClose(voice), MMSYSERR_NOERROR);
    SetAudioSink(EAudioSink::Automatic);
    ASSERT_TRUE(CAudioOutput::WaitForDeviceThreads(20s));

    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto* played = reinterpret_cast<const char*>(samples.data());
    const auto found = std::search(bytes.begin(), bytes.end(), played, played + samples.size() * 2);
    EXPECT_NE(found, bytes.end()) << "the ramp is in what the device played, whole";
}

}  // namespace
