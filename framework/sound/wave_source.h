// A sound source over a RIFF WAVE file or resource holding PCM.
#pragma once

#include "framework/sound/sound_bytes.h"
#include "framework/sound/sound_source.h"

#include <cstddef>

class CKtWaveSource : public CKtSoundSource {
public:
    CKtWaveSource() = default;
    ~CKtWaveSource() override;

    // A missing, empty or malformed file: 0, and the source holds no data.
    BOOL OpenFile(LPCWSTR path) override;
    // The resource's bytes are used in place.
    BOOL OpenResource(HMODULE module, UINT id, LPCWSTR typeName) override;
    const WAVEFORMATEX* GetFormat() override;
    DWORD GetLengthMs() override;
    DWORD Read(KtPlayRequest* request) override;

private:
    // Reads the canonical header (chunk identifiers are not compared): the format chunk's size at
    // 16, the format fields from 20, the data chunk after the format chunk. False when the bytes
    // cannot hold what the header says or the format has no byte rate or block size.
    bool ParseHeader(const BYTE* data, std::size_t size);
    // With the mutex held: keeps the bytes when their header reads, and otherwise holds nothing.
    BOOL TakeBytes(CKtSoundBytes bytes);
    void DropData();

    WAVEFORMATEX m_format;
    CKtSoundBytes m_bytes;
    std::size_t m_samplesOffset = 0;
    std::size_t m_samplesSize = 0;
};
