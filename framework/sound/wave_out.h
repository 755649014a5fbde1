// One sound output voice: a wave-out device opened for one PCM format, a ring of equally sized
// buffers, and a play loop that reads a millisecond range of a sound source into free buffers until
// the range is exhausted. A play runs on the caller's thread or on a thread of its own; a later play
// can interrupt it, queue behind it, or be refused.
#pragma once

#include "framework/io/mutex.h"
#include "framework/sound/sound_source.h"
#include "platform/audio.h"
#include "platform/sync.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class CKtWaveOut : public CKtMutex {
public:
    enum EState : DWORD { kClosed = 0, kOpen = 1, kPlaying = 2, kBuffersPending = 3, kDone = 4 };
    enum EPlayFlags : DWORD {
        kPlayWait = 1,          // Wait at the end until every buffer has been played.
        kPlayOwnThread = 2,     // Play on a thread of the voice's own.
        kPlayQueue = 4,         // Queue behind a running play.
        kPlayNoInterrupt = 16,  // Do not interrupt a running play.
    };

    CKtWaveOut(DWORD bufferSize, DWORD bufferCount);
    ~CKtWaveOut() override;

    // Opens the first device that accepts the format: 1, or 0 (the voice stays closed).
    BOOL Open(const WAVEFORMATEX* format);
    // Without noWait (and unless merely open) waits for the running play to finish first.
    void Close(BOOL noWait);
    DWORD GetState() const { return m_state.load(); }
    // 1 when started, 0 when refused or when no device takes the source's format.
    BOOL Play(CKtSoundSource* source, DWORD flags, DWORD startMs, DWORD endMs);
    // Stops a running play at once, from any thread.
    void Stop();
    // Left channel in the low 16 bits, right in the high 16 bits. A closed voice keeps the value
    // and gives it to its device when it opens.
    DWORD GetVolume();
    void SetVolume(DWORD volume);

    static void WaveOutProc(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

    DWORD BufferCount() const { return m_bufferCount; }
    DWORD FreeCount() const { return m_freeCount.load(); }

private:
    void PlayLoop(bool drain);
    DWORD Submit(const BYTE* data, DWORD size);
    void UnprepareAll();
    void JoinPlayThread();

    std::atomic<HWAVEOUT> m_device{nullptr};
    WAVEFORMATEX m_format;
    std::atomic<DWORD> m_state{kClosed};
    CKtSoundSource* m_source = nullptr;  // Not owned.
    DWORD m_startMs = 0;
    DWORD m_endMs = 0;
    std::atomic<bool> m_stop{false};
    std::vector<WAVEHDR> m_headers;
    DWORD m_bufferCount = 0;
    std::vector<BYTE> m_data;
    DWORD m_bufferSize = 0;
    std::atomic<DWORD> m_freeCount{0};
    DWORD m_ringIndex = 0;
    std::thread m_playThread;
    std::atomic<bool> m_threadRunning{false};
    std::mutex m_threadMutex;  // Guards m_playThread: a stop and a play may come from two threads.
    HANDLE m_startEvent = nullptr;
    CRITICAL_SECTION m_section;  // Guards state, free count, ring index, stop flag and the play.
    std::atomic<DWORD> m_volume{0xFFFFFFFF};
};
