/*
 * Opens Ogg Vorbis bytes through the callbacks of COggMemStream and decodes them on request into
 * 16-bit PCM. Open fills the format, which Read then uses to turn byte positions into the
 * decoder's milliseconds and back. The open decoder owns the stream object, and Close frees both.
 */
#include "framework/sound/ogg_decoder.h"

#include "framework/sound/ogg_mem_stream.h"

#include <tremor/ivorbisfile.h>

COggDecoder::COggDecoder() : m_state(std::make_unique<OggVorbis_File>()) {}

COggDecoder::~COggDecoder() { Close(); }

BOOL COggDecoder::Open(const void* data, std::uint32_t size)
{
    Close();
    COggMemStream* stream = COggMemStream::Create(data, size);
    if (!stream) return FALSE;
    const ov_callbacks callbacks{&OggMemRead, &OggMemSeek, &OggMemClose, &OggMemTell};
    if (ov_open_callbacks(stream, m_state.get(), nullptr, 0, callbacks) != 0) {
        // On failure the decoder does not own the stream.
        OggMemClose(stream);
        return FALSE;
    }
    m_isOpen = true;
    if (!FillFormat()) {
        Close();
        return FALSE;
    }
    return TRUE;
}

DWORD COggDecoder::GetLengthMs()
{
    if (!m_isOpen) return 0;
    // Tremor counts time in whole milliseconds, so no conversion is needed; its errors are
    // negative and end as 0.
    const ogg_int64_t total = ov_time_total(m_state.get(), -1);
    if (total <= 0 || total > 0xFFFFFFFFll) return 0;
    return static_cast<DWORD>(total);
}

void COggDecoder::Close()
{
    if (!m_isOpen) return;
    ov_clear(m_state.get());  // Closes the stream through its close callback.
    m_isOpen = false;
}

DWORD COggDecoder::Read(DWORD startMs, DWORD endMs, DWORD position, BYTE* buffer, DWORD size)
{
    const std::uint64_t bytesPerSecond = m_format.nAvgBytesPerSec;
    const std::uint64_t block = m_format.nBlockAlign;
    if (!m_isOpen || !buffer || bytesPerSecond == 0 || block == 0) return 0;
    ogg_int64_t now = ov_time_tell(m_state.get());
    // At 176400 bytes a second, position 4096 is 23 ms into the clip. Reading straight on, the
    // decoder's own time is also 23 ms after the clip's start, so no seek is made.
    const auto target = static_cast<ogg_int64_t>(position * 1000ull / bytesPerSecond + startMs);
    if (target != now) {
        if (ov_time_seek(m_state.get(), target) != 0) return 0;
        now = target;
    }
    std::uint64_t bytes = size;
    if (endMs != 0) {
        if (now >= static_cast<ogg_int64_t>(endMs)) return 0;
        // At 900 ms with the end at 1000, a request for 32768 bytes would last 185 ms, so it is
        // cut to 100 ms, or 17640 bytes.
        if (static_cast<std::uint64_t>(now) + bytes * 1000 / bytesPerSecond > endMs) {
            bytes = (endMs - static_cast<std::uint64_t>(now)) * bytesPerSecond / 1000;
        }
    }
    // Only whole blocks are asked for; less than one block left in the clip counts as its end.
    bytes -= bytes % block;
    if (bytes == 0) return 0;
    int bitstream = 0;
    const long decoded = ov_read(m_state.get(), reinterpret_cast<char*>(buffer), static_cast<int>(bytes), &bitstream);
    return decoded > 0 ? static_cast<DWORD>(decoded) : 0;
}

BOOL COggDecoder::FillFormat()
{
    const vorbis_info* info = ov_info(m_state.get(), -1);
    // Bounds that keep the byte rate within 32 bits whatever a damaged header claims.
    if (!info || info->channels < 1 || info->channels > 8 || info->rate < 1 || info->rate > 384000) return FALSE;
    m_format = WAVEFORMATEX{};
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = static_cast<WORD>(info->channels);
    m_format.nSamplesPerSec = static_cast<DWORD>(info->rate);
    m_format.wBitsPerSample = 16;
    // Two bytes for each channel's sample: stereo gives 4-byte blocks, and at 44100 Hz 176400
    // bytes a second.
    m_format.nBlockAlign = static_cast<WORD>(m_format.nChannels * 2);
    m_format.nAvgBytesPerSec = m_format.nBlockAlign * m_format.nSamplesPerSec;
    m_format.cbSize = 0;
    return TRUE;
}
