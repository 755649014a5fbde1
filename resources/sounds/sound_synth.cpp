#include "resources/sounds/sound_synth.h"

#include "resources/sounds/sound_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = static_cast<double>(kBankSampleRate);

// A stereo mix in floating point, written into by the instruments below.
class CMix {
public:
    explicit CMix(double seconds) : m_left(Frames(seconds), 0.0), m_right(Frames(seconds), 0.0) {}

    static std::size_t Frames(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kRate)); }
    std::size_t Size() const { return m_left.size(); }

    // pan: -1 left .. 1 right.
    void Add(std::size_t frame, double value, double pan)
    {
        if (frame >= m_left.size()) return;
        m_left[frame] += value * std::sqrt((1.0 - pan) / 2.0);
        m_right[frame] += value * std::sqrt((1.0 + pan) / 2.0);
    }

    // Scales to the given peak and converts, clearing everything outside [begin, end) seconds.
    std::vector<std::int16_t> ToPcm(double peak) const
    {
        double loudest = 1e-9;
        for (std::size_t i = 0; i < Size(); ++i) loudest = std::max({loudest, std::fabs(m_left[i]), std::fabs(m_right[i])});
        const double scale = peak / loudest * 32767.0;
        std::vector<std::int16_t> pcm(Size() * 2);
        for (std::size_t i = 0; i < Size(); ++i) {
            pcm[i * 2] = static_cast<std::int16_t>(std::lround(std::clamp(m_left[i] * scale, -32767.0, 32767.0)));
            pcm[i * 2 + 1] = static_cast<std::int16_t>(std::lround(std::clamp(m_right[i] * scale, -32767.0, 32767.0)));
        }
        return pcm;
    }

private:
    std::vector<double> m_left;
    std::vector<double> m_right;
};

// A repeatable noise source.
class CNoise {
public:
    double Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<double>(m_state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    std::uint32_t m_state = 0x2545F491u;
};

double MidiToHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Attack, then exponential decay with time constant `decay`, and a short release that reaches zero
// exactly at `length` so no note spills past its slot.
double Envelope(double t, double length, double attack, double decay)
{
    if (t < 0.0 || t >= length) return 0.0;
    double level = attack > 0.0 && t < attack ? t / attack : 1.0;
    level *= std::exp(-t / decay);
    const double release = std::min(0.015, length / 4.0);
    if (t > length - release) level *= (length - t) / release;
    return level;
}

struct STone {
    double hz;
    double amplitude;
    double attack;
    double decay;
    double pan = 0.0;
    double second = 0.0;  // Relative level of the second harmonic.
    double third = 0.0;   // Relative level of the third harmonic.
    double glideTo = 0.0; // End frequency of a glide (0: none).
};

void AddTone(CMix& mix, double startSec, double lengthSec, const STone& tone)
{
    const std::size_t first = CMix::Frames(startSec);
    const std::size_t count = CMix::Frames(lengthSec);
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = tone.glideTo > 0.0 ? tone.hz + (tone.glideTo - tone.hz) * t / lengthSec : tone.hz;
        phase += 2.0 * kPi * hz / kRate;
        const double wave = std::sin(phase) + tone.second * std::sin(2.0 * phase) + tone.third * std::sin(3.0 * phase);
        mix.Add(first + i, tone.amplitude * Envelope(t, lengthSec, tone.attack, tone.decay) * wave, tone.pan);
    }
}

// Noise through a one-pole low-pass filter (`smoothing` 0..1, higher is darker).
void AddNoise(CMix& mix, CNoise& noise, double startSec, double lengthSec, double amplitude, double decay,
              double smoothing, double pan = 0.0)
{
    const std::size_t first = CMix::Frames(startSec);
    const std::size_t count = CMix::Frames(lengthSec);
    double filtered = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        filtered = filtered * smoothing + noise.Next() * (1.0 - smoothing);
        mix.Add(first + i, amplitude * Envelope(t, lengthSec, 0.001, decay) * filtered, pan);
    }
}

// A hard, bright knock of ivory on ivory.
void AddBallClick(CMix& mix, CNoise& noise, double at, double amplitude, double hz)
{
    AddTone(mix, at, 0.12, {hz, amplitude, 0.0005, 0.018, 0.0, 0.0, 0.0});
    AddTone(mix, at, 0.08, {hz * 1.58, amplitude * 0.5, 0.0005, 0.011});
    AddNoise(mix, noise, at, 0.02, amplitude * 0.5, 0.004, 0.2);
}

