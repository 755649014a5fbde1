// The sound paths that have a time budget: decoding the whole effect bank at start, decoding the
// menu music while it plays (one 4,096-byte read at a time), mixing voices for the output, and
// starting an effect on the user-interface thread.
#include "framework/sound/ogg_source.h"
#include "framework/sound/wave_out.h"
#include "platform/audio.h"
#include "resources/sounds/sound_layout.h"
#include "tests/platform/support/pcm_format.h"

#include <benchmark/benchmark.h>

#include <vector>

// Opening the effect bank decodes all of it (the program does this once at start).
static void BM_DecodeEffectBank(benchmark::State& state)
{
    for (auto _ : state) {
        CKtOggSource bank(TRUE);
        benchmark::DoNotOptimize(bank.OpenResource(nullptr, kEffectBankId, u"SOUND"));
    }
}
BENCHMARK(BM_DecodeEffectBank)->Unit(benchmark::kMillisecond);

// One second of menu music decoded on demand, in the music voice's reads.
static void BM_DecodeMusicSecond(benchmark::State& state)
{
    CKtOggSource music(FALSE);
    music.OpenResource(nullptr, kMenuMusicId, u"SOUND");
    std::vector<BYTE> buffer(4096);
    for (auto _ : state) {
        KtPlayRequest request;
        request.buffer = buffer.data();
        request.startMs = 8000;
        request.endMs = 9000;
        for (;;) {
            request.size = 4096;
            const DWORD n = music.Read(&request);
            if (n == 0) break;
            request.position += n;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_DecodeMusicSecond)->Unit(benchmark::kMillisecond);

// Mixing three effect voices and the music voice into one output period (1,024 frames).
static void BM_MixFourVoices(benchmark::State& state)
{
    SetAudioSink(EAudioSink::Pull);
    const WAVEFORMATEX format = PcmFormat(2, kBankSampleRate, 16);
    std::vector<HWAVEOUT> devices(4);
    for (HWAVEOUT& device : devices) waveOutOpen(&device, 0, &format, 0, 0, CALLBACK_NULL);
    std::vector<char> samples(4096 * 4, 3);
    std::vector<WAVEHDR> headers(devices.size());
    std::vector<std::int16_t> out(2048);
    for (auto _ : state) {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            headers[i] = WAVEHDR{};
            headers[i].lpData = samples.data();
            headers[i].dwBufferLength = 4096;
            waveOutPrepareHeader(devices[i], &headers[i], sizeof(WAVEHDR));
            waveOutWrite(devices[i], &headers[i], sizeof(WAVEHDR));
        }
        MixAudioOutput(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
        for (HWAVEOUT device : devices) waveOutReset(device);
    }
    for (HWAVEOUT device : devices) waveOutClose(device);
    SetAudioSink(EAudioSink::Automatic);
}
BENCHMARK(BM_MixFourVoices);

// The menu's case: the music voice alone, below full volume and at its own rate, mixed for one
// wake-up of the output (three periods of 1,024 frames).
static void BM_MixMusicAlone(benchmark::State& state)
{
    SetAudioSink(EAudioSink::Pull);
    const WAVEFORMATEX format = PcmFormat(2, kMusicSampleRate, 16);
    HWAVEOUT device = nullptr;
    waveOutOpen(&device, 0, &format, 0, 0, CALLBACK_NULL);
    waveOutSetVolume(device, 0xC000C000);
    // One buffer a period: the mix uses up all three each time.
    const DWORD bytesPerPeriod = 1024 * format.nAvgBytesPerSec / kBankSampleRate;
    std::vector<char> samples(bytesPerPeriod, 3);
    std::vector<WAVEHDR> headers(3);
    std::vector<std::int16_t> out(3 * 2048);
    for (auto _ : state) {
        for (WAVEHDR& header : headers) {
            header = WAVEHDR{};
            header.lpData = samples.data();
            header.dwBufferLength = bytesPerPeriod;
            waveOutPrepareHeader(device, &header, sizeof(WAVEHDR));
            waveOutWrite(device, &header, sizeof(WAVEHDR));
        }
        MixAudioOutput(out.data(), 3 * 1024);
        benchmark::DoNotOptimize(out.data());
    }
    waveOutReset(device);
    waveOutClose(device);
    SetAudioSink(EAudioSink::Automatic);
}
BENCHMARK(BM_MixMusicAlone);

// Starting an effect on a voice whose last sound is still playing, as the table does in a break:
// the cost on the user-interface thread (the earlier sound is cut, the new one handed over).
static void BM_StartEffectOnABusyVoice(benchmark::State& state)
{
    SetAudioSink(EAudioSink::Pull);  // Nothing is consumed: the voice stays busy.
    CKtOggSource bank(TRUE);
    bank.OpenResource(nullptr, kEffectBankId, u"SOUND");
    CKtWaveOut voice(16384, 10);
    for (auto _ : state) {
        // The hard click of two balls (240 ms).
        benchmark::DoNotOptimize(voice.Play(&bank, CKtWaveOut::kPlayOwnThread, 4211, 4451));
    }
    voice.Stop();
    voice.Close(TRUE);
    SetAudioSink(EAudioSink::Automatic);
}
BENCHMARK(BM_StartEffectOnABusyVoice)->Unit(benchmark::kMicrosecond);
