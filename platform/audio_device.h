// A sound device as the audio output sees it: once open, it asks for sound from a thread of its
// own, a period at a time, at the pace it plays (platform/sdl_audio_device.h). Opening one may
// block for long (a sound server that does not answer), so the output opens and closes devices on
// threads of their own; tests put a scripted device behind the same interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// What a device calls on its own thread.
class IAudioPull {
public:
    virtual ~IAudioPull() = default;
    // Fills `frames` frames of interleaved 16-bit stereo at the output's rate.
    virtual void Pull(std::int16_t* out, int frames) = 0;
    // The device stopped playing (it went away); it may go on asking for sound all the same.
    virtual void Lost() = 0;
};

class IAudioDevice {
public:
    // Closes the device: no Pull or Lost runs after it returns. It may block.
    virtual ~IAudioDevice() = default;
    // Starts or stops asking for sound; a stopped device plays silence of its own. A device opens
    // stopped. Never blocks for longer than a Pull in progress takes.
    virtual void SetPlaying(bool playing) = 0;
};

class IAudioDeviceOpener {
public:
    virtual ~IAudioDeviceOpener() = default;
    // A device that calls `pull` (which outlives it), or null with the reason in `error`. May block.
    virtual std::unique_ptr<IAudioDevice> Open(std::shared_ptr<IAudioPull> pull, std::string& error) = 0;
};
