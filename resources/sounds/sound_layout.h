// Where the sounds lie inside the two banks. The program's sound-effect player plays the effects
// as these millisecond ranges of one recording; the menu plays the music as 8-second segments.
#pragma once

#include <array>
#include <cstdint>

inline constexpr unsigned kEffectBankId = 192;
inline constexpr unsigned kMenuMusicId = 169;
inline constexpr long kBankSampleRate = 44100;
// The music is stored at half the effects' rate: it is decoded for as long as the menu shows,
// and half the samples halve what that costs. The synthesised tune holds little above 10 kHz.
inline constexpr long kMusicSampleRate = kBankSampleRate / 2;
inline constexpr int kBankChannels = 2;

struct SEffectClip {
    int id;            // 0: a range that belongs to no effect.
    std::uint32_t startMs;
    std::uint32_t endMs;
};

// In recording order; the whole recording is kEffectBankMs long.
inline constexpr std::array<SEffectClip, 17> kEffectClips = {{
    {1, 0, 2047},     {2, 2047, 2676},  {3, 2676, 2949},  {4, 2949, 3132},  {5, 3132, 3456},  {6, 3456, 3661},
    {7, 3661, 3755},  {8, 3755, 4211},  {9, 4211, 4451},  {10, 4451, 4547}, {11, 4547, 4605}, {12, 4605, 5514},
    {13, 5514, 5585}, {0, 5585, 5809},  {14, 5809, 6243}, {15, 6243, 6368}, {16, 6368, 6439},
}};
inline constexpr std::uint32_t kEffectBankMs = 6440;

inline constexpr std::uint32_t kMenuMusicSegmentMs = 8000;
inline constexpr int kMenuMusicSegments = 3;
inline constexpr std::uint32_t kMenuMusicMs = kMenuMusicSegmentMs * kMenuMusicSegments;