// A ball rolling down the return rail, ending against the balls already there.
void AddRailRoll(CMix& mix, CNoise& noise, double at, double length, int knocks)
{
    const std::size_t first = CMix::Frames(at);
    const std::size_t count = CMix::Frames(length * 0.8);
    double filtered = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        filtered = filtered * 0.97 + noise.Next() * 0.03;
        const double rumble = 0.6 + 0.4 * std::sin(2.0 * kPi * 18.0 * t);  // The ball's turning.
        mix.Add(first + i, 3.0 * rumble * Envelope(t, length * 0.8, 0.03, 0.5) * filtered, 0.3);
    }
    for (int k = 0; k < knocks; ++k) {
        const double knockAt = at + length * (0.78 + 0.1 * k);
        AddTone(mix, knockAt, 0.09, {420.0 - 60.0 * k, 0.45, 0.001, 0.02, 0.3, 0.3});
        AddNoise(mix, noise, knockAt, 0.03, 0.3, 0.006, 0.5, 0.3);
    }
}

void AddChime(CMix& mix, double at, double length, int note, double amplitude)
{
    AddTone(mix, at, length, {MidiToHz(note), amplitude, 0.004, length / 2.5, 0.0, 0.35, 0.12});
}

// Places each effect inside its clip, a little after the start and ending before the end, so the
// encoder's smearing never carries one into the next.
void SynthesiseEffect(CMix& mix, CNoise& noise, int id, double at, double length)
{
    switch (id) {
    case 1: {  // Game won: a rising fanfare and a held chord.
        const int notes[] = {60, 64, 67, 72};
        for (int i = 0; i < 4; ++i) AddChime(mix, at + 0.16 * i, 0.5, notes[i], 0.5);
        for (int note : {60, 64, 67, 72, 76}) AddChime(mix, at + 0.7, length - 0.7, note, 0.3);
        break;
    }
    case 2:  // Game lost: a falling minor line.
        AddTone(mix, at, 0.2, {MidiToHz(67), 0.5, 0.01, 0.2, 0.0, 0.5, 0.2});
        AddTone(mix, at + 0.19, 0.2, {MidiToHz(63), 0.5, 0.01, 0.2, 0.0, 0.5, 0.2});
        AddTone(mix, at + 0.38, length - 0.38, {MidiToHz(60), 0.5, 0.01, 0.25, 0.0, 0.5, 0.2, MidiToHz(59)});
        break;
    case 3:  // The cue's leather tip on the cue ball.
        AddTone(mix, at, 0.06, {1150.0, 0.6, 0.0005, 0.012});
        AddTone(mix, at, 0.1, {210.0, 0.5, 0.001, 0.03});
        AddNoise(mix, noise, at, 0.03, 0.4, 0.006, 0.4);
        break;
    case 4:  // A soft tick.
        AddTone(mix, at, 0.05, {2400.0, 0.3, 0.0005, 0.01});
        break;
    case 5: AddRailRoll(mix, noise, at, length, 1); break;
    case 6: AddBallClick(mix, noise, at, 0.35, 3100.0); break;
    case 7:  // A key of the on-screen keyboard.
        AddTone(mix, at, 0.03, {1800.0, 0.35, 0.0005, 0.006});
        break;
    case 8: AddRailRoll(mix, noise, at, length, 2); break;
    case 9: AddBallClick(mix, noise, at, 0.9, 2900.0); break;
    case 10:  // A ball against the cushion's rubber: a dull thump.
        AddTone(mix, at, length, {140.0, 0.8, 0.002, 0.03, 0.0, 0.4});
        AddNoise(mix, noise, at, 0.04, 0.3, 0.01, 0.9);
        break;
    case 11:  // A button.
        AddTone(mix, at, 0.025, {2500.0, 0.4, 0.0005, 0.006});
        break;
    case 12:  // Someone joins: two chimes upwards.
        AddChime(mix, at, 0.4, 76, 0.5);
        AddChime(mix, at + 0.3, length - 0.3, 81, 0.5);
        break;
    case 13:  // The in-game menu button.
        AddTone(mix, at, 0.03, {1500.0, 0.4, 0.0005, 0.008, 0.0, 0.3});
        break;
    case 14:  // Someone leaves: two chimes downwards.
        AddChime(mix, at, 0.25, 81, 0.5);
        AddChime(mix, at + 0.18, length - 0.18, 76, 0.5);
        break;
    case 15:  // A message box: a short rising blip.
        AddTone(mix, at, length, {880.0, 0.45, 0.004, 0.06, 0.0, 0.2, 0.0, 1320.0});
        break;
    case 16:  // Time is running out: a square-ish beep.
        AddTone(mix, at, length, {1000.0, 0.4, 0.002, 0.5, 0.0, 0.0, 0.33});
        break;
    default: break;
    }
}

