/*
 * Plays the playlist's segments one after another on a thread of its own until a stop or a
 * finished fade ends it. The controlling methods do not touch that thread directly: they set flags
 * under m_fadeMutex and wake it, and it reads them in OnPlayWait, which serves as the voice's
 * pacer and also paces the silent wait. The playlist and the source are read without a lock, so
 * segments belong in before Start, and the source is replaced only once the thread has been
 * joined.
 */
#include "framework/sound/music_player.h"

#include "framework/sound/ogg_source.h"
#include "framework/sound/sound_thread.h"
#include "framework/sound/wave_source.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/sync.h"

#include <algorithm>
#include <system_error>

namespace {

constexpr DWORD kMusicBufferSize = 4096;
constexpr DWORD kMusicBufferCount = 40;
constexpr DWORD kSilentMinimumMs = 10;  // The silence of a segment without length.
constexpr DWORD kFadeStepMs = 100;
constexpr DWORD kMusicAllowedBit = 2;

}  // namespace

CKtMusicPlayer::CKtMusicPlayer()
    : m_voice(kMusicBufferSize, kMusicBufferCount), m_random(static_cast<unsigned>(CPlatformClock::NowMs()))
{
    m_voice.SetPacer(this);
}

CKtMusicPlayer::~CKtMusicPlayer()
{
    // Stop returns at once when the player already counts as stopped, yet a thread that ended by
    // itself still has to be joined. The join comes before the voice closes and the source goes,
    // because the thread uses both.
    Stop(FALSE);
    JoinThread();
    m_voice.Close(TRUE);
    m_voice.SetPacer(nullptr);
    m_playlist.clear();
    m_source.reset();
}

BOOL CKtMusicPlayer::Open(LPCWSTR path, DWORD sourceType)
{
    auto source = MakeSource(sourceType);
    if (!source) return FALSE;
    const BOOL opened = source->OpenFile(path);
    // The new source replaces the old one even when its open failed; only an unknown source type
    // leaves the old source in place.
    m_source = std::move(source);
    return opened;
}

BOOL CKtMusicPlayer::OpenResource(HMODULE module, UINT id, LPCWSTR typeName, DWORD sourceType)
{
    auto source = MakeSource(sourceType);
    if (!source) return FALSE;
    const BOOL opened = source->OpenResource(module, id, typeName);
    m_source = std::move(source);
    return opened;
}

BOOL CKtMusicPlayer::InsertSegment(DWORD startMs, DWORD endMs)
{
    m_playlist.insert(m_playlist.begin(), KtMusicSegment{startMs, endMs});
    return TRUE;
}

BOOL CKtMusicPlayer::AddSegment(DWORD startMs, DWORD endMs)
{
    m_playlist.push_back(KtMusicSegment{startMs, endMs});
    return TRUE;
}

BOOL CKtMusicPlayer::Start()
{
    if (m_threadRunning) {
        bool fading = false;
        {
            // The lock ends with this block because StopAtOnce takes the same mutex, which is not
            // recursive.
            std::lock_guard lock(m_fadeMutex);
            fading = m_fading;
        }
        // A second start while the music plays keeps the one thread there is; one during a fade
        // ends the fade at once and starts the music anew.
        if (!fading) {
            m_stopped = false;
            return TRUE;
        }
        StopAtOnce();
    }
    m_stopped = false;
    if (!IsMusicAllowed()) {
        m_stopped = true;
        return FALSE;
    }
    // A thread that ended after a fade is still joinable, and assigning a new std::thread over a
    // joinable one terminates the program.
    JoinThread();
    // Set before the thread exists: with an empty playlist ThreadProc ends immediately, and
    // setting the flag afterwards could overwrite the false it stores.
    m_threadRunning = true;
    try {
        m_thread = std::thread([this] {
            NameCurrentThread("kuvo-music");
            MarkSoundThread();
            ThreadProc();
        });
    } catch (const std::system_error&) {
        m_threadRunning = false;
        m_stopped = true;
        return FALSE;
    }
    return TRUE;
}

BOOL CKtMusicPlayer::Stop(BOOL fade)
{
    if (m_stopped) return TRUE;
    if (!fade || !m_threadRunning) {
        StopAtOnce();
        return TRUE;
    }
    {
        std::lock_guard lock(m_fadeMutex);
        if (m_fading) return TRUE;
        m_fading = true;
        // Each 16-bit half of the volume is one channel. The mask below removes the bits that the
        // shift moves from the upper half into the lower one, so 0xFFFFFFFF gives a step of
        // 0x0FFF0FFF.
        m_fadeVolume = m_voice.GetVolume();
        // One sixteenth of each channel.
        m_fadeStep = (m_fadeVolume >> 4) & 0x0FFF0FFF;
        m_fadeLevel = m_fadeVolume;
        m_nextFadeStepMs = CPlatformClock::NowMs() + kFadeStepMs;
    }
    ++m_requests;
    m_voice.WakePacer();
    m_silence.Notify();
    return TRUE;
}

std::unique_ptr<CKtSoundSource> CKtMusicPlayer::MakeSource(DWORD sourceType)
{
    // Checked first, so that an unknown type does not interrupt the music.
    if (sourceType != kWaveSource && sourceType != kOggSource) return nullptr;
    // The play thread reads the source: it must be gone before the source is replaced.
    if (m_threadRunning) StopAtOnce();
    JoinThread();
    if (sourceType == kWaveSource) return std::make_unique<CKtWaveSource>();
    return std::make_unique<CKtOggSource>(FALSE);
}

