// A picture downloaded from the loopback server and shared at a table: the game sends it to the
// table when the other seat asks, and the same picture shared by the other seat shows on that
// seat's place and in the player popup. Not shared, it never leaves the device.
#include "framework/canvas/canvas.h"
#include "framework/controls/picture.h"
#include "framework/lists/image_grid.h"
#include "framework/render/surface.h"
#include "game/app/game_app.h"
#include "game/avatars/avatar_store.h"
#include "game/menu/main_menu_screen.h"
#include "game/net/game_link.h"
#include "game/options/options_screen.h"
#include "game/stats/info_wnd.h"
#include "game/table/game_board_screen.h"
#include "game/table/game_toolbar.h"
#include "online/join_screen.h"
#include "online/join_table_row.h"
#include "online/picture_download_screen.h"
#include "tests/game/support/picture_files.h"
#include "tests/online/support/online_game.h"
#include "framework/controls/check_box.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

constexpr COLORREF kClubColour = RGB(200, 40, 30);
constexpr std::size_t kPicturePacketBytes = 64 + 68 * 50 * 3;

// Downloads the server's first picture with the picture screen and makes it the shared avatar.
void ShareFirstServerPicture(COnlineGame& online)
{
    CGameApp& game = online.App();
    ASSERT_TRUE(LogInGameLink(game, online.harness));
    {
        CPictureDownloadScreen screen(static_cast<CKtObject*>(game.m_pMainMenu));
        WhenPicturesShown(screen, [&screen] {
            const std::u16string key = screen.Grid()->GetKeyAt(0);
            screen.Grid()->SetChecked(key.c_str(), true);
            screen.OnSelectionChanged();
            screen.OnSet();
        });
        ASSERT_EQ(screen.DoModal(), CPicturePagesScreen::kResultSet);
    }
    game.m_Settings.SetAvatarIndex(game.m_pAvatarStore->GetCount() - 1);
    game.m_Settings.SetSharePicture(1);
}

// The picture the other device received from the game, as the game built it.
std::string ReceivedPicture(const CPackageLog& log)
{
    for (const CPackageLog::Entry& entry : log.Entries())
        if (entry.code == MSG_SEAT_DATA && entry.lastChunkBytes.rfind("BM", 0) == 0) return entry.lastChunkBytes;
    return {};
}

// What the other device heard of the game's avatar, in order: a built-in avatar's number, or
// "picture" for the game's own picture.
std::vector<std::string> AvatarAnnouncements(const CPackageLog& log)
{
    std::vector<std::string> heard;
    for (const CPackageLog::Entry& entry : log.Entries()) {
        if (entry.kind != NetPackage::kMessage) continue;
        if (entry.code == MSG_SEAT_DATA && entry.lastChunkBytes.rfind("BM", 0) == 0) heard.push_back("picture");
        if (entry.code == MSG_TO_SEAT && entry.chunks.size() >= 3 && entry.chunks[1] == std::to_string(kSeatAvatarIndex))
            heard.push_back(entry.chunks[2]);
    }
    return heard;
}

// The own Options screen over the table, or null.
COptionsScreen* ShownOptions()
{
    for (CKtObject* screen = GetApp()->GetCurrentScreenObject(); screen != nullptr; screen = screen->GetOverlayObject())
        if (auto* options = dynamic_cast<COptionsScreen*>(screen)) return options;
    return nullptr;
}

// Presses the share-picture box as a click does.
void PressShareBox(COptionsScreen& options)
{
    auto* box = static_cast<CKtCheckBox*>(options.FindChild(COptionsScreen::ID_SHARE_PICTURE));
    box->SetChecked(!box->IsChecked());
    options.OnMyPictureBox();
}

// Opens Options from the table's menu, presses the share-picture box as a click does and leaves
// with Back.
void FlipSharingInOptions(CGameBoardScreen& board)
{
    bool flipped = false;
    PollLater([&flipped] {
        COptionsScreen* options = ShownOptions();
        if (options == nullptr) return false;
        PressShareBox(*options);
        options->OnBack();
        flipped = true;
        return true;
    });
    board.OnToolbarCommand(CGameToolBar::CMD_OPTIONS);
    EXPECT_TRUE(flipped) << "the options screen did not come up";
}

