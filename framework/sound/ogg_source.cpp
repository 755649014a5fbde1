#include "framework/sound/ogg_source.h"

#include "framework/sound/clip_read.h"
#include "framework/sound/read_whole_file.h"
#include "platform/resources.h"

#include <algorithm>
#include <cstdint>
#include <new>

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
    // The voice plays nothing from a source whose last open failed.
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(path, &bytes)) {
        CKtSourceLock lock(*this);
        Release();
        return FALSE;
    }

    CKtSourceLock lock(*this);
    Release();
    m_ownedData = std::move(bytes);
    m_data = m_ownedData.data();
    m_dataSize = m_ownedData.size();
    return OpenDecoder();
}

BOOL CKtOggSource::OpenResource(HMODULE module, UINT id, LPCWSTR typeName)
{
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(id)), typeName);
    if (!resource) {
        CKtSourceLock lock(*this);
        Release();
        return FALSE;
    }
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    const DWORD size = SizeofResource(module, resource);

    CKtSourceLock lock(*this);
    Release();
    m_isResource = true;
    m_data = bytes;
    m_dataSize = size;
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

BOOL CKtOggSource::OpenDecoder()
{
    if (!m_data || m_dataSize > 0xFFFFFFFFu || !m_decoder.Open(m_data, static_cast<std::uint32_t>(m_dataSize))) {
        Release();
        return FALSE;
    }
    m_format = *m_decoder.GetFormat();
    m_lengthMs = m_decoder.GetLengthMs();
    if (!m_decodeAll) return TRUE;

    if (m_lengthMs == 0 || m_lengthMs > kMaxDecodeAllMs) {
        Release();
        return FALSE;
    }
    const std::uint64_t block = m_format.nBlockAlign;
    std::uint64_t size = static_cast<std::uint64_t>(m_lengthMs) * m_format.nAvgBytesPerSec / 1000;
    if (size % block != 0) size += block - size % block;
    try {
        m_pcm.assign(static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        Release();
        return FALSE;
    }
    DecodeAll();
    m_decoder.Close();
    m_ownedData.clear();
    m_ownedData.shrink_to_fit();
    m_data = nullptr;
    m_dataSize = 0;
    return TRUE;
}

void CKtOggSource::DecodeAll()
{
    std::size_t position = 0;
    while (position < m_pcm.size()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(m_pcm.size() - position, kDecodeChunk));
        const DWORD decoded = m_decoder.Read(0, 0, static_cast<DWORD>(position), m_pcm.data() + position, chunk);
        if (decoded == 0) break;
        position += decoded;
    }
}

void CKtOggSource::Release()
{
    m_decoder.Close();
    m_pcm.clear();
    m_pcm.shrink_to_fit();
    m_ownedData.clear();
    m_ownedData.shrink_to_fit();
    m_data = nullptr;
    m_dataSize = 0;
    m_isResource = false;
    m_lengthMs = 0;
    m_format = WAVEFORMATEX{};
}
