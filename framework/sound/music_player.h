// Background music: an endless sequence of segments (millisecond ranges) of one recording, played on
// a thread of its own. The first segment plays once, then segments drawn at random from the others,
// never the same one twice in a row. It plays only while the device's volume settings allow music,
// and stops at once or fades out.
#pragma once

#include "framework/sound/sound_source.h"
#include "framework/sound/wave_out.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

struct KtMusicSegment {
    DWORD startMs = 0;
    DWORD endMs = 0;
};

class CKtMusicPlayer : private IKtPlayPacer {
public:
    enum ESourceType : DWORD { kWaveSource = 1, kOggSource = 2 };

    CKtMusicPlayer();
    virtual ~CKtMusicPlayer();
    CKtMusicPlayer(const CKtMusicPlayer&) = delete;
    CKtMusicPlayer& operator=(const CKtMusicPlayer&) = delete;

    // Source type 1 WAVE, 2 Ogg decoded while it plays; answers the source's open result (0 for
    // another type). Opening again replaces the source (a playing player stops first).
    virtual BOOL Open(LPCWSTR path, DWORD sourceType);
    virtual BOOL OpenResource(HMODULE module, UINT id, LPCWSTR typeName, DWORD sourceType);

    BOOL InsertSegment(DWORD startMs, DWORD endMs);
    BOOL AddSegment(DWORD startMs, DWORD endMs);
    // 1 when the play thread runs (already or now), 0 when music is not allowed.
    BOOL Start();
    // Without fade, stops at once and waits for the play thread. With fade, returns at once: the
    // play thread lowers the volume to silence over 1.7 s, then stops, restores the volume and
    // ends; the player counts as playing until then.
    BOOL Stop(BOOL fade);
    BOOL IsStopped() const { return m_stopped.load(); }

    // For tests: the voice, the generator that draws the next segment, and how many segments the
    // play thread has begun since the player was made.
    CKtWaveOut& Voice() { return m_voice; }
    void SeedSegmentChoice(unsigned seed) { m_random.seed(seed); }
    unsigned SegmentsBegun() const { return m_segmentsBegun.load(); }

private:
    std::unique_ptr<CKtSoundSource> MakeSource(DWORD sourceType);
    void ThreadProc();
    // A segment no device takes: its time passes in silence (the fade's steps go on meanwhile).
    void WaitSilently(const KtMusicSegment& segment);
    void FinishFade();
    void StopAtOnce();
    void JoinThread();
    // The play thread's pacer: the fade's steps, and the end of the play once asked to stop.
    DWORD OnPlayWait() override;
    bool IsEndRequested();

    CKtWaveOut m_voice;
    std::unique_ptr<CKtSoundSource> m_source;
    std::vector<KtMusicSegment> m_playlist;
    std::thread m_thread;
    std::atomic<bool> m_threadRunning{false};
    std::atomic<bool> m_stopped{true};
    std::minstd_rand m_random;

    // The fade, asked for by Stop(fade) and run by the play thread.
    std::mutex m_fadeMutex;
    bool m_endRequested = false;  // Stop at once: the play thread ends its play and leaves.
    bool m_fading = false;
    bool m_fadeDone = false;      // The fade reached silence: the play ends.
    DWORD m_fadeVolume = 0;       // The volume before the fade, given back after it.
    DWORD m_fadeStep = 0;
    DWORD m_fadeLevel = 0;
    std::uint64_t m_nextFadeStepMs = 0;
    CKtSoundSignal m_silence;     // Wakes the silent wait of a segment no device takes.
    std::atomic<unsigned> m_requests{0};  // Counts stop and fade requests, for that wait.
    std::atomic<unsigned> m_segmentsBegun{0};
};

// Whether the device's settings allow music: "Mute" under "\ControlPanel\Volume" has bit 1 set, or
// the key cannot be opened.
BOOL IsMusicAllowed();

// The segment after `current` of `count`: from the opening segment 0 any of 1..count-1; after that
// never the same index twice in a row when three or more segments exist (with two, segment 1 follows
// itself). `draw` gives uniformly distributed unsigned values.
template <typename TDraw>
DWORD NextSegmentIndex(DWORD current, DWORD count, TDraw&& draw)
{
    if (count <= 1) return 0;
    DWORD next = static_cast<DWORD>(draw() % (count - 1)) + 1;
    while (count >= 3 && next == current) next = static_cast<DWORD>(draw() % (count - 1)) + 1;
    return next;
}
