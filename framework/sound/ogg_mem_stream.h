// An in-memory byte stream that the Vorbis decoder reads through its callbacks.
#pragma once

#include <tremor/ivorbisfile.h>

#include <cstddef>
#include <cstdint>

class COggMemStream {
public:
    // A new stream at position 0 over bytes that stay owned by the caller; null for null data.
    static COggMemStream* Create(const void* data, std::uint32_t size);

    const std::uint8_t* m_pData = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_position = 0;
    bool m_isOpen = false;
};

// The decoder's callbacks; the stream is their data source.
std::size_t OggMemRead(void* destination, std::size_t elementSize, std::size_t count, void* stream);
// whence 0 set, 1 current, 2 end (the offset is not used then); the position stays within 0..size.
// Answers 0, or -1 for another whence.
int OggMemSeek(void* stream, ogg_int64_t offset, int whence);
// Frees the stream.
int OggMemClose(void* stream);
long OggMemTell(void* stream);
