#include "platform/sdl_audio_device.h"

#include <SDL.h>

#include <dlfcn.h>

#include <cstring>
#include <mutex>

namespace {

// SDL's audio start, open, close and stop are not safe against each other: devices open and
// close on threads of their own, one at a time. Never destroyed, as a device may still be closing
// while the program ends.
std::mutex& SdlAudioLifecycle()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

// ALSA prints its complaints on stderr: where no sound server answers, SDL falls back to ALSA, and
// a machine without a card gets nine lines at every try, the first included. The output says in
// one line what it does about a device that fails. ALSA's handler lives in its library, which SDL
// loads and unloads at each try: it is loaded once more here, before the first try, and kept, so
// the handler is in place whenever SDL reaches ALSA.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietenAlsa()
{
    static std::once_flag once;
    std::call_once(once, [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&IgnoreAlsaMessage);
    });
}

class CSdlAudioDevice : public IAudioDevice {
public:
    explicit CSdlAudioDevice(std::shared_ptr<IAudioPull> pull) : m_pull(std::move(pull)) {}
    ~CSdlAudioDevice() override
    {
        std::lock_guard lock(SdlAudioLifecycle());
        // Waits for SDL's audio thread to end.
        if (m_id != 0) SDL_CloseAudioDevice(m_id);
        if (m_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ForgetThreadsErrors();
    }
    CSdlAudioDevice(const CSdlAudioDevice&) = delete;
    CSdlAudioDevice& operator=(const CSdlAudioDevice&) = delete;

    // False, with the reason in `error`, when SDL's audio does not start or the device does not
    // open; the destructor undoes what was done.
    bool Open(const std::string& name, int sampleRate, int periodFrames, std::string& error)
    {
        std::lock_guard lock(SdlAudioLifecycle());
        const bool opened = OpenLocked(name, sampleRate, periodFrames, error);
        ForgetThreadsErrors();
        return opened;
    }

    void SetPlaying(bool playing) override { SDL_PauseAudioDevice(m_id, playing ? 0 : 1); }

private:
    // SDL keeps its error text per thread, and frees it only for threads it started: the threads
    // that open and close devices are ours.
    static void ForgetThreadsErrors() { SDL_TLSCleanup(); }

    bool OpenLocked(const std::string& name, int sampleRate, int periodFrames, std::string& error)
    {
        // The program handles its own signals; SDL's events start with its audio.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Kuvo");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        m_started = true;
        SDL_AudioSpec wanted{};
        wanted.freq = sampleRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = static_cast<Uint16>(periodFrames);
        wanted.callback = &CSdlAudioDevice::Callback;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        // No change allowed: SDL converts for a device that plays another format, so every period
        // is the output's own.
        m_id = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &wanted, &obtained, 0);
        if (m_id == 0) {
            error = SDL_GetError();
            return false;
        }
        return true;
    }

    static void Callback(void* self, Uint8* stream, int length)
    {
        auto* device = static_cast<CSdlAudioDevice*>(self);
        // A device that went away still asks for sound at its pace, into nothing.
        if (SDL_GetAudioDeviceStatus(device->m_id) == SDL_AUDIO_STOPPED) {
            std::memset(stream, 0, static_cast<std::size_t>(length));
            device->m_pull->Lost();
            return;
        }
        device->m_pull->Pull(reinterpret_cast<std::int16_t*>(stream), length / 4);
    }

    std::shared_ptr<IAudioPull> m_pull;
    bool m_started = false;
    SDL_AudioDeviceID m_id = 0;
};

}  // namespace

std::optional<std::string> CSdlAudioOpener::DeviceFromEnvironment(const char* value)
{
    if (value == nullptr) return std::string();
    if (std::strcmp(value, "none") == 0) return std::nullopt;
    return std::string(value);
}

std::unique_ptr<IAudioDevice> CSdlAudioOpener::Open(std::shared_ptr<IAudioPull> pull, std::string& error)
{
    QuietenAlsa();
    auto device = std::make_unique<CSdlAudioDevice>(std::move(pull));
    if (device->Open(m_device, m_sampleRate, m_periodFrames, error)) return device;
    return nullptr;
}
