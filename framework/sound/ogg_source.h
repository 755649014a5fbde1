// A sound source over an Ogg Vorbis file or resource: decoded completely at open (effects that must
// start at once) or on demand while playing (music).
#pragma once

#include "framework/sound/ogg_decoder.h"
#include "framework/sound/sound_bytes.h"
#include "framework/sound/sound_source.h"

#include <cstddef>
#include <vector>

class CKtOggSource : public CKtSoundSource {
public:
    explicit CKtOggSource(BOOL decodeAll);
    ~CKtOggSource() override;

    BOOL OpenFile(LPCWSTR path) override;
    BOOL OpenResource(HMODULE module, UINT id, LPCWSTR typeName) override;
    const WAVEFORMATEX* GetFormat() override;
    DWORD GetLengthMs() override;
    DWORD Read(KtPlayRequest* request) override;

    // The longest stream decoded completely at open; a longer one (or a damaged length) is refused.
    static constexpr DWORD kMaxDecodeAllMs = 10 * 60 * 1000;

private:
    // With the mutex held and the compressed bytes in place: opens the decoder and, with decode
    // all, decodes everything and drops the compressed bytes.
    BOOL OpenDecoder();
    void DecodeAll();
    void Release();

    bool m_decodeAll = false;
    WAVEFORMATEX m_format;
    std::vector<BYTE> m_pcm;
    DWORD m_lengthMs = 0;
    CKtSoundBytes m_bytes;  // The compressed stream; dropped once decoded completely.
    COggDecoder m_decoder;
};
