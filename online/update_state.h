// The stored progress of an update download: the registry value "Update" of the game key, exactly
// 272 little-endian bytes (build, last chunk written, chunk count, file name of 260 single-byte
// characters with a terminating zero), and the companion value "UpdateProgress" (last chunk
// written, bytes of the partial file that belong to the chunks up to it), which lets an
// interrupted download cut off a chunk that was written but never recorded.
#pragma once

#include <array>
#include <cstdint>
#include <span>

inline constexpr std::size_t kUpdateStateBytes = 272;
inline constexpr std::size_t kUpdateFileNameBytes = 260;
inline constexpr std::size_t kUpdateProgressBytes = 8;
// Chunks count from the first; a last chunk written of kNoUpdateChunk means none is written yet.
inline constexpr std::int32_t kNoUpdateChunk = 0;
inline constexpr std::int32_t kFirstUpdateChunk = 1;

struct UpdateState {
    std::int32_t build = 0;
    std::int32_t lastChunk = 0;
    std::int32_t chunkCount = 0;
    std::array<char, kUpdateFileNameBytes> fileName = {};
};

struct UpdateProgress {
    std::int32_t lastChunk = 0;
    std::uint32_t bytes = 0;
};

std::array<std::uint8_t, kUpdateStateBytes> UpdateStateBytes(const UpdateState& state);
// Reads exactly kUpdateStateBytes; anything else leaves the state as it was and answers false.
bool ReadUpdateState(std::span<const std::uint8_t> bytes, UpdateState* state);
std::array<std::uint8_t, kUpdateProgressBytes> UpdateProgressBytes(const UpdateProgress& progress);
bool ReadUpdateProgress(std::span<const std::uint8_t> bytes, UpdateProgress* progress);

// Registry access under the game key. Load: false when the key could not be opened (it is created
// then); a missing value leaves the state as it was.
bool LoadSaveUpdateState(UpdateState* state, bool save);
bool LoadSaveUpdateProgress(UpdateProgress* progress, bool save);
