// Drives the Vorbis decoder (Tremor) over an in-memory Ogg stream and delivers 16-bit PCM.
#pragma once

#include "platform/audio.h"
#include "platform/base/types.h"

#include <cstdint>
#include <memory>

struct OggVorbis_File;

class COggDecoder {
public:
    COggDecoder();
    ~COggDecoder();
    COggDecoder(const COggDecoder&) = delete;
    COggDecoder& operator=(const COggDecoder&) = delete;

    // Opens the decoder over bytes that must stay valid until Close. 0 for null data, a stream that
    // is not Ogg Vorbis, or one without usable stream information.
    BOOL Open(const void* data, std::uint32_t size);
    const WAVEFORMATEX* GetFormat() const { return &m_format; }
    // Length of the whole stream in ms (0 when it cannot be told).
    DWORD GetLengthMs();
    void Close();
    bool IsOpen() const { return m_isOpen; }

    // Decodes the bytes at `position` of the clip that starts at startMs, seeking when the
    // decoder's time differs from that point, and stops at endMs (0: the end of the stream).
    // Answers the bytes decoded: at most one decoded packet, 0 at the end or on a decoder error.
    DWORD Read(DWORD startMs, DWORD endMs, DWORD position, BYTE* buffer, DWORD size);

private:
    BOOL FillFormat();

    WAVEFORMATEX m_format;
    bool m_isOpen = false;
    std::unique_ptr<OggVorbis_File> m_state;
};
