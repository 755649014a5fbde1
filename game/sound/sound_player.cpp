/*
 * Turns effect ids into time ranges of one recording and plays them on whichever voice can take
 * them. A bank has to be loaded through LoadFile or LoadResource before Play can be heard. Output
 * creates the output on first need, and Close swaps in a silent one.
 */
#include "game/sound/sound_player.h"

#include "game/settings/settings.h"
#include "game/sound/sound_hooks.h"

namespace {

// The clips of the recording in recording order; the range 5585 to 5809 ms belongs to no id.
constexpr EffectClip kClips[17] = {
    {0, 2047},    {2047, 2676}, {2676, 2949}, {2949, 3132}, {3132, 3456}, {3456, 3661},
    {3661, 3755}, {3755, 4211}, {4211, 4451}, {4451, 4547}, {4547, 4605}, {4605, 5514},
    {5514, 5585}, {5585, 5809}, {5809, 6243}, {6243, 6368}, {6368, 6439},
};

}  // namespace

// The result is never null: with no hook, or a hook that answers null, the silent output is used.
std::unique_ptr<IEffectOutput> MakeEffectOutput()
{
    if (GameSoundHooks().makeEffectOutput != nullptr) {
        if (auto output = GameSoundHooks().makeEffectOutput()) return output;
    }
    return std::make_unique<CNullEffectOutput>();
}

EffectClip EffectClipOf(int id)
{
    if (id < 1 || id > 16) return {0, 0};
    // Row 13 is skipped. Id 13 reads row 12, 5514 to 5585 ms, while id 14 reads row 14, 5809 to
    // 6243 ms.
    return kClips[id <= 13 ? id - 1 : id];
}

CSoundPlayer::CSoundPlayer(const CSettings* settings, std::unique_ptr<IEffectOutput> output)
    : m_settings(settings), m_output(std::move(output))
{
}

IEffectOutput& CSoundPlayer::Output()
{
    if (!m_output) m_output = MakeEffectOutput();
    return *m_output;
}

CSoundPlayer::~CSoundPlayer() = default;

// A null output is stored rather than an empty pointer, because Output would answer an empty
// pointer by making a new device output.
void CSoundPlayer::Close() { m_output = std::make_unique<CNullEffectOutput>(); }

BOOL CSoundPlayer::LoadFile(LPCWSTR path, DWORD sourceType)
{
    // Checking the type first means that a bad one does not cause an output to be created.
    if (sourceType != 1 && sourceType != 2) return 0;
    return Output().LoadFile(path, sourceType);
}

BOOL CSoundPlayer::LoadResource(HMODULE module, UINT id, LPCWSTR typeName, DWORD sourceType)
{
    if (sourceType != 1 && sourceType != 2) return 0;
    return Output().LoadResource(module, id, typeName, sourceType);
}

int CSoundPlayer::Play(int id)
{
    // The sound setting is tested before the id, so with sound off even an invalid id answers 1.
    if (m_settings != nullptr && m_settings->GetSound() == 0) return 1;
    if (id < 1 || id > 16) return 0;
    const EffectClip clip = EffectClipOf(id);
    // A free voice first; then one whose last buffers are still pending; else the effect is dropped.
    for (int voice = 0; voice < IEffectOutput::kVoiceCount; ++voice) {
        const DWORD state = Output().GetVoiceState(voice);
        if (state != IEffectOutput::kPlaying && state != IEffectOutput::kBuffersPending) {
            Output().PlayClip(voice, clip.startMs, clip.endMs);
            return 1;
        }
    }
    // A voice found here has buffers pending or has finished since the first loop. If all three
    // are still playing, the effect is dropped and the answer is still 1.
    for (int voice = 0; voice < IEffectOutput::kVoiceCount; ++voice) {
        if (Output().GetVoiceState(voice) != IEffectOutput::kPlaying) {
            Output().PlayClip(voice, clip.startMs, clip.endMs);
            return 1;
        }
    }
    return 1;
}
