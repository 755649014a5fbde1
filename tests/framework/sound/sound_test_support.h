// Small fixtures of the sound tests: PCM and WAVE bytes made in memory, a source over PCM that can
// hold a read back, and a fixture that runs the null audio sink on the virtual clock and records
// what it plays.
#pragma once

#include "framework/sound/clip_read.h"
#include "framework/sound/sound_source.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "tests/platform/support/eventually.h"
#include "tests/platform/support/pcm_format.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Bytes that tell their own position: byte i holds i mod 251, so any shift or gap shows.
inline std::vector<BYTE> CountingBytes(std::size_t count, std::size_t from = 0)
{
    std::vector<BYTE> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>((from + i) % 251);
    return bytes;
}

// A canonical RIFF WAVE file around the given samples.
inline std::vector<BYTE> MakeWave(const WAVEFORMATEX& format, const std::vector<BYTE>& samples)
{
    std::vector<BYTE> out;
    out.reserve(44 + samples.size());
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<BYTE>(v));
        out.push_back(static_cast<BYTE>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(t[i]));
    };
    tag("RIFF");
    u32(static_cast<std::uint32_t>(36 + samples.size()));
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(format.wFormatTag);
    u16(format.nChannels);
    u32(format.nSamplesPerSec);
    u32(format.nAvgBytesPerSec);
    u16(format.nBlockAlign);
    u16(format.wBitsPerSample);
    tag("data");
    u32(static_cast<std::uint32_t>(samples.size()));
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

// A source over PCM in memory. With a gate, every read after the first `freeReads` waits until the
// gate opens, so a test can hold a play in its playing state.
class CMemorySource : public CKtSoundSource {
public:
    CMemorySource(const WAVEFORMATEX& format, std::vector<BYTE> pcm) : m_format(format), m_pcm(std::move(pcm)) {}

    BOOL OpenFile(LPCWSTR) override { return FALSE; }
    BOOL OpenResource(HMODULE, UINT, LPCWSTR) override { return FALSE; }
    const WAVEFORMATEX* GetFormat() override { return &m_format; }
    DWORD GetLengthMs() override { return static_cast<DWORD>(m_pcm.size() * 1000ull / m_format.nAvgBytesPerSec); }
    DWORD Read(KtPlayRequest* request) override
    {
        ++m_reads;
        if (m_gated && m_reads > m_freeReads) {
            std::unique_lock lock(m_gateMutex);
            m_waiting = true;
            m_gateChanged.notify_all();
            m_gateChanged.wait(lock, [this] { return !m_gated; });
        }
        return ReadPcmClip(m_pcm.data(), m_pcm.size(), m_format, request);
    }

    void CloseGate(int freeReads)
    {
        std::lock_guard lock(m_gateMutex);
        m_freeReads = freeReads;
        m_gated = true;
    }
    void OpenGate()
    {
        std::lock_guard lock(m_gateMutex);
        m_gated = false;
        m_gateChanged.notify_all();
    }
    // Waits until a read is held at the gate.
    void WaitAtGate()
    {
        std::unique_lock lock(m_gateMutex);
        m_gateChanged.wait(lock, [this] { return m_waiting; });
    }
    int Reads() const { return m_reads; }

private:
    WAVEFORMATEX m_format;
    std::vector<BYTE> m_pcm;
    std::atomic<int> m_reads{0};
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    bool m_gated = false;
    bool m_waiting = false;
    int m_freeReads = 0;
};

// Runs each test on the virtual clock with the null sink, recording the bytes it plays.
class CSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPlatformClock::SetMode(EClockMode::Virtual);
        ASSERT_TRUE(SetAudioSink(EAudioSink::Null));
        SetAudioTap([this](HWAVEOUT, const BYTE* data, DWORD size) {
            std::lock_guard lock(m_playedMutex);
            m_played.insert(m_played.end(), data, data + size);
        });
    }
    void TearDown() override
    {
        SetAudioTap({});
        SetAudioSink(EAudioSink::Automatic);
        CPlatformClock::SetMode(EClockMode::Real);
    }

    std::vector<BYTE> Played()
    {
        std::lock_guard lock(m_playedMutex);
        return m_played;
    }
    std::size_t PlayedSize()
    {
        std::lock_guard lock(m_playedMutex);
        return m_played.size();
    }

    // Lets virtual time pass in the program's way (sleeps) until the condition holds; bounded.
    static bool SleepUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 20000; ++i) {
            if (condition()) return true;
            Sleep(10);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return condition();
    }

private:
    std::mutex m_playedMutex;
    std::vector<BYTE> m_played;
};
