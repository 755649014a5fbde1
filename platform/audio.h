// Wave audio output: the handheld's wave-out calls over one output of the host. Each open device is
// a voice with its own PCM format and volume; buffers written to it play in order and come back
// through the device's callback (WOM_DONE) on the platform's audio thread: the thread that mixes the
// output, right after the mix that used them up, or the null sink's own thread.
//
// Where the sound goes depends on the sink:
// - SDL: the audio output (platform/audio_output.h) mixes every open voice (each converted to
//   44.1 kHz stereo) a period at a time for the SDL audio device KUVO_AUDIO_DEVICE names (SDL's
//   default without it), on SDL's audio thread. With KUVO_AUDIO_DEVICE=none, while no device has
//   opened, or once the device went away (said on stderr), the output's own thread mixes the
//   periods all the same and drops them at the pace a device would play them;
// - null: nothing is mixed or heard, and each buffer is consumed in the time its bytes last, read
//   from the platform clock (platform/clock.h). In virtual mode the sink never moves the clock
//   itself: the buffers come back as the program's own sleeps and waits move it on.
// The automatic choice is SDL when a desktop backend runs (one whose PlaysSound holds) and the
// clock is real, null otherwise.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <functional>

struct KtWaveOut;
using HWAVEOUT = KtWaveOut*;
using LPHWAVEOUT = HWAVEOUT*;
using MMRESULT = UINT;
using DWORD_PTR = std::uintptr_t;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

inline constexpr UINT WAVE_MAPPER = 0xFFFFFFFF;
inline constexpr WORD WAVE_FORMAT_PCM = 1;

inline constexpr DWORD CALLBACK_NULL = 0x00000;
inline constexpr DWORD CALLBACK_FUNCTION = 0x30000;

inline constexpr UINT WOM_OPEN = 0x3BB;
inline constexpr UINT WOM_CLOSE = 0x3BC;
inline constexpr UINT WOM_DONE = 0x3BD;

inline constexpr DWORD WHDR_DONE = 0x01;
inline constexpr DWORD WHDR_PREPARED = 0x02;
inline constexpr DWORD WHDR_INQUEUE = 0x10;

// The format of a voice: PCM only (tag 1), 8 or 16 bits, one or two channels.
struct WAVEFORMATEX {
    WORD wFormatTag = 0;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
    WORD cbSize = 0;
};
// The handheld's record is 18 bytes without padding; ours may be padded, so compare formats with
// SameWaveFormat, never byte for byte.
bool SameWaveFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b);

struct WAVEHDR {
    LPSTR lpData = nullptr;
    DWORD dwBufferLength = 0;
    DWORD dwBytesRecorded = 0;
    DWORD_PTR dwUser = 0;
    DWORD dwFlags = 0;
    DWORD dwLoops = 0;
    WAVEHDR* lpNext = nullptr;
    DWORD_PTR reserved = 0;
};
using LPWAVEHDR = WAVEHDR*;

// The device callback: (device, WOM_OPEN/WOM_CLOSE/WOM_DONE, instance, message parameter 1 (the
// header for WOM_DONE), 0). No lock of the audio output is held while it runs, so on WOM_DONE it
// may prepare and write the next buffer of its device; it must not reset or close the device.
using LPWAVEOUTPROC = void (*)(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

// One output device (id 0); WAVE_MAPPER means the same.
UINT waveOutGetNumDevs();
// WAVERR_BADFORMAT for a format the output cannot play (not PCM, not 8/16 bits, not 1/2 channels,
// a rate outside 4,000..96,000, or a block alignment or byte rate that does not match).
MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
// WAVERR_STILLPLAYING while buffers are queued (reset first).
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT headerSize);
// WAVERR_STILLPLAYING while the buffer is queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT headerSize);
// Queues a prepared buffer (its length a whole number of blocks is not required: a partial block
// at the end is skipped).
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT headerSize);
// Stops the device and hands every queued buffer back, marked done, through WOM_DONE, all before it
// returns; no callback of this device runs after it returns.
MMRESULT waveOutReset(HWAVEOUT device);
// Volume: left channel in the low 16 bits, right in the high 16 bits. A null device is the default
// device: the system volume, which scales every voice.
MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume);
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);

// Control for the backends and tests.
// Pull: the voices are mixed as for SDL, but only when MixAudioOutput is called (tests of the mix).
enum class EAudioSink { Automatic, Null, Sdl, Pull };
// Takes effect for the next device opened while none is open; false (nothing changes) while a
// device is open.
bool SetAudioSink(EAudioSink sink);
// The sink in use while devices are open (Automatic when none is open).
EAudioSink ActiveAudioSink();
// Mixes the next `frames` stereo frames at 44.1 kHz of every open voice into `out` (interleaved
// left, right), as the SDL output does; buffers used up come back through their callbacks. Only
// with the Pull sink (else `out` is left alone and false is answered).
bool MixAudioOutput(std::int16_t* out, int frames);
// Called on the callback thread with the bytes of every buffer as the null sink consumes it, before
// the buffer comes back (tests check what a voice played). Empty function: none.
using AudioTap = std::function<void(HWAVEOUT device, const BYTE* data, DWORD size)>;
void SetAudioTap(AudioTap tap);
// Returns once the null sink has consumed every buffer whose time has come by the clock's present
// reading and handed it back (tap and callback done): under the virtual clock nothing more comes
// back until the clock moves. Returns at once when the null sink is not in use.
void WaitForNullSink();

// System sounds.
inline constexpr UINT SND_SYNC = 0x0000;
inline constexpr UINT SND_ASYNC = 0x0001;
inline constexpr UINT SND_NODEFAULT = 0x0002;
inline constexpr UINT SND_MEMORY = 0x0004;
inline constexpr UINT SND_LOOP = 0x0008;
inline constexpr UINT SND_NOSTOP = 0x0010;
inline constexpr UINT SND_NOWAIT = 0x2000;
inline constexpr UINT SND_ALIAS = 0x10000;
inline constexpr UINT SND_FILENAME = 0x20000;
inline constexpr UINT SND_RESOURCE = 0x40004;

// Plays a named system sound. The only one the program names is "Empty", which the device plays
// after a volume change so the new level takes effect: it is silent here and answers TRUE. Any
// other name answers FALSE and plays nothing.
BOOL sndPlaySoundW(LPCWSTR name, UINT flags);
// With SND_RESOURCE, plays a "WAVE" resource of the program. The program ships none, so this
// answers FALSE and plays nothing; other forms are handled as sndPlaySoundW.
BOOL PlaySoundW(LPCWSTR name, HMODULE module, DWORD flags);
