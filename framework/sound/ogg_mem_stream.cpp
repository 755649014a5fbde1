/*
 * Lets the Vorbis decoder read a block of memory as if it were a file. Create makes the stream,
 * the callbacks move its position, and OggMemClose deletes the stream but not the bytes, which
 * must outlive it.
 */
#include "framework/sound/ogg_mem_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

COggMemStream* COggMemStream::Create(const void* data, std::uint32_t size)
{
    if (!data) return nullptr;
    auto* stream = new (std::nothrow) COggMemStream;
    if (!stream) return nullptr;
    stream->m_pData = static_cast<const std::uint8_t*>(data);
    stream->m_size = size;
    stream->m_position = 0;
    stream->m_isOpen = true;
    return stream;
}

std::size_t OggMemRead(void* destination, std::size_t elementSize, std::size_t count, void* stream)
{
    auto* memory = static_cast<COggMemStream*>(stream);
    if (!memory || !memory->m_isOpen || !destination) return 0;
    // Cannot wrap below zero, because reading and seeking both keep the position within 0..size.
    const std::size_t remaining = memory->m_size - memory->m_position;
    const std::size_t wanted = elementSize * count;
    const std::size_t n = std::min(wanted, remaining);
    if (n < 1) return 0;
    std::memcpy(destination, memory->m_pData + memory->m_position, n);
    memory->m_position += static_cast<std::uint32_t>(n);
    // Counts bytes, not elements as fread does; the two agree for an element size of 1, which
    // Tremor uses.
    return n;
}

int OggMemSeek(void* stream, ogg_int64_t offset, int whence)
{
    auto* memory = static_cast<COggMemStream*>(stream);
    if (!memory) return -1;
    ogg_int64_t position = 0;
    switch (whence) {
    case 0: position = offset; break;
    case 1: position = static_cast<ogg_int64_t>(memory->m_position) + offset; break;
    case 2: position = memory->m_size; break;
    default: return -1;
    }
    // In a stream of 100 bytes, moving 20 on from 90 stops at 100, where the next read gives 0.
    memory->m_position = static_cast<std::uint32_t>(std::clamp<ogg_int64_t>(position, 0, memory->m_size));
    return 0;
}

int OggMemClose(void* stream)
{
    delete static_cast<COggMemStream*>(stream);
    return 0;
}

long OggMemTell(void* stream)
{
    const auto* memory = static_cast<const COggMemStream*>(stream);
    return memory ? static_cast<long>(memory->m_position) : -1;
}
