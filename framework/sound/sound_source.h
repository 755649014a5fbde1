// A sound source hands the PCM bytes of a millisecond range (a clip) of one recording to a wave-out
// voice (framework/sound/wave_out.h). The play thread of a voice reads while the user-interface
// thread may open or destroy the source, so every operation of a derived source holds the source's
// mutex for its whole duration.
#pragma once

#include "framework/io/mutex.h"
#include "platform/audio.h"
#include "platform/base/types.h"

// One read of a clip, filled by the voice's play loop.
struct KtPlayRequest {
    DWORD position = 0;       // Bytes of this clip already delivered.
    BYTE* buffer = nullptr;
    DWORD size = 0;           // In: the buffer's capacity; a PCM clip read stores the bytes delivered.
    DWORD startMs = 0;
    DWORD endMs = 0;          // 0: to the end of the recording (on-demand Ogg reads only).
};

class CKtSoundSource : public CKtMutex {
public:
    ~CKtSoundSource() override = default;

    virtual BOOL OpenFile(LPCWSTR path) = 0;
    virtual BOOL OpenResource(HMODULE module, UINT id, LPCWSTR typeName) = 0;
    // The format of the PCM the source delivers (all zero before a successful open).
    virtual const WAVEFORMATEX* GetFormat() = 0;
    virtual DWORD GetLengthMs() = 0;
    // The bytes delivered into request->buffer; 0 ends the play.
    virtual DWORD Read(KtPlayRequest* request) = 0;
};

// Holds a source's mutex for one scope.
class CKtSourceLock {
public:
    explicit CKtSourceLock(CKtMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~CKtSourceLock() { m_mutex.Unlock(); }
    CKtSourceLock(const CKtSourceLock&) = delete;
    CKtSourceLock& operator=(const CKtSourceLock&) = delete;

private:
    CKtMutex& m_mutex;
};
