// The tests' small Ogg Vorbis stream: one second of a 440 Hz tone (amplitude 8000), stereo at
// 44.1 kHz, encoded at build time by the sound-bank tool.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

inline const std::vector<std::uint8_t>& TestOggStream()
{
    static const std::vector<std::uint8_t> stream = [] {
        std::ifstream in(KUVO_TEST_TONE_OGG, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return stream;
}
