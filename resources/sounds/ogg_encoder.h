// Encodes 16-bit PCM to an Ogg Vorbis stream with libvorbisenc. Used at build time for the sound
// banks and by tests that need a small stream of their own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// `interleaved` holds frames of `channels` samples. Quality runs from -0.1 (smallest) to 1 (best).
// The stream's serial number is fixed, so the same samples give the same bytes. Empty on failure.
std::vector<std::uint8_t> EncodeOggVorbis(std::span<const std::int16_t> interleaved, int channels, long sampleRate,
                                          float quality);