// The server serves one club-coloured picture, and the game, started, has downloaded it and made
// it its shared avatar.
class SharedPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteHostFile(m_pictures.Join("club.bmp"), MakeBmp24(68, 50, [](int, int) { return PictureColour {200, 40, 30}; }));
        GameServerOptions options;
        options.pictureFolder = m_pictures.Path();
        ASSERT_TRUE(m_online.RestartServer(options));
        ASSERT_TRUE(m_online.Start());
        ASSERT_NO_FATAL_FAILURE(ShareFirstServerPicture(m_online));
    }

    COnlineGame m_online;
    CTempDir m_pictures;  // The server's picture folder.
};

}  // namespace

TEST_F(SharedPicture, NotSharedTheTableHearsOnlyTheDefaultAvatarAndThePictureStaysChosen)
{
    CGameApp& game = m_online.App();
    const int own = game.m_Settings.GetAvatarIndex();
    ASSERT_GE(own, kBuiltInAvatarCount);
    game.m_Settings.SetSharePicture(0);

    // Sitting down beside another device: the game announces its avatar to the table.
    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other = m_online.OtherDeviceOpensTable(otherLog, 8, 30);
    ASSERT_NE(other, nullptr);
    CJoinScreen* lobby = m_online.EnterLobbyAsGuest();
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(lobby->Tables().size(), 1u);
    ASSERT_EQ(lobby->JoinFromRow(lobby->Row(0), ROW_SEAT2), 1);
    auto* board = dynamic_cast<CGameBoardScreen*>(game.m_pBoard);
    ASSERT_NE(board, nullptr);
    auto heardCount = [&](std::size_t count) {
        return PumpUntil(m_online.fixture, [&] { return AvatarAnnouncements(otherLog).size() >= count; });
    };
    ASSERT_TRUE(heardCount(1));
    EXPECT_EQ(AvatarAnnouncements(otherLog), std::vector<std::string>{"0"});

    // Asked for it by the other seat.
    SendRequest(*other, MSG_TO_SEAT, {"2", std::to_string(kSeatAvatarRequest)});
    ASSERT_TRUE(heardCount(2));
    EXPECT_EQ(AvatarAnnouncements(otherLog), (std::vector<std::string>{"0", "0"}));

    // Sharing switched on in Options sends the chosen picture; off again, the default, and the
    // picture is still the chosen one.
    FlipSharingInOptions(*board);
    ASSERT_TRUE(heardCount(3));
    EXPECT_EQ(AvatarAnnouncements(otherLog).back(), "picture");
    FlipSharingInOptions(*board);
    ASSERT_TRUE(heardCount(4));
    EXPECT_EQ(AvatarAnnouncements(otherLog).back(), "0");
    EXPECT_EQ(game.m_Settings.GetSharePicture(), 0);
    EXPECT_EQ(game.m_Settings.GetAvatarIndex(), own);
    SendRequest(*other, MSG_TO_SEAT, {"2", std::to_string(kSeatAvatarRequest)});
    ASSERT_TRUE(heardCount(5));
    EXPECT_EQ(AvatarAnnouncements(otherLog),
              (std::vector<std::string>{"0", "0", "picture", "0", "0"}));

    m_online.Close(other.get());
}

