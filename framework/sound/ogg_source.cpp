/*
 * Serves an Ogg recording as PCM in one of two ways: decoding each request as it comes, or
 * decoding the whole recording on opening and then copying clips from memory. Opening, reading and
 * releasing take the source lock, so a read does not meet a half-replaced source. The decoder
 * reads m_bytes in place, so those bytes stay until it is closed.
 */
#include "framework/sound/ogg_source.h"

#include "framework/sound/clip_read.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace {

constexpr DWORD kDecodeChunk = 4096;

}  // namespace

CKtOggSource::CKtOggSource(BOOL decodeAll) : m_decodeAll(decodeAll != 0) {}

CKtOggSource::~CKtOggSource()
{
    CKtSourceLock lock(*this);
    Release();
}

BOOL CKtOggSource::OpenFile(LPCWSTR path)
{
    // Loaded before the lock is taken, so that a read from the play thread does not wait for the
    // file.
    CKtSoundBytes bytes;
    const bool loaded = bytes.LoadFromFile(path);
    CKtSourceLock lock(*this);
    Release();
    if (!loaded) return FALSE;  // The voice plays nothing from a source whose last open failed.
    m_bytes = std::move(bytes);
    return OpenDecoder();
}

BOOL CKtOggSource::OpenResource(HMODULE module, UINT id, LPCWSTR typeName)
{
    CKtSoundBytes bytes;
    const bool loaded = bytes.LoadFromResource(module, id, typeName);
    CKtSourceLock lock(*this);
    Release();
    if (!loaded) return FALSE;
    m_bytes = std::move(bytes);
    return OpenDecoder();
}

const WAVEFORMATEX* CKtOggSource::GetFormat()
{
    CKtSourceLock lock(*this);
    return &m_format;
}

DWORD CKtOggSource::GetLengthMs()
{
    CKtSourceLock lock(*this);
    return m_lengthMs;
}

DWORD CKtOggSource::Read(KtPlayRequest* request)
{
    CKtSourceLock lock(*this);
    if (!request) return 0;
    if (m_decodeAll) return ReadPcmClip(m_pcm.data(), m_pcm.size(), m_format, request);
    return m_decoder.Read(request->startMs, request->endMs, request->position, request->buffer, request->size);
}

// The caller holds the source lock. Any failure releases everything, leaving an empty format and
// no length.
BOOL CKtOggSource::OpenDecoder()
{
    if (!m_bytes.Data() || m_bytes.Size() > 0xFFFFFFFFu ||
        !m_decoder.Open(m_bytes.Data(), static_cast<std::uint32_t>(m_bytes.Size()))) {
        Release();
        return FALSE;
    }
    m_format = *m_decoder.GetFormat();
    m_lengthMs = m_decoder.GetLengthMs();
    if (!m_decodeAll) return TRUE;

    // The buffer is sized from the length, so a recording whose length is unknown cannot be
    // decoded whole.
    if (m_lengthMs == 0 || m_lengthMs > kMaxDecodeAllMs) {
        Release();
        return FALSE;
    }
    const std::uint64_t block = m_format.nBlockAlign;
    std::uint64_t size = static_cast<std::uint64_t>(m_lengthMs) * m_format.nAvgBytesPerSec / 1000;
    // Rounded up to a whole block: 7 ms at 176400 bytes a second is 1234 bytes, which becomes 1236
    // with 4-byte blocks.
    if (size % block != 0) size += block - size % block;
    try {
        m_pcm.assign(static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        Release();
        return FALSE;
    }
    DecodeAll();
    m_decoder.Close();
    m_bytes.Clear();
    return TRUE;
}

void CKtOggSource::DecodeAll()
{
    std::size_t position = 0;
    while (position < m_pcm.size()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(m_pcm.size() - position, kDecodeChunk));
        const DWORD decoded = m_decoder.Read(0, 0, static_cast<DWORD>(position), m_pcm.data() + position, chunk);
        // At the end of the stream or on an error, the rest of the buffer keeps its zeros, which
        // are silence in 16-bit PCM.
        if (decoded == 0) break;
        position += decoded;
    }
}

void CKtOggSource::Release()
{
    // Closed before the bytes are cleared, since its stream points into them.
    m_decoder.Close();
    m_pcm.clear();
    m_pcm.shrink_to_fit();
    m_bytes.Clear();
    m_lengthMs = 0;
    m_format = WAVEFORMATEX{};
}
