// The skinned message box over the main menu: its buttons per type, ends by listeners, keys, its
// sound, and the soft edges it draws.
#include "framework/controls/button.h"
#include "game/app/message_box.h"
#include "game/app/soft_edges.h"
#include "game/menu/main_menu_screen.h"
#include "game/sound/sound_player.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_game.Start());
        m_game.RunToMainMenu();
        m_game.Harness().RunUntilIdle();
    }

    CMainMenuScreen* Menu() { return m_game.App().m_pMainMenu; }

    CGameFixture m_game;
};

TEST_F(MessageBoxTest, EachTypeShowsItsButtonsAndTappingOneAnswersItsId)
{
    struct Case {
        int type;
        std::vector<int> buttons;
    };
    const Case cases[] = {{MSGBOX_YESNO, {IDYES, IDNO}},
                          {MSGBOX_OK, {IDOK}},
                          {MSGBOX_RETRYCANCEL, {IDRETRY, IDCANCEL}},
                          {MSGBOX_OK_LONG, {IDOK}},
                          {MSGBOX_CANCEL_LONG, {IDCANCEL}}};
    for (const Case& c : cases) {
        for (int pressed : c.buttons) {
            SCOPED_TRACE(c.type * 100 + pressed);
            CMessageBox box(17, c.type, Menu());
            box.SetText(u"Question?");
            std::vector<int> shown;
            RunLater(10, [&] {
                for (int id : {IDOK, IDCANCEL, IDRETRY, IDYES, IDNO}) {
                    if (box.FindChild(id) != nullptr) shown.push_back(id);
                }
                CKtControl* button = box.FindChild(pressed);
                ASSERT_NE(button, nullptr);
                POINT position;
                button->GetScreenPos(&position);
                TapAt(m_game.Harness(), position, button->GetWidth(), button->GetHeight());
            });
            EXPECT_EQ(box.Run(), pressed);
            std::sort(shown.begin(), shown.end());
            std::vector<int> expected = c.buttons;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(shown, expected);
        }
    }
}

TEST_F(MessageBoxTest, AListenerEndsTheBoxWithItsResultAndEnterDoesNotCloseIt)
{
    CMessageBox box(17, MSGBOX_CANCEL_LONG, Menu());
    box.SetText(u"Connecting");
    box.StartProgressGreen();
    box.StartAnimation();
    RunLater(10, [&] { m_game.Harness().PressKey(13); });
    RunLater(20, [&] { m_game.Harness().PressKey(112); });
    RunLater(500, [&] { box.EndModal(RESULT_CONNECTION_LOST); });
    EXPECT_EQ(box.Run(), RESULT_CONNECTION_LOST);
    EXPECT_GE(m_game.Harness().NowMs(), 500u);
}

TEST_F(MessageBoxTest, ShowingABoxPlaysItsSoundOnlyWhileSoundIsOn)
{
    for (const BYTE sound : {1, 0}) {
        SCOPED_TRACE(sound);
        m_game.App().m_bSound = sound;
        m_game.App().m_Settings.SetSound(sound);
        m_game.Effects().m_played.clear();
        CMessageBox box(17, MSGBOX_OK, Menu());
        box.SetText(u"Hello");
        RunLater(10, [&] { box.EndModal(IDOK); });
        box.Run();
        const EffectClip clip = EffectClipOf(SOUND_MESSAGE_BOX);
        if (sound) {
            ASSERT_EQ(m_game.Effects().m_played.size(), 1u);
            EXPECT_EQ(m_game.Effects().m_played[0].startMs, clip.startMs);
        } else {
            EXPECT_TRUE(m_game.Effects().m_played.empty());
        }
    }
}

TEST_F(MessageBoxTest, TheBoxIsDrawnOverTheMenuWithinItsOwnRectangle)
{
    const auto before = m_game.Harness().FrameBuffer();
    CMessageBox box(17, MSGBOX_OK, Menu());
    box.SetText(u"Hello");
    std::vector<std::uint16_t> during;
    RunLater(10, [&] {
        during = m_game.Harness().FrameBuffer();
        box.EndModal(IDOK);
    });
    box.Run();
    // The landscape device shows logical (x, y) at frame (239 - y, x) of the 240 x 320 frame.
    auto pixel = [](const std::vector<std::uint16_t>& frame, int x, int y) { return frame[static_cast<std::size_t>(x) * 240 + (239 - y)]; };
    const RECT* rect = box.GetRect();
    const int midX = (rect->left + rect->right) / 2;
    EXPECT_NE(pixel(during, midX, rect->top + 4), pixel(before, midX, rect->top + 4));
    EXPECT_EQ(pixel(during, midX, rect->top - 3), pixel(before, midX, rect->top - 3));
    EXPECT_EQ(pixel(during, rect->right + 3, rect->bottom), pixel(before, rect->right + 3, rect->bottom));
}

// One 24-bit row table over a buffer.
struct Picture {
    Picture(int width, int height, std::array<BYTE, 3> bgr) : width(width), height(height), bytes(width * height * 3)
    {
        for (int i = 0; i < width * height; ++i)
            std::copy(bgr.begin(), bgr.end(), bytes.begin() + i * 3);
        for (int row = 0; row < height; ++row)
            rows.push_back(bytes.data() + row * width * 3);
    }
    BYTE* At(int x, int y) { return rows[y] + x * 3; }
    int width;
    int height;
    std::vector<BYTE> bytes;
    std::vector<BYTE*> rows;
};

TEST(SoftEdges, EdgePixelsMixWithTheBackgroundByTheirDistanceToTheKey)
{
    // A 5 x 5 white square with a red-key (0x0000FF) frame of one pixel, over a dark grey background.
    Picture source(5, 5, {255, 255, 255});
    for (int i = 0; i < 5; ++i) {
        for (BYTE* key : {source.At(i, 0), source.At(i, 4), source.At(0, i), source.At(4, i)}) {
            key[0] = 0;
            key[1] = 0;
            key[2] = 255;
        }
    }
    Picture target(8, 8, {40, 40, 40});
    BlendSoftEdges(target.rows.data(), 8, 8, source.rows.data(), 5, 5, 2, 2, 0x0000FF, 1, 1000);
    // Key pixels leave the background.
    EXPECT_EQ(target.At(2, 2)[0], 40);
    // Pixels next to the key: d = 510, a = 61, so (40 * 61 + 255 * 67) / 128.
    EXPECT_EQ(target.At(3, 3)[0], (40 * 61 + 255 * 67) / 128);
    EXPECT_EQ(target.At(3, 3)[2], (40 * 61 + 255 * 67) / 128);
    // The only pixel not touching the key is the centre, and it touches it too at radius 1; with
    // radius 0 every white pixel is copied as it is.
    Picture copied(8, 8, {40, 40, 40});
    BlendSoftEdges(copied.rows.data(), 8, 8, source.rows.data(), 5, 5, 2, 2, 0x0000FF, 0, 1000);
    EXPECT_EQ(copied.At(4, 4)[1], 255);
    // A picture partly outside the destination is cut, never written past it.
    Picture small(3, 3, {40, 40, 40});
    BlendSoftEdges(small.rows.data(), 3, 3, source.rows.data(), 5, 5, 1, 1, 0x0000FF, 1, 1000);
    EXPECT_EQ(small.At(0, 0)[0], 40);
    EXPECT_EQ(small.At(2, 2)[0], (40 * 61 + 255 * 67) / 128);
}

}  // namespace
