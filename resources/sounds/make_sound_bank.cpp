// Writes one of the game's sound banks as Ogg Vorbis: kuvo-soundbank effects|music|tone OUT.ogg
// ("tone" is the tests' small stream: one second of 440 Hz, stereo at 44.1 kHz).
#include "resources/sounds/ogg_encoder.h"
#include "resources/sounds/sound_layout.h"
#include "resources/sounds/sound_synth.h"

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
    if (kind == "effects") {
        pcm = SynthesiseEffectBank();
        quality = 0.4f;  // Effects are short and sharp: a little more quality keeps their attacks clean.
    } else if (kind == "music") {
        pcm = SynthesiseMenuMusic();
    } else {
        pcm = TestTone();
        quality = 0.0f;
    }
    const std::vector<std::uint8_t> ogg = EncodeOggVorbis(pcm, kBankChannels, kBankSampleRate, quality);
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
