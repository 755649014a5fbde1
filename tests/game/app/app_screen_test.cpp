// The screen base's handling of the device keys and common messages, and its default chat handling.
#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "game/app/app_screen.h"
#include "game/app/screen_factories.h"
#include "game/chat/chat_history.h"
#include "tests/game/support/game_fixture.h"
#include "transport/model/net_message.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A screen that records which key handler ran with which press flag.
class CKeyScreen : public CAppScreen {
public:
    CKeyScreen() : CAppScreen(1, 0, 0, 320, 240, nullptr) {}
    // The value a handler returns is what the key test later sees as the handled flag. This
    // handler and the soft key's return 0 and the left key's returns 1, so both answers are
    // covered.
    LRESULT OnKeyBack(CKtApp* app, bool down) override
    {
        m_calls.emplace_back(KEY_BACK, down);
        return 0;
    }
    LRESULT OnKeyLeft(CKtApp* app, bool down) override
    {
        m_calls.emplace_back(KEY_LEFT, down);
        return 1;
    }
    LRESULT OnSoftKey2(CKtApp* app, bool down) override
    {
        m_calls.emplace_back(KEY_SOFT2, down);
        return 0;
    }
    std::vector<std::pair<WPARAM, bool>> m_calls;
};

// Builds a seat message with its chunks in the order seat, sub-command, text. The seat and
// sub-command are measured up to their null, while the text goes in with its own size, so an empty
// text still adds a third chunk.
std::unique_ptr<NetMessage> ChatMessage(const char* seat, const char* subCommand, const std::string& text)
{
    auto message = std::make_unique<NetMessage>(MSG_TO_SEAT, 2);
    message->GetChunks().Add(seat, static_cast<std::uint32_t>(std::strlen(seat)));
    message->GetChunks().Add(subCommand, static_cast<std::uint32_t>(std::strlen(subCommand)));
    message->GetChunks().Add(text.data(), static_cast<std::uint32_t>(text.size()));
    return message;
}

class AppScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_game.Start());
        m_game.RunToMainMenu();
        m_game.Harness().RunUntilIdle();
        m_screen = new CKeyScreen;
        m_screen->Show();  // The menu stays held by the application.
        m_game.Harness().RunUntilIdle();
    }

    // Plays menu music the way the main menu starts it.
    void StartMusic()
    {
        // The start copies this flag from the stored options, so it is set here to keep the tests
        // independent of them.
        m_game.App().m_bSound = 1;
        m_game.App().StartMusic();
        ASSERT_NE(m_game.App().m_pMenuMusic, nullptr);
    }

    CGameFixture m_game;
    CKeyScreen* m_screen = nullptr;
};

TEST_F(AppScreenTest, KeysReachTheirHandlersOnPressAndReleaseAndOnlyTheirAnswerHandlesThem)
{
    m_game.Harness().PressKey(KEY_LEFT);
    m_game.Harness().PressKey(KEY_SOFT2);
    // Compared before the direct OnMessage calls below, which add entries of their own to m_calls.
    EXPECT_EQ(m_screen->m_calls, (std::vector<std::pair<WPARAM, bool>>{
                                     {KEY_LEFT, true}, {KEY_LEFT, false}, {KEY_SOFT2, true}, {KEY_SOFT2, false}}));
    // One variable serves all three calls. It is 1 after the left key, so the 0 after the soft key
    // shows that OnMessage writes the flag even when the handler declines.
    int handled = 0;
    m_screen->OnMessage(&m_game.App(), WM_KEYDOWN, KEY_LEFT, 0, &handled);
    EXPECT_EQ(handled, 1);
    m_screen->OnMessage(&m_game.App(), WM_KEYDOWN, KEY_SOFT2, 0, &handled);
    EXPECT_EQ(handled, 0);
    m_screen->OnMessage(&m_game.App(), WM_KEYDOWN, 'Q', 0, &handled);
    EXPECT_EQ(handled, 0);
}

TEST_F(AppScreenTest, TheHomeKeySuspendsOnReleaseNotOnPress)
{
    m_game.Harness().KeyDown(KEY_HOME);
    EXPECT_FALSE(m_game.App().IsSuspended());
    m_game.Harness().KeyUp(KEY_HOME);
    EXPECT_TRUE(m_game.App().IsSuspended());
}

TEST_F(AppScreenTest, TheTalkKeyStopsTheMenuMusicAndSuspendsOnPress)
{
    // Music has to be playing first, or the null pointer and the recorded stop below would prove
    // nothing.
    StartMusic();
    m_game.Harness().KeyDown(KEY_TALK);
    EXPECT_TRUE(m_game.App().IsSuspended());
    EXPECT_EQ(m_game.App().m_pMenuMusic, nullptr);
    EXPECT_EQ(CGameFixture::Music().stops, std::vector<bool>{true});
    EXPECT_EQ(CGameFixture::Music().alive, 0);
}

