// The skinned message box over the main menu: its buttons per type, ends by listeners, keys, its
// sound, every line of its text, and the soft edges it draws.
#include "framework/app/app_globals.h"
#include "framework/controls/button.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "game/app/message_box.h"
#include "game/app/soft_edges.h"
#include "game/menu/main_menu_screen.h"
#include "game/sound/sound_player.h"
#include "platform/resources.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>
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

// The string table's text, with its first `from` replaced by `to` as the game fills it in.
std::u16string TableText(UINT id, std::u16string_view from = u"", std::u16string_view to = u"")
{
    const WCHAR* text = nullptr;
    const int length = LoadStringW(GetAppInstance(), id, reinterpret_cast<LPWSTR>(&text), 0);
    std::u16string filled = length > 0 ? std::u16string(text, static_cast<std::size_t>(length)) : u"";
    if (const std::size_t at = filled.find(from); !from.empty() && at != std::u16string::npos)
        filled.replace(at, from.size(), to);
    return filled;
}

// The landscape screen lies turned on the upright 240 x 320 display: logical (x, y) is display
// pixel (y, 319 - x).
std::uint16_t ScreenPixel(const std::vector<std::uint16_t>& frame, int x, int y)
{
    return frame[static_cast<std::size_t>(319 - x) * 240 + static_cast<std::size_t>(y)];
}

// The rows of the box's text area, as presented while the box shows this text, that differ from
// the box showing no text: the text's ink. The area's top and bottom rows go to `area`.
std::set<int> TextRows(CGameFixture& game, CKtObject* parent, const std::u16string& text, RECT* shownArea = nullptr)
{
    std::vector<std::uint16_t> frames[2];
    RECT area{};
    for (int i = 0; i < 2; ++i) {
        CMessageBox box(17, MSGBOX_YESNO, parent);
        box.SetText(i == 0 ? u"" : text.c_str());
        RunLater(10, [&] {
            frames[i] = game.Harness().FrameBuffer();
            box.EndModal(IDNO);
        });
        box.Run();
        // The label lies 10 in and 12 down, 20 narrower and 30 lower than the box.
        const RECT* rect = box.GetRect();
        area = {rect->left + 10, rect->top + 12, rect->right - 10, rect->bottom - 18};
    }
    std::set<int> rows;
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x)
            if (ScreenPixel(frames[0], x, y) != ScreenPixel(frames[1], x, y)) rows.insert(y);
    if (shownArea != nullptr) *shownArea = area;
    return rows;
}

// Runs of consecutive rows, first and last row of each: the lines of text drawn.
std::vector<std::pair<int, int>> Bands(const std::set<int>& rows)
{
    std::vector<std::pair<int, int>> bands;
    for (int row : rows) {
        if (bands.empty() || row != bands.back().second + 1) bands.push_back({row, row});
        bands.back().second = row;
    }
    return bands;
}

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
    const RECT* rect = box.GetRect();
    const int midX = (rect->left + rect->right) / 2;
    EXPECT_NE(ScreenPixel(during, midX, rect->top + 4), ScreenPixel(before, midX, rect->top + 4));
    EXPECT_EQ(ScreenPixel(during, midX, rect->top - 3), ScreenPixel(before, midX, rect->top - 3));
    EXPECT_EQ(ScreenPixel(during, rect->right + 3, rect->bottom), ScreenPixel(before, rect->right + 3, rect->bottom));
}

// The game's boxes whose text breaks its line after a long first line show every line, the
// question of the update offer included, one under the other with no empty line between them, the
// lines together in the middle of the text area.
TEST_F(MessageBoxTest, TextsWithALineBreakShowEveryLineTogetherInTheMiddle)
{
    const int lineHeight = m_game.App().m_pSkinMain->GetBitmap("ABC")->GetHeight();
    struct Case {
        const char* name;
        std::u16string text;
        int lines;
    };
    const Case cases[] = {
        {"update offer", TableText(20) + u"  (size: 6.91Kb)", 2},
        {"connecting", TableText(5), 2},
        {"not available", TableText(8), 2},
        {"download progress", TableText(34, u"%d%%", u"100%"), 2},
        {"connection lost", TableText(53), 3},  // The first line wraps before "restore."
        {"exit", TableText(16), 2},
        {"picture download", u"Downloading \n picture 12", 2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.text.find(u'\n'), std::u16string::npos);
        RECT area{};
        const std::vector<std::pair<int, int>> bands = Bands(TextRows(m_game, Menu(), row.text, &area));
        ASSERT_EQ(static_cast<int>(bands.size()), row.lines);
        // Lines set one under the other leave between their inks only the rows of the cells
        // above the small letters and below the baseline; lines spread apart leave more.
        for (std::size_t i = 1; i < bands.size(); ++i)
            EXPECT_LT(bands[i].first - bands[i - 1].second - 1, lineHeight * 3 / 4) << "blank rows above line " << i;
        const int above = bands.front().first - area.top;
        const int below = area.bottom - bands.back().second;
        EXPECT_LE(std::abs(above - below), lineHeight) << above << " rows above the text, " << below << " below";
    }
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
