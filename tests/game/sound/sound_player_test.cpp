// Which voice an effect goes to, which clip it plays, and when nothing plays.
#include "game/settings/settings.h"
#include "game/sound/sound_player.h"
#include "tests/game/support/game_fixture.h"

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/headless/harness.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

// Three short names for the voice states that Play chooses between. The table below also uses
// kClosed, which counts as available just as kFree does.
constexpr DWORD kFree = IEffectOutput::kDone;
constexpr DWORD kPlaying = IEffectOutput::kPlaying;
constexpr DWORD kPending = IEffectOutput::kBuffersPending;

// One player with its recording output. The player owns the output, so the raw pointer is valid
// only while the player lives. Members are destroyed in reverse order, so the player goes before
// the settings it was given a pointer to.
struct Made {
    CSettings settings;
    CRecordingEffectOutput* output = nullptr;
    std::unique_ptr<CSoundPlayer> player;
    Made()
    {
        auto owned = std::make_unique<CRecordingEffectOutput>();
        output = owned.get();
        player = std::make_unique<CSoundPlayer>(&settings, std::move(owned));
    }
};

TEST(SoundPlayer, TakesAFreeVoiceFirstThenOneWithPendingBuffersElseDropsTheEffect)
{
    struct Case {
        DWORD states[3];
        int voice;  // -1: dropped.
    };
    // A free voice wins even when a voice with pending buffers comes earlier: playing, pending,
    // free gives voice 2. Without a free voice the first pending one is taken, so pending,
    // playing, pending gives voice 0. Three playing voices leave nowhere to go.
    const Case cases[] = {
        {{kFree, kFree, kFree}, 0},
        {{kPlaying, IEffectOutput::kClosed, kFree}, 1},
        {{kPlaying, kPending, kFree}, 2},
        {{kPending, kPlaying, kPending}, 0},
        {{kPlaying, kPlaying, kPending}, 2},
        {{kPlaying, kPlaying, kPlaying}, -1},
    };
    for (const Case& c : cases) {
        Made made;
        std::copy(std::begin(c.states), std::end(c.states), made.output->m_states);
        // The answer is 1 for a dropped effect too, so only the output's log tells whether
        // anything played.
        EXPECT_EQ(made.player->Play(SOUND_BUTTON), 1);
        if (c.voice < 0) {
            EXPECT_TRUE(made.output->m_played.empty());
        } else {
            ASSERT_EQ(made.output->m_played.size(), 1u);
            EXPECT_EQ(made.output->m_played[0].voice, c.voice);
        }
    }
}

TEST(SoundPlayer, EachEffectPlaysItsClipOfTheBank)
{
    struct Case {
        int id;
        DWORD start;
        DWORD end;
    };
    // Start and end are milliseconds within the one loaded bank. A new player for each case keeps
    // the log at a single entry.
    for (const Case& c : {Case{1, 0, 2047}, Case{10, 4451, 4547}, Case{13, 5514, 5585}, Case{14, 5809, 6243},
                          Case{16, 6368, 6439}}) {
        Made made;
        made.player->Play(c.id);
        ASSERT_EQ(made.output->m_played.size(), 1u) << c.id;
        EXPECT_EQ(made.output->m_played[0].startMs, c.start) << c.id;
        EXPECT_EQ(made.output->m_played[0].endMs, c.end) << c.id;
    }
}

TEST(SoundPlayer, UnknownIdsAnswerZeroUnlessSoundIsOff)
{
    Made made;
    // 0 and 17 lie just outside the ids in use. Once sound is off the same 0 answers 1, so the
    // setting is looked at before the id.
    EXPECT_EQ(made.player->Play(0), 0);
    EXPECT_EQ(made.player->Play(17), 0);
    made.settings.SetSound(0);
    EXPECT_EQ(made.player->Play(0), 1);
    EXPECT_EQ(made.player->Play(SOUND_GAME_WON), 1);
    EXPECT_TRUE(made.output->m_played.empty());
}

