#include "framework/sound/music_player.h"

#include "framework/sound/ogg_source.h"
#include "framework/sound/sound_thread.h"
#include "framework/sound/wave_source.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/registry.h"

#include <system_error>

namespace {

constexpr DWORD kMusicBufferSize = 4096;
constexpr DWORD kMusicBufferCount = 20;
constexpr DWORD kPollMs = 10;
constexpr DWORD kFadeStepMs = 100;
constexpr DWORD kMusicAllowedBit = 2;

}  // namespace

CKtMusicPlayer::CKtMusicPlayer()
    : m_voice(kMusicBufferSize, kMusicBufferCount), m_random(static_cast<unsigned>(CPlatformClock::NowMs()))
{
}

CKtMusicPlayer::~CKtMusicPlayer()
{
    Stop(FALSE);
    JoinThread();
    m_voice.Close(TRUE);
    m_playlist.clear();
    m_source.reset();
}

BOOL CKtMusicPlayer::Open(LPCWSTR path, DWORD sourceType)
{
    auto source = MakeSource(sourceType);
    if (!source) return FALSE;
    const BOOL opened = source->OpenFile(path);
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
    // A second start while the music plays keeps the one thread there is.
    if (m_threadRunning) {
        m_stopped = false;
        return TRUE;
    }
    m_stopped = false;
    if (!IsMusicAllowed()) {
        m_stopped = true;
        return FALSE;
    }
    JoinThread();
    m_threadRunning = true;
    try {
        m_thread = std::thread([this] {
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
    if (fade) FadeOut();
    else StopAtOnce();
    return TRUE;
}

std::unique_ptr<CKtSoundSource> CKtMusicPlayer::MakeSource(DWORD sourceType)
{
    if (sourceType != kWaveSource && sourceType != kOggSource) return nullptr;
    // The play thread reads the source: it must be gone before the source is replaced.
    if (m_threadRunning) StopAtOnce();
    JoinThread();
    if (sourceType == kWaveSource) return std::make_unique<CKtWaveSource>();
    return std::make_unique<CKtOggSource>(FALSE);
}

void CKtMusicPlayer::ThreadProc()
{
    const auto count = static_cast<DWORD>(m_playlist.size());
    DWORD index = 0;
    while (!m_stopped && count > 0 && m_source) {
        const KtMusicSegment segment = m_playlist[index];
        if (!m_voice.Play(m_source.get(), CKtWaveOut::kPlayQueue, segment.startMs, segment.endMs)) {
            // Nothing to hear (no device takes the format): let the segment's time pass in silence
            // instead of spinning.
            const DWORD lengthMs = segment.endMs > segment.startMs ? segment.endMs - segment.startMs : kPollMs;
            for (DWORD waited = 0; waited < lengthMs && !m_stopped; waited += kPollMs) SoundPollWait(kPollMs);
        } else if (m_voice.GetState() == CKtWaveOut::kDone) {
            SoundPollWait(kPollMs);  // The segment gave no bytes (or the play was stopped): do not spin.
        }
        index = NextSegmentIndex(index, count, m_random);
    }
    m_stopped = true;
    m_threadRunning = false;
}

void CKtMusicPlayer::StopAtOnce()
{
    m_stopped = true;
    // The thread may be between two segments and start the next one after a first stop; stop the
    // voice until the thread has seen the flag.
    m_voice.Stop();
    while (m_threadRunning) {
        SoundPollWait(kPollMs);
        m_voice.Stop();
    }
    JoinThread();
    m_voice.Close(TRUE);
}

void CKtMusicPlayer::FadeOut()
{
    const DWORD volume = m_voice.GetVolume();
    // One sixteenth of each channel.
    const DWORD step = (volume >> 4) & 0x0FFF0FFF;
    DWORD level = volume;
    do {
        // A step of 0 (both channels below 16) would never reach silence.
        level = (step > level || step == 0) ? 0 : level - step;
        Sleep(kFadeStepMs);
        m_voice.SetVolume(level);
    } while (level != 0);
    StopAtOnce();
    m_voice.SetVolume(volume);
}

void CKtMusicPlayer::JoinThread()
{
    if (m_thread.joinable()) m_thread.join();
}

BOOL IsMusicAllowed()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Volume", 0, KEY_READ, &key) != ERROR_SUCCESS) return TRUE;
    DWORD mute = 0;
    DWORD type = 0;
    DWORD size = sizeof(mute);
    if (RegQueryValueExW(key, u"Mute", nullptr, &type, reinterpret_cast<LPBYTE>(&mute), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(mute)) {
        mute = 0;
    }
    RegCloseKey(key);
    return (mute & kMusicAllowedBit) ? TRUE : FALSE;
}
