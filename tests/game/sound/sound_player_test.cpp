// Which voice an effect goes to, which clip it plays, and when nothing plays.
#include "game/settings/settings.h"
#include "game/sound/sound_player.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr DWORD kFree = IEffectOutput::kDone;
constexpr DWORD kPlaying = IEffectOutput::kPlaying;
constexpr DWORD kPending = IEffectOutput::kBuffersPending;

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
    EXPECT_EQ(made.player->LoadResource(nullptr, 192, u"SOUND", 3), 0);
    EXPECT_EQ(made.output->m_loadedId, 0u);
    EXPECT_EQ(made.player->LoadResource(nullptr, 192, u"SOUND", 2), 1);
    EXPECT_EQ(made.output->m_loadedId, 192u);

    CSettings settings;
    CSoundPlayer device(&settings);  // The device's audio decodes the game's own bank.
    EXPECT_EQ(device.LoadResource(nullptr, 192, u"SOUND", 2), 1);
    CSoundPlayer silent(&settings, std::make_unique<CNullEffectOutput>());
    EXPECT_EQ(silent.LoadResource(nullptr, 192, u"SOUND", 2), 0);
    EXPECT_EQ(silent.Play(SOUND_CUSHION), 1);
}

}  // namespace
