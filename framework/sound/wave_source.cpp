/*
 * Serves the PCM samples of one RIFF WAVE clip held in memory. An open loads the bytes, drops the
 * previous clip and lets the header parser record the format and the place of the samples; Read
 * then hands that range to ReadPcmClip. Format, bytes, offset and size change together under the
 * source lock, so a Read meets the old clip, the new one or no data.
 */
#include "framework/sound/wave_source.h"

#include "framework/sound/clip_read.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

std::uint16_t U16At(const BYTE* data, std::size_t offset)
{
    return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

std::uint32_t U32At(const BYTE* data, std::size_t offset)
{
    return static_cast<std::uint32_t>(data[offset]) | (static_cast<std::uint32_t>(data[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data[offset + 2]) << 16) | (static_cast<std::uint32_t>(data[offset + 3]) << 24);
}

// Offset of the format fields and the smallest format chunk that holds them all.
constexpr std::size_t kFormatFieldsOffset = 20;
constexpr std::size_t kMinimumFormatChunk = 16;

}  // namespace

CKtWaveSource::~CKtWaveSource()
{
    CKtSourceLock lock(*this);
    DropData();
}

BOOL CKtWaveSource::OpenFile(LPCWSTR path)
{
    CKtSoundBytes bytes;
    // Loading happens before the lock is taken, so a slow disk does not hold up a Read; the lock
    // covers just the exchange of clips.
    const bool loaded = bytes.LoadFromFile(path);
    CKtSourceLock lock(*this);
    DropData();
    if (!loaded) return FALSE;  // The voice plays nothing from a source whose last open failed.
    return TakeBytes(std::move(bytes));
}

BOOL CKtWaveSource::OpenResource(HMODULE module, UINT id, LPCWSTR typeName)
{
    CKtSoundBytes bytes;
    const bool loaded = bytes.LoadFromResource(module, id, typeName);
    CKtSourceLock lock(*this);
    DropData();
    if (!loaded) return FALSE;
    return TakeBytes(std::move(bytes));
}

const WAVEFORMATEX* CKtWaveSource::GetFormat()
{
    CKtSourceLock lock(*this);
    return &m_format;
}

DWORD CKtWaveSource::GetLengthMs()
{
    CKtSourceLock lock(*this);
    if (m_format.nAvgBytesPerSec == 0) return 0;
    // The product is made in 64 bits because a clip above about 4.29 million bytes would overflow
    // 32 bits when multiplied by 1000. With 88200 bytes at 44100 bytes per second the answer is
    // 2000.
    return static_cast<DWORD>(static_cast<std::uint64_t>(m_samplesSize) * 1000 / m_format.nAvgBytesPerSec);
}

DWORD CKtWaveSource::Read(KtPlayRequest* request)
{
    CKtSourceLock lock(*this);
    if (!m_bytes.Data()) {
        if (request) request->size = 0;
        return 0;
    }
    return ReadPcmClip(m_bytes.Data() + m_samplesOffset, m_samplesSize, m_format, request);
}

bool CKtWaveSource::ParseHeader(const BYTE* data, std::size_t size)
{
    if (size < kFormatFieldsOffset + kMinimumFormatChunk) return false;
    const std::uint64_t formatChunk = U32At(data, 16);
    if (formatChunk < kMinimumFormatChunk) return false;
    // The data chunk's size is at 24 + f and its samples at 28 + f.
    const std::uint64_t samplesOffset = 28 + formatChunk;
    // With a 16-byte format chunk the data size sits at 40 and the samples at 44; with 18 bytes,
    // at 42 and 46. Passing this test also puts the four size bytes inside the buffer and keeps
    // size - samplesOffset from wrapping below zero.
    if (samplesOffset > size) return false;
    WAVEFORMATEX format;
    format.wFormatTag = U16At(data, 20);
    format.nChannels = U16At(data, 22);
    format.nSamplesPerSec = U32At(data, 24);
    format.nAvgBytesPerSec = U32At(data, 28);
    format.nBlockAlign = U16At(data, 32);
    format.wBitsPerSample = U16At(data, 34);
    format.cbSize = 0;
    if (format.nAvgBytesPerSec == 0 || format.nBlockAlign == 0) return false;
    const std::uint64_t declared = U32At(data, static_cast<std::size_t>(24 + formatChunk));
    m_format = format;
    m_samplesOffset = static_cast<std::size_t>(samplesOffset);
    // A data chunk that claims more than the file holds plays what is there.
    m_samplesSize = static_cast<std::size_t>(std::min<std::uint64_t>(declared, size - samplesOffset));
    return true;
}

BOOL CKtWaveSource::TakeBytes(CKtSoundBytes bytes)
{
    m_bytes = std::move(bytes);
    if (!m_bytes.Data() || !ParseHeader(m_bytes.Data(), m_bytes.Size())) {
        DropData();
        return FALSE;
    }
    return TRUE;
}

void CKtWaveSource::DropData()
{
    m_bytes.Clear();
    m_samplesOffset = 0;
    m_samplesSize = 0;
    m_format = WAVEFORMATEX{};
}
