// Writes one of the game's sound banks as Ogg Vorbis: kuvo-soundbank effects|music|tone OUT.ogg
// ("tone" is the tests' small stream: one second of 440 Hz, stereo at 44.1 kHz).
#include "resources/sounds/ogg_encoder.h"
#include "resources/sounds/sound_layout.h"
#include "resources/sounds/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <fstream>

namespace {

std::vector<std::int16_t> TestTone()
{
    constexpr int kFrames = 44100;
    std::vector<std::int16_t> pcm(kFrames * 2);
    for (int i = 0; i < kFrames; ++i) {
        const auto value = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / 44100.0)));
        pcm[i * 2] = value;
        pcm[i * 2 + 1] = value;
    }
    return pcm;
}

// Halves the rate of interleaved stereo: a windowed-sinc low-pass below the new Nyquist
// frequency, then every other frame.
std::vector<std::int16_t> HalveRate(const std::vector<std::int16_t>& pcm)
{
    constexpr int kTaps = 63;
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kCutoff = 10000.0 / 44100.0;  // Cycles per input sample.
    double taps[kTaps];
    double sum = 0.0;
    for (int n = 0; n < kTaps; ++n) {
        const double x = n - (kTaps - 1) / 2.0;
        const double sinc = x == 0.0 ? 2.0 * kCutoff : std::sin(2.0 * kPi * kCutoff * x) / (kPi * x);
        const double blackman = 0.42 - 0.5 * std::cos(2.0 * kPi * n / (kTaps - 1)) + 0.08 * std::cos(4.0 * kPi * n / (kTaps - 1));
        taps[n] = sinc * blackman;
        sum += taps[n];
    }
    const long frames = static_cast<long>(pcm.size() / 2);
    std::vector<std::int16_t> out;
    out.reserve(pcm.size() / 2 + 2);
    for (long frame = 0; frame < frames; frame += 2) {
        for (int channel = 0; channel < 2; ++channel) {
            double acc = 0.0;
            for (int n = 0; n < kTaps; ++n) {
                const long at = frame + n - (kTaps - 1) / 2;
                if (at >= 0 && at < frames) acc += taps[n] / sum * pcm[static_cast<std::size_t>(at * 2 + channel)];
            }
            out.push_back(static_cast<std::int16_t>(std::lround(std::clamp(acc, -32767.0, 32767.0))));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "effects" && kind != "music" && kind != "tone") {
        std::fprintf(stderr, "usage: kuvo-soundbank effects|music|tone OUT.ogg\n");
        return 2;
    }
    std::vector<std::int16_t> pcm;
    float quality = 0.3f;
    long rate = kBankSampleRate;
    if (kind == "effects") {
        pcm = SynthesiseEffectBank();
        quality = 0.4f;  // Effects are short and sharp: a little more quality keeps their attacks clean.
    } else if (kind == "music") {
        pcm = HalveRate(SynthesiseMenuMusic());
        rate = kMusicSampleRate;
    } else {
        pcm = TestTone();
        quality = 0.0f;
    }
    const std::vector<std::uint8_t> ogg = EncodeOggVorbis(pcm, kBankChannels, rate, quality);
    if (ogg.empty()) {
        std::fprintf(stderr, "kuvo-soundbank: the encoder refused the stream\n");
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "kuvo-soundbank: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
