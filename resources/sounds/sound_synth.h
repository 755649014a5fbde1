// The game's sounds, synthesised: the effect bank and the menu music, as 16-bit stereo at 44.1 kHz
// laid out as resources/sounds/sound_layout.h describes.
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::int16_t> SynthesiseEffectBank();
std::vector<std::int16_t> SynthesiseMenuMusic();