TEST_F(SharedPicture, ADownloadedPictureReachesTheOtherSeatAndShowsOnItsPlaceAndInThePopup)
{
    CGameApp& game = m_online.App();

    CGameBoardScreen* board = m_online.OpenOwnTable();
    ASSERT_NE(board, nullptr);
    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other = m_online.SeatOtherDeviceAt(*board, otherLog);
    ASSERT_NE(other, nullptr);

    // The other seat asks for the game's avatar: the whole picture comes (the transport may pad
    // it with up to two zeros, and ends it with one).
    SendRequest(*other, MSG_TO_SEAT, {"1", std::to_string(kSeatAvatarRequest)});
    std::string picture;
    ASSERT_TRUE(PumpUntil(m_online.fixture, [&] { return !(picture = ReceivedPicture(otherLog)).empty(); }));
    ASSERT_GE(picture.size(), kPicturePacketBytes);
    ASSERT_LE(picture.size(), kPicturePacketBytes + 3);

    // The other device shares the same picture: its bytes, sent as the game sent them.
    picture.resize(kPicturePacketBytes);
    NetMessage message(MSG_SEAT_DATA, 1);
    message.GetChunks().AddText("0");
    message.GetChunks().Add(reinterpret_cast<const std::uint8_t*>(picture.data()), static_cast<std::uint32_t>(picture.size()));
    other->Send(&message);

    CAvatarStore* store = game.m_pAvatarStore;
    const auto* right = dynamic_cast<const CKtPicture*>(board->FindChild(CGameBoardScreen::ID_RIGHT_AVATAR));
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(PumpUntil(m_online.fixture, [&] { return store->GetOnlineSmall(1) != nullptr && right->Image() == store->GetOnlineSmall(1); }));
    EXPECT_TRUE(right->IsVisible());
    EXPECT_EQ(game.m_nSeatAvatar[1], 14);  // The chat screen shows it too.
    EXPECT_EQ(board->BackBuffer()->GetSurface()->GetPixel(290, 205), kClubColour);
    // The small picture is filled to its last column and row (the chat screen shows it whole).
    const CSurface* small = store->GetOnlineSmall(1);
    EXPECT_EQ(small->GetPixel(CAvatarStore::kSmallWidth - 1, CAvatarStore::kSmallHeight - 1), kClubColour);

    // A tap on the opponent's place: the popup shows the large picture.
    m_online.fixture.Harness().Tap(294, 209);
    CInfoWnd* popup = board->PlayerPopup();
    ASSERT_TRUE(popup->IsVisible());
    ASSERT_NE(store->GetOnlineLarge(1), nullptr);
    EXPECT_EQ(popup->ShownPicture(), store->GetOnlineLarge(1));
    EXPECT_EQ(store->GetOnlineLarge(1)->GetPixel(30, 20), kClubColour);

    m_online.Close(other.get());
}

TEST_F(SharedPicture, UntickedWhileOptionsAreOpenTheOtherSeatIsAnsweredWithTheDefaultAndTickedAgainWithThePicture)
{
    CGameApp& game = m_online.App();
    const int own = game.m_Settings.GetAvatarIndex();
    CGameBoardScreen* board = m_online.OpenOwnTable();
    ASSERT_NE(board, nullptr);
    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other = m_online.SeatOtherDeviceAt(*board, otherLog);
    ASSERT_NE(other, nullptr);
    auto askForAvatar = [&other] { SendRequest(*other, MSG_TO_SEAT, {"1", std::to_string(kSeatAvatarRequest)}); };
    askForAvatar();
    ASSERT_TRUE(PumpUntil(m_online.fixture, [&] {
        const std::vector<std::string> heard = AvatarAnnouncements(otherLog);
        return !heard.empty() && heard.back() == "picture";
    }));
    const std::size_t before = AvatarAnnouncements(otherLog).size();

    // Options stay open while the other seat asks twice: once after the box is unticked, once
    // after it is ticked again.
    std::vector<std::string> answers;
    int asked = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    PollLater([&] {
        COptionsScreen* options = ShownOptions();
        if (options == nullptr) return false;
        const std::vector<std::string> heard = AvatarAnnouncements(otherLog);
        if (heard.size() > before + answers.size()) answers.push_back(heard.back());
        if (answers.size() == 2 || std::chrono::steady_clock::now() >= deadline) {
            options->OnBack();
            return true;
        }
        if (asked == static_cast<int>(answers.size())) {
            PressShareBox(*options);
            askForAvatar();
            ++asked;
        }
        return false;
    });
    board->OnToolbarCommand(CGameToolBar::CMD_OPTIONS);
    EXPECT_EQ(answers, (std::vector<std::string>{"0", "picture"}));
    EXPECT_EQ(game.m_Settings.GetSharePicture(), 1);
    EXPECT_EQ(game.m_Settings.GetAvatarIndex(), own);

    m_online.Close(other.get());
}