void CKtMusicPlayer::ThreadProc()
{
    // Taken once for the whole run; an empty playlist ends the thread without playing.
    const auto count = static_cast<DWORD>(m_playlist.size());
    DWORD index = 0;
    while (!IsEndRequested() && count > 0 && m_source) {
        const KtMusicSegment segment = m_playlist[index];
        ++m_segmentsBegun;
        if (!m_voice.Play(m_source.get(), CKtWaveOut::kPlayQueue, segment.startMs, segment.endMs)) {
            // Nothing to hear (no device takes the format): the segment's time passes in silence.
            WaitSilently(segment);
        } else if (m_voice.GetState() == CKtWaveOut::kDone && !IsEndRequested()) {
            WaitSilently(segment);  // The segment gave no bytes: do not spin.
        }
        // With 4 segments, a draw of 7 gives 7 % 3 + 1 = 2; if segment 2 has just played, another
        // number is drawn.
        index = NextSegmentIndex(index, count, m_random);
    }
    FinishFade();
    m_stopped = true;
    m_threadRunning = false;
}

void CKtMusicPlayer::WaitSilently(const KtMusicSegment& segment)
{
    // A segment from 5000 to 8000 waits 3000 ms. An end at or before the start would wrap the
    // unsigned difference, so it gets the short minimum, which still keeps ThreadProc from
    // spinning.
    const DWORD lengthMs = segment.endMs > segment.startMs ? segment.endMs - segment.startMs : kSilentMinimumMs;
    const std::uint64_t endMs = CPlatformClock::NowMs() + lengthMs;
    for (;;) {
        // Counted from before the pacer looks at the clock, the next step is never waited past.
        const std::uint64_t askedAtMs = CPlatformClock::NowMs();
        const DWORD paceMs = OnPlayWait();
        if (paceMs == kEndPlay) return;
        std::uint64_t dueMs = endMs;
        if (paceMs != INFINITE) dueMs = std::min(dueMs, askedAtMs + paceMs);
        const unsigned requests = m_requests;
        m_silence.WaitUntil([&] { return m_requests != requests; }, dueMs);
        if (CPlatformClock::NowMs() >= endMs) return;
    }
}

void CKtMusicPlayer::FinishFade()
{
    DWORD volume = 0;
    {
        std::lock_guard lock(m_fadeMutex);
        // When StopAtOnce cut the fade short before silence, it restores the volume itself after
        // joining this thread.
        if (!m_fadeDone) return;
        volume = m_fadeVolume;
    }
    m_voice.Stop();
    m_voice.SetVolume(volume);
    m_voice.Close(TRUE);
    // Cleared last, so that a Start during the voice calls above still finds a fade and goes
    // through StopAtOnce.
    std::lock_guard lock(m_fadeMutex);
    m_fading = false;
    m_fadeDone = false;
}

void CKtMusicPlayer::StopAtOnce()
{
    m_stopped = true;
    {
        std::lock_guard lock(m_fadeMutex);
        m_endRequested = true;
    }
    ++m_requests;
    m_silence.Notify();
    // The play ends at its next read or wait, whichever segment it is in.
    m_voice.WakePacer();
    m_voice.Stop();
    JoinThread();
    // The buffers of the last segment handed over go too.
    m_voice.Stop();
    DWORD restore = 0;
    bool faded = false;
    {
        std::lock_guard lock(m_fadeMutex);
        faded = m_fading;
        restore = m_fadeVolume;
        m_fading = false;
        m_fadeDone = false;
        // Safe to clear only after the join: the old thread has seen it by then, and the next one
        // would otherwise end at once.
        m_endRequested = false;
    }
    if (faded) m_voice.SetVolume(restore);
    m_voice.Close(TRUE);
}

void CKtMusicPlayer::JoinThread()
{
    if (m_thread.joinable()) m_thread.join();
}

DWORD CKtMusicPlayer::OnPlayWait()
{
    std::lock_guard lock(m_fadeMutex);
    if (m_endRequested || m_fadeDone) return kEndPlay;
    if (!m_fading) return INFINITE;
    const std::uint64_t now = CPlatformClock::NowMs();
    // Late calls catch up: 250 ms after a step was due, three steps are taken and the next is 50
    // ms away. From 0xFFFFFFFF, sixteen steps leave 0x000F000F, less than a step, so the
    // seventeenth sets 0.
    while (now >= m_nextFadeStepMs) {
        // A step of 0 (both channels below 16) would never reach silence.
        m_fadeLevel = (m_fadeStep > m_fadeLevel || m_fadeStep == 0) ? 0 : m_fadeLevel - m_fadeStep;
        m_voice.SetVolume(m_fadeLevel);
        m_nextFadeStepMs += kFadeStepMs;
        if (m_fadeLevel == 0) {
            m_fadeDone = true;
            return kEndPlay;
        }
    }
    return static_cast<DWORD>(m_nextFadeStepMs - now);
}

bool CKtMusicPlayer::IsEndRequested()
{
    std::lock_guard lock(m_fadeMutex);
    return m_endRequested || m_fadeDone;
}

BOOL IsMusicAllowed()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Volume", 0, KEY_READ, &key) != ERROR_SUCCESS) return TRUE;
    DWORD mute = 0;
    DWORD type = 0;
    DWORD size = sizeof(mute);
    // A missing key allows music, but a missing value or one of the wrong type counts as 0 and
    // forbids it. A value of 3 allows music, 1 does not.
    if (RegQueryValueExW(key, u"Mute", nullptr, &type, reinterpret_cast<LPBYTE>(&mute), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(mute)) {
        mute = 0;
    }
    RegCloseKey(key);
    return (mute & kMusicAllowedBit) ? TRUE : FALSE;
}
