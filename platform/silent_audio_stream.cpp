#include "platform/silent_audio_stream.h"

#include <algorithm>
#include <cerrno>

namespace {

// The origin moves on by whole minutes so the frame counts never grow large.
constexpr std::int64_t kRebaseFrames = std::int64_t{IAudioStream::kSampleRate} * 60;

}  // namespace

long CSilentAudioStream::WaitForRoom()
{
    const Clock::time_point now = Clock::now();
    if (!m_started) {
        m_started = true;
        m_origin = now;
        m_writtenFrames = 0;
    }
    if (PlayedFrames(now) >= m_writtenFrames) {
        // Everything written has played (the output was late): go on from now, as a device
        // recovered from an underrun would.
        m_origin = now - FramesToDuration(m_writtenFrames);
    }
    if (m_writtenFrames >= kRebaseFrames) {
        m_origin += FramesToDuration(kRebaseFrames);
        m_writtenFrames -= kRebaseFrames;
    }
    const int periods = PeriodsToWrite(static_cast<long>(m_writtenFrames - PlayedFrames(now)));
    if (periods > 0) return periods;
    // Wake when kWakeFrames are left, as a device does.
    const Clock::time_point wake = m_origin + FramesToDuration(m_writtenFrames - kWakeFrames);
    {
        std::unique_lock lock(m_interruptMutex);
        if (m_interrupted.wait_until(lock, wake, [this] { return m_interrupt; })) return -EINTR;
    }
    return std::max(PeriodsToWrite(static_cast<long>(m_writtenFrames - PlayedFrames(Clock::now()))), 1);
}

void CSilentAudioStream::Interrupt()
{
    std::lock_guard lock(m_interruptMutex);
    m_interrupt = true;
    m_interrupted.notify_all();
}

int CSilentAudioStream::Write(const std::int16_t*)
{
    m_writtenFrames += kPeriodFrames;
    return 0;
}

std::int64_t CSilentAudioStream::PlayedFrames(Clock::time_point now) const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_origin).count();
    return elapsed <= 0 ? 0 : elapsed * kSampleRate / 1000000000;
}

CSilentAudioStream::Clock::duration CSilentAudioStream::FramesToDuration(std::int64_t frames)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(frames * 1000000000 / kSampleRate));
}
