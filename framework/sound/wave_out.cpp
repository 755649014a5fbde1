#include "framework/sound/wave_out.h"

#include "framework/sound/sound_thread.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

constexpr DWORD kPollMs = 10;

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
    m_startEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    InitializeCriticalSection(&m_section);
}

CKtWaveOut::~CKtWaveOut()
{
    Stop();
    if (m_device) Close(TRUE);
    CloseHandle(m_startEvent);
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
            m_headers[i].lpData = reinterpret_cast<LPSTR>(m_data.data() + static_cast<std::size_t>(i) * m_bufferSize);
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
        while (m_state != kDone && m_state != kOpen) SoundPollWait(kPollMs);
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
    const bool ownThread = (flags & kPlayOwnThread) != 0;
    const bool queueOrKeep = (flags & (kPlayQueue | kPlayNoInterrupt)) != 0;
    if (m_state == kPlaying && ownThread && (flags & kPlayNoInterrupt)) return FALSE;
    if (queueOrKeep) {
        while (m_state == kPlaying) SoundPollWait(kPollMs);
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
    }
    if (m_device && !SameWaveFormat(format, m_format)) Close(FALSE);
    if (!m_device && !Open(&format)) {
        CSectionLock lock(m_section);
        m_source = nullptr;
        return FALSE;
    }

    if (!ownThread) {
        PlayLoop((flags & kPlayWait) != 0);
        return TRUE;
    }

    std::lock_guard threadLock(m_threadMutex);
    // An earlier play thread may still be draining its last buffers.
    while (m_threadRunning) SoundPollWait(kPollMs);
    if (m_playThread.joinable()) m_playThread.join();
    ResetEvent(m_startEvent);
    {
        CSectionLock lock(m_section);
        m_state = kPlaying;
    }
    m_threadRunning = true;
    try {
        m_playThread = std::thread([this] {
            MarkSoundThread();
            SetEvent(m_startEvent);
            PlayLoop(true);
            m_threadRunning = false;
        });
    } catch (const std::system_error&) {
        m_threadRunning = false;
        CSectionLock lock(m_section);
        m_source = nullptr;
        m_state = kDone;
        return FALSE;
    }
    WaitForSingleObject(m_startEvent, INFINITE);
    return TRUE;
}

void CKtWaveOut::Stop()
{
    {
        CSectionLock lock(m_section);
        m_stop = true;
    }
    JoinPlayThread();
    if (m_device) {
        waveOutReset(m_device);
        UnprepareAll();
    }
    CSectionLock lock(m_section);
    m_freeCount = m_bufferCount;
    m_ringIndex = 0;
    // A voice that was never opened stays closed.
    if (m_device) m_state = kDone;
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
    CSectionLock lock(voice->m_section);
    const DWORD freeCount = voice->m_freeCount + 1;
    voice->m_freeCount = freeCount;
    if (freeCount == voice->m_bufferCount && voice->m_state == kBuffersPending) voice->m_state = kDone;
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
    while (!m_stop && source) {
        const DWORD n = source->Read(&request);
        if (n == 0) break;
        while (m_freeCount == 0 && !m_stop) SoundPollWait(kPollMs);
        if (!m_stop) {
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
    if (!drain) return;
    while (m_freeCount != m_bufferCount && !m_stop) SoundPollWait(kPollMs);
    CSectionLock lock(m_section);
    // A play queued behind this one may have started meanwhile: it owns the state now.
    if (m_state == kBuffersPending) m_state = kDone;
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

void CKtWaveOut::UnprepareAll()
{
    for (WAVEHDR& header : m_headers) {
        if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(m_device, &header, sizeof(WAVEHDR));
    }
}

void CKtWaveOut::JoinPlayThread()
{
    std::lock_guard threadLock(m_threadMutex);
    if (m_playThread.joinable() && m_playThread.get_id() != std::this_thread::get_id()) m_playThread.join();
}
