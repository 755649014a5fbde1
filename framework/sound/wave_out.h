// One sound output voice: a wave-out device opened for one PCM format, a ring of equally sized
// buffers, and a play loop that reads a millisecond range of a sound source into free buffers until
// the range is exhausted. A play runs on the caller's thread or in the background; a later play can
// interrupt it, queue behind it, or be refused.
//
// A background play needs no thread of its own: the caller fills the free buffers, and every buffer
// the device hands back is refilled from the device's completion callback until the range is
// exhausted. So starting a sound never waits for an earlier one, and a voice costs no thread.
//
// A play on an idle voice starts at the ring's first buffer, and the ring's pages take memory only
// once written: a voice that only plays short effects holds only the buffers they fill.
#pragma once

#include "framework/io/mutex.h"
#include "framework/sound/sound_source.h"
#include "framework/sound/sound_thread.h"
#include "platform/audio.h"
#include "platform/sync.h"
#include "platform/zero_pages.h"

#include <atomic>
#include <vector>

// What a play on the caller's thread does while it waits for the device: the music player's fade
// runs here, on the thread that plays the music.
class IKtPlayPacer {
public:
    static constexpr DWORD kEndPlay = 0xFFFFFFFE;

    virtual ~IKtPlayPacer() = default;
    // Called before each read and whenever the time it asked for has come: the milliseconds until
    // it wants to be called again (INFINITE: not before the device is ready again), or kEndPlay to
    // end the play at once.
    virtual DWORD OnPlayWait() = 0;
};

class CKtWaveOut : public CKtMutex {
public:
    enum EState : DWORD { kClosed = 0, kOpen = 1, kPlaying = 2, kBuffersPending = 3, kDone = 4 };
    enum EPlayFlags : DWORD {
        kPlayWait = 1,          // Wait at the end until every buffer has been played.
        kPlayOwnThread = 2,     // Play in the background (refilled from the device's completions).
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
    // The pacer of plays on the caller's thread (null: none); set it while no such play runs.
    void SetPacer(IKtPlayPacer* pacer) { m_pacer = pacer; }
    // Makes a waiting play ask its pacer again at once (after the pacer's plans changed).
    void WakePacer()
    {
        m_pacerWake = true;
        m_signal.Notify();
    }

    static void WaveOutProc(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

    DWORD BufferCount() const { return m_bufferCount; }
    DWORD FreeCount() const { return m_freeCount.load(); }
    // For tests: stops called and not yet returned (one may wait while a refill holds the voice).
    int StopsUnderWay() const { return m_stopsUnderWay.load(); }
    // The buffer the next part of a play goes into (read it while no play runs).
    DWORD RingIndex() const { return m_ringIndex; }

private:
    void PlayLoop(bool drain);
    // Waits until `done` holds while the pacer (if any) runs; false when the pacer ended the play.
    template <typename TDone>
    bool WaitPaced(TDone done, std::uint64_t& pacerDueMs);
    bool AskPacer(std::uint64_t& nextCallMs);
    DWORD Submit(const BYTE* data, DWORD size);
    // Background plays: reads the next part of the range straight into the next free buffer and
    // hands it to the device; false when the range is exhausted (or the play stopped). Called with
    // the section held.
    bool FillNextBuffer();
    void FinishBackgroundPlay();
    void UnprepareAll();

    std::atomic<HWAVEOUT> m_device{nullptr};
    WAVEFORMATEX m_format;
    std::atomic<DWORD> m_state{kClosed};
    CKtSoundSource* m_source = nullptr;  // Not owned.
    DWORD m_startMs = 0;
    DWORD m_endMs = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_stopsUnderWay{0};
    std::vector<WAVEHDR> m_headers;
    DWORD m_bufferCount = 0;
    CZeroPages m_data;
    DWORD m_bufferSize = 0;
    std::atomic<DWORD> m_freeCount{0};
    // The free count at which a completion wakes the waits (a play on the caller's thread that
    // waits for several buffers raises it while it waits); changes of state always wake them.
    std::atomic<DWORD> m_wakeAtFree{1};
    DWORD m_ringIndex = 0;
    bool m_background = false;     // A background play is filling the ring.
    KtPlayRequest m_backgroundRead;  // Its position and range.
    CRITICAL_SECTION m_section;  // Guards state, free count, ring index, stop flag and the play.
    CKtSoundSignal m_signal;     // Notified whenever state, free count or the stop flag change.
    IKtPlayPacer* m_pacer = nullptr;
    std::atomic<bool> m_pacerWake{false};
    std::atomic<DWORD> m_volume{0xFFFFFFFF};
};
