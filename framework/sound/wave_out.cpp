#include "framework/sound/wave_out.h"

#include "platform/clock.h"

#include <algorithm>
#include <cstring>

namespace {

class CSectionLock {
public:
    explicit CSectionLock(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
    ~CSectionLock() { LeaveCriticalSection(&m_section); }
    CSectionLock(const CSectionLock&) = delete;
    CSectionLock& operator=(const CSectionLock&) = delete;

private:
    CRITICAL_SECTION& m_section;
};

}  // namespace

CKtWaveOut::CKtWaveOut(DWORD bufferSize, DWORD bufferCount)
    : m_headers(bufferCount), m_bufferCount(bufferCount),
      m_data(static_cast<std::size_t>(bufferSize) * bufferCount), m_bufferSize(bufferSize),
      m_freeCount(bufferCount)
{
    InitializeCriticalSection(&m_section);
}

CKtWaveOut::~CKtWaveOut()
{
    Stop();
    if (m_device) Close(TRUE);
    DeleteCriticalSection(&m_section);
}

BOOL CKtWaveOut::Open(const WAVEFORMATEX* format)
{
    if (!format) return FALSE;
    {
        // A stop on another thread may reset the ring at the same time.
        CSectionLock lock(m_section);
        m_freeCount = m_bufferCount;
        m_ringIndex = 0;
        m_format = *format;
        for (DWORD i = 0; i < m_bufferCount; ++i) {
            m_headers[i] = WAVEHDR{};
            m_headers[i].lpData = reinterpret_cast<LPSTR>(m_data.Data() + static_cast<std::size_t>(i) * m_bufferSize);
        }
    }
    const UINT devices = waveOutGetNumDevs();
    for (UINT id = 0; id < devices; ++id) {
        HWAVEOUT device = nullptr;
        if (waveOutOpen(&device, id, &m_format, reinterpret_cast<DWORD_PTR>(&CKtWaveOut::WaveOutProc),
                        reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) == MMSYSERR_NOERROR) {
            m_device = device;
            waveOutSetVolume(m_device, m_volume);
            m_state = kOpen;
            return TRUE;
        }
    }
    return FALSE;
}

void CKtWaveOut::Close(BOOL noWait)
{
    if (!m_device) return;
    if (!noWait && m_state != kOpen) {
        m_signal.WaitUntil([this] { return m_state == kDone || m_state == kOpen; });
    }
    waveOutReset(m_device);
    UnprepareAll();
    waveOutClose(m_device);
    CSectionLock lock(m_section);
    m_state = kClosed;
    m_device = nullptr;
    m_freeCount = m_bufferCount;
    m_ringIndex = 0;
}

BOOL CKtWaveOut::Play(CKtSoundSource* source, DWORD flags, DWORD startMs, DWORD endMs)
{
    if (!source) return FALSE;
    const bool background = (flags & kPlayOwnThread) != 0;
    const bool queueOrKeep = (flags & (kPlayQueue | kPlayNoInterrupt)) != 0;
    if (m_state == kPlaying && background && (flags & kPlayNoInterrupt)) return FALSE;
    if (queueOrKeep) {
        m_signal.WaitUntil([this] { return m_state != kPlaying; });
    } else if (m_state == kPlaying || m_state == kBuffersPending) {
        Stop();
    }

    WAVEFORMATEX format;
    {
        CSectionLock lock(m_section);
        m_stop = false;
        format = *source->GetFormat();
        m_source = source;
        m_startMs = startMs;
        m_endMs = endMs;
        // Every buffer is back: starting over at the first reuses the buffers written before.
        if (m_freeCount == m_bufferCount) m_ringIndex = 0;
    }
    if (m_device && !SameWaveFormat(format, m_format)) Close(FALSE);
    if (!m_device && !Open(&format)) {
        CSectionLock lock(m_section);
        m_source = nullptr;
        return FALSE;
    }

    if (!background) {
        PlayLoop((flags & kPlayWait) != 0);
        return TRUE;
    }

    {
        CSectionLock lock(m_section);
        m_state = kPlaying;
        m_background = true;
        m_backgroundRead = KtPlayRequest{};
        m_backgroundRead.startMs = m_startMs;
        m_backgroundRead.endMs = m_endMs;
        // The rest follows as the device hands buffers back (WaveOutProc).
        while (m_freeCount > 0) {
            if (!FillNextBuffer()) {
                FinishBackgroundPlay();
                break;
            }
        }
    }
    m_signal.Notify();
    return TRUE;
}

void CKtWaveOut::Stop()
{
    ++m_stopsUnderWay;
    {
        CSectionLock lock(m_section);
        m_stop = true;
        if (m_background) {
            m_background = false;
            m_source = nullptr;
        }
    }
    m_signal.Notify();
    if (m_device) {
        waveOutReset(m_device);
        UnprepareAll();
    }
    {
        CSectionLock lock(m_section);
        m_freeCount = m_bufferCount;
        m_ringIndex = 0;
        // A voice that was never opened stays closed.
        if (m_device) m_state = kDone;
    }
    m_signal.Notify();
    --m_stopsUnderWay;
}

DWORD CKtWaveOut::GetVolume()
{
    if (m_device) {
        DWORD volume = 0;
        if (waveOutGetVolume(m_device, &volume) == MMSYSERR_NOERROR) m_volume = volume;
    }
    return m_volume;
}

void CKtWaveOut::SetVolume(DWORD volume)
{
    m_volume = volume;
    if (m_device) waveOutSetVolume(m_device, volume);
}

void CKtWaveOut::WaveOutProc(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR)
{
    if (message != WOM_DONE) return;
    auto* voice = reinterpret_cast<CKtWaveOut*>(instance);
    bool wake = true;
    {
        CSectionLock lock(voice->m_section);
        voice->m_freeCount = voice->m_freeCount + 1;
        const DWORD state = voice->m_state;
        if (voice->m_background && voice->m_state == kPlaying) {
            if (!voice->FillNextBuffer()) voice->FinishBackgroundPlay();
        } else if (voice->m_freeCount == voice->m_bufferCount && voice->m_state == kBuffersPending) {
            voice->m_state = kDone;
        }
        // A play on the caller's thread that waits for several free buffers sleeps on until they
        // are all there: the music thread wakes a few times a second, not for every buffer played.
        wake = voice->m_state != state || voice->m_freeCount >= voice->m_wakeAtFree;
    }
    if (wake) voice->m_signal.Notify();
}

void CKtWaveOut::PlayLoop(bool drain)
{
    CKtSoundSource* source = nullptr;
    KtPlayRequest request;
    {
        CSectionLock lock(m_section);
        m_state = kPlaying;
        source = m_source;
        request.startMs = m_startMs;
        request.endMs = m_endMs;
    }
    std::vector<BYTE> scratch(m_bufferSize);
    request.buffer = scratch.data();
    request.size = m_bufferSize;
    std::uint64_t pacerDueMs = CKtSoundSignal::kNoDeadline;
    bool paced = AskPacer(pacerDueMs);
    // Once the ring is full, a long ring is refilled half at a time: the thread wakes a few times a
    // second and decodes with warm caches, instead of waking for every buffer played.
    const DWORD refillFrom = m_bufferCount >= 8 ? m_bufferCount / 2 : 1;
    while (paced && !m_stop && source) {
        const DWORD n = source->Read(&request);
        if (n == 0) break;
        const DWORD needed = m_freeCount == 0 ? refillFrom : 1;
        m_wakeAtFree = needed;
        paced = WaitPaced([this, needed] { return m_freeCount >= needed || m_stop; }, pacerDueMs);
        if (paced && !m_stop) {
            Submit(scratch.data(), std::min(n, m_bufferSize));
            request.position += n;
        }
        request.size = m_bufferSize;
    }
    {
        CSectionLock lock(m_section);
        m_source = nullptr;
        if (m_stop) m_state = kDone;
        else m_state = m_freeCount < m_bufferCount ? kBuffersPending : kDone;
    }
    m_wakeAtFree = 1;
    m_signal.Notify();
    if (!drain || !paced) return;
    m_wakeAtFree = m_bufferCount;
    WaitPaced([this] { return m_freeCount == m_bufferCount || m_stop; }, pacerDueMs);
    m_wakeAtFree = 1;
    {
        CSectionLock lock(m_section);
        // A play queued behind this one may have started meanwhile: it owns the state now.
        if (m_state == kBuffersPending) m_state = kDone;
    }
    m_signal.Notify();
}

template <typename TDone>
bool CKtWaveOut::WaitPaced(TDone done, std::uint64_t& pacerDueMs)
{
    for (;;) {
        const bool ready = m_signal.WaitUntil([&] { return done() || m_pacerWake.load(); }, pacerDueMs);
        if (ready && !m_pacerWake.exchange(false)) return true;
        if (!AskPacer(pacerDueMs)) return false;
        if (ready && done()) return true;
    }
}

bool CKtWaveOut::AskPacer(std::uint64_t& pacerDueMs)
{
    pacerDueMs = CKtSoundSignal::kNoDeadline;
    if (m_pacer == nullptr) return true;
    // The delay counts from the pacer's own look at the clock; counted from a later look (the
    // clock may move between the two), the wait would end after the time the pacer asked for.
    const std::uint64_t askedAtMs = CPlatformClock::NowMs();
    const DWORD delayMs = m_pacer->OnPlayWait();
    if (delayMs == IKtPlayPacer::kEndPlay) return false;
    if (delayMs != INFINITE) pacerDueMs = askedAtMs + delayMs;
    return true;
}

DWORD CKtWaveOut::Submit(const BYTE* data, DWORD size)
{
    DWORD submitted = 0;
    while (submitted < size) {
        // Taking a buffer and handing it over happen under the section, so a concurrent stop (which
        // sets the stop flag there, then takes every buffer back and refills the free count) never
        // meets a buffer half handed over.
        CSectionLock lock(m_section);
        if (m_stop) break;
        WAVEHDR& header = m_headers[m_ringIndex];
        if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(m_device, &header, sizeof(WAVEHDR));
        if (m_freeCount == 0) break;
        const DWORD count = std::min(size - submitted, m_bufferSize);
        std::memcpy(header.lpData, data + submitted, count);
        header.dwBufferLength = count;
        header.dwFlags = 0;
        m_freeCount = m_freeCount - 1;
        m_ringIndex = (m_ringIndex + 1) % m_bufferCount;
        waveOutPrepareHeader(m_device, &header, sizeof(WAVEHDR));
        waveOutWrite(m_device, &header, sizeof(WAVEHDR));
        submitted += count;
    }
    return submitted;
}

bool CKtWaveOut::FillNextBuffer()
{
    if (m_stop || m_source == nullptr) return false;
    if (m_freeCount == 0) return true;
    WAVEHDR& header = m_headers[m_ringIndex];
    if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(m_device, &header, sizeof(WAVEHDR));
    m_backgroundRead.buffer = reinterpret_cast<BYTE*>(header.lpData);
    m_backgroundRead.size = m_bufferSize;
    const DWORD n = std::min(m_source->Read(&m_backgroundRead), m_bufferSize);
    if (n == 0) return false;
    header.dwBufferLength = n;
    header.dwFlags = 0;
    m_freeCount = m_freeCount - 1;
    m_ringIndex = (m_ringIndex + 1) % m_bufferCount;
    m_backgroundRead.position += n;
    waveOutPrepareHeader(m_device, &header, sizeof(WAVEHDR));
    waveOutWrite(m_device, &header, sizeof(WAVEHDR));
    return true;
}

void CKtWaveOut::FinishBackgroundPlay()
{
    m_background = false;
    m_source = nullptr;
    if (m_stop) m_state = kDone;
    else m_state = m_freeCount < m_bufferCount ? kBuffersPending : kDone;
}

void CKtWaveOut::UnprepareAll()
{
    for (WAVEHDR& header : m_headers) {
        if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(m_device, &header, sizeof(WAVEHDR));
    }
}