// The menu music: 120 beats a minute, three 8-second phrases of four bars each. Every phrase starts
// and ends on its own, so any phrase may follow any other.
struct SBar {
    int root;          // MIDI note of the chord's root, bass octave.
    int third;         // Semitones from the root.
};

void AddMusicPhrase(CMix& mix, CNoise& noise, double at, const SBar (&bars)[4], int phrase)
{
    constexpr double kBeat = 0.5;
    constexpr double kBar = 4 * kBeat;
    for (int b = 0; b < 4; ++b) {
        const double barAt = at + b * kBar;
        const SBar& bar = bars[b];
        const int chord[3] = {bar.root + 24, bar.root + 24 + bar.third, bar.root + 24 + 7};
        // Bass on beats one and three.
        for (int beat : {0, 2}) {
            AddTone(mix, barAt + beat * kBeat, 2 * kBeat - 0.02,
                    {MidiToHz(bar.root), 0.55, 0.01, 0.45, -0.1, 0.4, 0.1});
        }
        // A soft pad holding the chord for the bar.
        for (int note : chord) {
            AddTone(mix, barAt, kBar - 0.03, {MidiToHz(note), 0.09, 0.25, 3.0, 0.2, 0.2});
        }
        // Plucked eighth notes up and down the chord; the pattern differs per phrase.
        for (int step = 0; step < 8; ++step) {
            const int pattern[3][8] = {{0, 1, 2, 1, 0, 2, 1, 2}, {2, 1, 0, 1, 2, 0, 1, 0}, {0, 2, 1, 2, 0, 1, 2, 1}};
            const int note = chord[pattern[phrase][step]] + 12;
            AddTone(mix, barAt + step * kBeat / 2, kBeat / 2 - 0.01,
                    {MidiToHz(note), 0.16, 0.003, 0.12, 0.35 * ((step % 2) ? 1 : -1), 0.25, 0.05});
        }
        // A light shaker on the off-beats.
        for (int beat = 0; beat < 4; ++beat) {
            AddNoise(mix, noise, barAt + beat * kBeat + kBeat / 2, 0.05, 0.12, 0.015, 0.05, 0.4);
        }
    }
}

}  // namespace

std::vector<std::int16_t> SynthesiseEffectBank()
{
    CMix mix(kEffectBankMs / 1000.0);
    CNoise noise;
    for (const SEffectClip& clip : kEffectClips) {
        if (clip.id == 0) continue;
        const double start = clip.startMs / 1000.0 + 0.003;
        const double length = (clip.endMs - clip.startMs) / 1000.0 - 0.012;
        SynthesiseEffect(mix, noise, clip.id, start, length);
    }
    return mix.ToPcm(0.8);
}

std::vector<std::int16_t> SynthesiseMenuMusic()
{
    CMix mix(kMenuMusicMs / 1000.0);
    CNoise noise;
    // C major: C Am F G | F G Em Am | Dm G C C (roots in the bass octave, thirds major 4 / minor 3).
    const SBar phrases[kMenuMusicSegments][4] = {
        {{36, 4}, {45, 3}, {41, 4}, {43, 4}},
        {{41, 4}, {43, 4}, {40, 3}, {45, 3}},
        {{38, 3}, {43, 4}, {36, 4}, {36, 4}},
    };
    for (int p = 0; p < kMenuMusicSegments; ++p) {
        AddMusicPhrase(mix, noise, p * kMenuMusicSegmentMs / 1000.0, phrases[p], p);
    }
    return mix.ToPcm(0.7);
}