TEST(SoundPlayer, LoadsOnlyWaveAndOggSourcesAndStaysSilentWithoutAnOutput)
{
    Made made;
    // A refused source type must not reach the output, hence the check that its loaded id is still
    // 0.
    EXPECT_EQ(made.player->LoadResource(nullptr, 192, u"SOUND", 3), 0);
    EXPECT_EQ(made.output->m_loadedId, 0u);
    EXPECT_EQ(made.player->LoadResource(nullptr, 192, u"SOUND", 2), 1);
    EXPECT_EQ(made.output->m_loadedId, 192u);

    CSettings settings;
    CSoundPlayer device(&settings);  // The device's audio decodes the game's own bank.
    EXPECT_EQ(device.LoadResource(nullptr, 192, u"SOUND", 2), 1);
    // With a null output loading fails, yet Play still answers 1, so callers need no special case
    // for a machine without sound.
    CSoundPlayer silent(&settings, std::make_unique<CNullEffectOutput>());
    EXPECT_EQ(silent.LoadResource(nullptr, 192, u"SOUND", 2), 0);
    EXPECT_EQ(silent.Play(SOUND_CUSHION), 1);
}

TEST(SoundPlayer, OnTheDevicesAudioAnEffectPlaysExactlyItsClipOfTheGamesBank)
{
    CHeadlessHarness harness;
    ASSERT_TRUE(SetAudioSink(EAudioSink::Null));
    // Guards the byte count, which the tap adds to while the test waits and reads.
    std::mutex mutex;
    std::size_t played = 0;
    SetAudioTap([&](HWAVEOUT, const BYTE*, DWORD size) {
        std::lock_guard lock(mutex);
        played += size;
    });
    {
        CSettings settings;
        CSoundPlayer player(&settings);
        ASSERT_EQ(player.LoadResource(nullptr, 192, u"SOUND", 2), 1);
        EXPECT_EQ(player.Play(SOUND_CUSHION), 1);
        // 96 ms of 16-bit stereo at 44.1 kHz.
        for (int i = 0; i < 100 && player.Output().GetVoiceState(0) != IEffectOutput::kDone; ++i) {
            // The sound plays in virtual time, so the clock has to be moved by hand. The loop
            // gives up after 100 steps of 10 ms, one second for a clip of 96 ms.
            CPlatformClock::AdvanceBy(10);
            WaitForNullSink();
        }
        EXPECT_EQ(player.Output().GetVoiceState(0), static_cast<DWORD>(IEffectOutput::kDone));
        std::lock_guard lock(mutex);
        // 96 ms at 44,100 frames a second is 4233.6 frames, cut to 4233; at 4 bytes a frame that
        // makes 16932 bytes.
        EXPECT_EQ(played, 16932u);
    }
    // The tap refers to locals of this test, so it is removed before they go, and after the
    // player's scope has ended.
    SetAudioTap({});
    SetAudioSink(EAudioSink::Automatic);
}

TEST(SoundPlayer, OnTheDevicesAudioABurstOfEffectsNeverWaitsOnTheCallersThread)
{
    // A break: many clicks and cushions while earlier sounds still play or drain. On the program's
    // thread under the virtual clock any wait for a voice would let virtual time pass.
    CHeadlessHarness harness;
    ASSERT_TRUE(SetAudioSink(EAudioSink::Null));
    {
        CSettings settings;
        CSoundPlayer player(&settings);
        ASSERT_EQ(player.LoadResource(nullptr, 192, u"SOUND", 2), 1);
        // Nine effects in each of 20 rounds, far more than the voices can take at once, so some
        // find no free voice.
        const int burst[] = {SOUND_CUE_STRIKE, SOUND_HARD_CLICK, SOUND_SOFT_CLICK, SOUND_CUSHION, SOUND_HARD_CLICK,
                             SOUND_GAME_WON, SOUND_CUSHION, SOUND_SOFT_CLICK, SOUND_OBJECT_BALL_RAIL};
        for (int round = 0; round < 20; ++round) {
            for (const int id : burst) {
                // The clock must read the same before and after Play; a single wait inside it
                // would move virtual time and stop the test here.
                const std::uint64_t before = CPlatformClock::NowMs();
                EXPECT_EQ(player.Play(id), 1);
                ASSERT_EQ(CPlatformClock::NowMs(), before) << "effect " << id << " in round " << round;
            }
            // A replay frame's time passes between the frames' sounds; the voices drain meanwhile.
            CPlatformClock::AdvanceBy(30);
            WaitForNullSink();
        }
    }
    SetAudioSink(EAudioSink::Automatic);
}

}  // namespace
