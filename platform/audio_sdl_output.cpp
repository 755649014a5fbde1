/*
 * Opens SDL's default playback device and fills each block it asks for by calling the given mix
 * function on SDL's audio thread. The function and its context are used until the destructor has
 * closed the device, so both must stay valid that long.
 */
#include "platform/audio_sdl_output.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

std::unique_ptr<CSdlAudioOutput> CSdlAudioOutput::Open(MixFunction mix, void* context)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "kuvo: no SDL audio (%s); sound goes to the null sink\n", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<CSdlAudioOutput> output(new CSdlAudioOutput);
    output->m_mix = mix;
    output->m_context = context;
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;  // About 23 ms: short enough for effects to start at once.
    wanted.callback = &CSdlAudioOutput::Callback;
    wanted.userdata = output.get();
    SDL_AudioSpec obtained{};
    // With no changes allowed, SDL converts to whatever the device takes, so the callback can rely
    // on the wanted format without checking `obtained`.
    output->m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (output->m_device == 0) {
        std::fprintf(stderr, "kuvo: SDL audio device did not open (%s); sound goes to the null sink\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens a device paused: no callback runs before this.
    SDL_PauseAudioDevice(output->m_device, 0);
    return output;
}

CSdlAudioOutput::~CSdlAudioOutput()
{
    // SDL_CloseAudioDevice waits for a running callback to return.
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void CSdlAudioOutput::Callback(void* self, std::uint8_t* stream, int length)
{
    auto* output = static_cast<CSdlAudioOutput*>(self);
    // A frame is two 16-bit samples, 4 bytes, so 4096 bytes make 1024 frames.
    const int frames = length / 4;
    std::memset(stream, 0, static_cast<std::size_t>(length));
    output->m_mix(output->m_context, reinterpret_cast<std::int16_t*>(stream), frames);
}