TEST_F(AppScreenTest, EscapeStopsTheMenuMusicAndStillReachesTheBackHandler)
{
    StartMusic();
    m_game.Harness().KeyDown(KEY_BACK);
    EXPECT_EQ(m_game.App().m_pMenuMusic, nullptr);
    // One entry only, because KeyDown sends no release.
    EXPECT_EQ(m_screen->m_calls, (std::vector<std::pair<WPARAM, bool>>{{KEY_BACK, true}}));
    EXPECT_FALSE(m_game.App().IsSuspended());
}

TEST_F(AppScreenTest, TheVolumeKeysStepTheVolumeOnPressOnly)
{
    m_game.Harness().PressKey(KEY_VOLUME_UP);
    m_game.Harness().PressKey(KEY_VOLUME_DOWN);
    m_game.Harness().PressKey(KEY_VOLUME_DOWN);
    // Each PressKey is a press and a release. If releases stepped too, the counts would be 2 and 4
    // with 6 sounds, instead of 1 and 2 with one sound for each of the 3 steps.
    EXPECT_EQ(CGameFixture::Device().volumeUps, 1);
    EXPECT_EQ(CGameFixture::Device().volumeDowns, 2);
    EXPECT_EQ(CGameFixture::Device().systemSounds, 3);
}

TEST_F(AppScreenTest, RotationAndFocusMessages)
{
    // The 2 stands between the others so that the last step has to bring the orientation back from
    // 2 to 1.
    for (const auto& [wParam, orientation] : {std::pair<WPARAM, int>{0, 1}, {2, 2}, {1, 1}}) {
        SendAppMessage(KTM_ROTATION, wParam, 0);
        EXPECT_EQ(m_game.App().GetOrientation(), orientation) << wParam;
    }
    // Drops whatever was recorded earlier, so the comparison sees the two focus messages alone.
    CGameFixture::Device().keyClicks.clear();
    SendAppMessage(KTM_SETFOCUS, 0, 0);
    SendAppMessage(KTM_KILLFOCUS, 0, 0);
    EXPECT_EQ(CGameFixture::Device().keyClicks, (std::vector<bool>{true, false}));
}

TEST_F(AppScreenTest, ANetworkPackageIsDispatchedOnlyWhileThereIsALink)
{
    static int dispatched = 0;
    // The static lets the lambda count without a capture, but it outlives the test, so a repeated
    // run in the same process must start from zero.
    dispatched = 0;
    ScreenFactories().dispatchNetPackage = [](CGameApp*) { ++dispatched; };
    int handled = 0;
    m_screen->OnMessage(&m_game.App(), KTM_NETPACKAGE, 0, 0, &handled);
    // Without a link the message still counts as handled; only the dispatch is left out.
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(dispatched, 0);
    m_game.App().m_pNetLink = reinterpret_cast<CGameLink*>(&dispatched);  // Only compared with null.
    m_screen->OnMessage(&m_game.App(), KTM_NETPACKAGE, 0, 0, &handled);
    // Cleared before the fixture is torn down, since the pointer leads to an int and must not be
    // used as a link.
    m_game.App().m_pNetLink = nullptr;
    EXPECT_EQ(dispatched, 1);
}

TEST_F(AppScreenTest, ChatLinesGoIntoTheHistoryAndOtherSeatMessagesDoNot)
{
    m_game.App().m_pChatHistory = new CChatHistory(100);
    CChatHistory& history = *m_game.App().m_pChatHistory;
    // The temporary message lives until the end of this statement, so the entries read further
    // down can't depend on its chunks. Sub-command 0 adds no line.
    m_screen->OnNetPackage(nullptr, ChatMessage("2", "0", "").get());
    EXPECT_EQ(history.GetCount(), 0);

    m_screen->OnNetPackage(nullptr, ChatMessage("2", "1", "Nice shot :) caf\xe9").get());
    ASSERT_EQ(history.GetCount(), 1);
    EXPECT_EQ(history.GetAt(0)->seat, 2);
    // The single byte E9 becomes the one UTF-16 unit 00E9, and the smiley code stays in the text
    // as typed.
    EXPECT_EQ(history.GetAt(0)->text, u"Nice shot :) caf\u00e9");
    EXPECT_EQ(history.GetAt(0)->name, u"");  // No running match names the seat.

    m_screen->OnNetPackage(nullptr, ChatMessage("1", "1", std::string(100, 'x')).get());
    // A line of 100 characters is cut to its first 80, and the new entry follows the older one at
    // index 1.
    EXPECT_EQ(history.GetAt(1)->text, std::u16string(80, u'x'));

    // Built by hand because ChatMessage always uses MSG_TO_SEAT. Seat and sub-command match those
    // of a chat line, so the type is what sets it apart, along with the absent text, and the count
    // stays at 2.
    NetMessage other(MSG_STATUS, 2);
    other.GetChunks().Add("1", 1);
    other.GetChunks().Add("1", 1);
    m_screen->OnNetPackage(nullptr, &other);
    EXPECT_EQ(history.GetCount(), 2);
}

}  // namespace
