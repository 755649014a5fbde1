// The picture download screen against the loopback server's picture folder, on the headless
// device: the list, the pictures of a page fetched one by one while a box waits, pages, check
// marks across pages, Set writing the avatar file, and the link closed when the screen goes.
#include "framework/controls/button.h"
#include "framework/controls/label.h"
#include "framework/lists/image_grid.h"
#include "framework/render/surface.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/avatars/avatar_store.h"
#include "game/menu/main_menu_screen.h"
#include "game/net/game_link.h"
#include "game/options/options_seams.h"
#include "online/login_screen.h"
#include "online/picture_download_screen.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/picture_files.h"
#include "tests/online/support/link_fixture.h"
#include "tests/online/support/online_game.h"
#include "tests/transport/support/client_harness.h"
#include "transport/model/net_error.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// Starts the harness's server again, serving the pictures of the folder.
bool ServePictures(CClientHarness& harness, const CTempDir& pictures)
{
    // The other options keep their defaults, so a restart changes nothing but the picture folder
    // for the tests that call this.
    GameServerOptions options;
    options.pictureFolder = pictures.Path();
    return harness.RestartServer(options);
}

}  // namespace

// The test drives the screen from inside DoModal: the callbacks queued before it run while the
// modal run goes on, and the innermost one calls OnSet, which ends the run. One picture is marked
// on each page, so Set has to gather marks from a page that is no longer shown.
TEST(PictureDownload, PagesOfServerPicturesBecomeAvatarsWithSet)
{
    CGameFixture fixture;
    ASSERT_TRUE(fixture.Start());
    fixture.RunToMainMenu();
    CGameApp& game = fixture.App();
    // A screen built only to read its page size and gone again at the end of the line, so that the
    // number of pictures can be fitted to the layout.
    const int perPage = CPictureDownloadScreen(static_cast<CKtObject*>(game.m_pMainMenu)).PerPage();

    // Declared before the harness and so destroyed after it: the folder object outlives the server
    // that reads from it.
    CTempDir pictures;
    // Two more than a page holds gives a second page of exactly two. With a page of 6 there would
    // be 8 pictures, pic10 to pic17, and page 2 would hold pic16 and pic17.
    const int count = perPage + 2;
    for (int i = 0; i < count; ++i) {
        // Each picture gets its own red, 10 for the first and 80 for the eighth, so a stored
        // avatar can be traced back to its file. From the 26th on the cast would wrap, but the
        // check at the end uses the same cast.
        const auto shade = static_cast<std::uint8_t>(10 + i * 10);
        WriteHostFile(pictures.Join("pic" + std::to_string(10 + i) + ".bmp"),
                      MakeBmp24(68, 50, [shade](int, int) { return PictureColour{shade, 0, 0}; }));
    }
    CClientHarness harness;
    ASSERT_TRUE(ServePictures(harness, pictures));

    // Logged in already: the screen goes straight to the list.
    ASSERT_TRUE(LogInGameLink(game, harness));

    const std::string storage = fixture.Root().Root() + "/My Documents/Kuvoavatar.storage";
    // Also the index at which the first new avatar is expected, since new ones are looked for
    // after those already there.
    const int avatarsBefore = game.m_pAvatarStore->GetCount();
    // Kept outside the block so that it outlives the screen. The screen has to be destroyed before
    // the checks that follow, the one on the link included.
    int result = 0;
    {
        CPictureDownloadScreen screen(static_cast<CKtObject*>(game.m_pMainMenu));
        std::u16string firstKey;
        // Queued before DoModal, which does not return until the screen ends. The captures by
        // reference hold because the screen and firstKey live until after that call.
        WhenPicturesShown(screen, [&] {
            ASSERT_EQ(screen.Entries().size(), static_cast<std::size_t>(count));
            EXPECT_EQ(screen.PageCount(), 2);
            EXPECT_EQ(screen.PageLabel()->Text(), u"1 of 2");
            EXPECT_EQ(screen.Grid()->GetItemCount(), perPage);
            EXPECT_EQ(screen.PagesHeld(), 1);
            // Index perPage is the first picture of page 2, so this shows that only the page on
            // view is fetched.
            EXPECT_FALSE(screen.Entries()[static_cast<std::size_t>(perPage)].downloaded);
            // Copied into a string of its own, because the grid is filled with other items once
            // the page changes.
            firstKey = screen.Grid()->GetKeyAt(0);
            screen.Grid()->SetChecked(firstKey.c_str(), true);
            // SetChecked changes the grid directly, so the test reports the change itself. On page
            // 2 the mark is set without this call and the page is turned at once; that mark must
            // reach Set as well.
            screen.OnSelectionChanged();
            screen.OnNextPage();  // Waits for pictures perPage + 1 and perPage + 2.
            WhenPicturesShown(screen, [&] {
                EXPECT_EQ(screen.PageLabel()->Text(), u"2 of 2");
                ASSERT_EQ(screen.Grid()->GetItemCount(), 2);
                // The second item of page 2 has index perPage + 1, and the names count from 10,
                // hence 11 + perPage.
                const std::string expected = "pic" + std::to_string(11 + perPage) + ".bmp";
                EXPECT_EQ(screen.Grid()->GetKeyAt(1), std::u16string(expected.begin(), expected.end()));
                const std::u16string last = screen.Grid()->GetKeyAt(1);
                screen.Grid()->SetChecked(last.c_str(), true);
                screen.OnPrevPage();  // Downloaded already: no wait.
                EXPECT_EQ(screen.WaitingBox(), nullptr);
                EXPECT_TRUE(screen.Grid()->IsChecked(firstKey.c_str()));
                // Called with page 1 on view, so the mark on page 2 has to come from what the
                // screen remembers, not from the grid.
                screen.OnSet();
            });
        });
        result = screen.DoModal();
    }
    EXPECT_EQ(result, CPicturePagesScreen::kResultSet);
    ASSERT_EQ(game.m_pAvatarStore->GetCount(), avatarsBefore + 2);
    // The avatars are added in list order, so the picture of page 1 comes first. All its pixels
    // have one colour, so any point would do.
    EXPECT_EQ(game.m_pAvatarStore->GetLarge(avatarsBefore)->GetPixel(5, 5), RGB(10, 0, 0));
    EXPECT_EQ(game.m_pAvatarStore->GetLarge(avatarsBefore + 1)->GetPixel(5, 5),
              RGB(static_cast<std::uint8_t>(10 + (count - 1) * 10), 0, 0));
    // The storage file holds both pictures at once.
    ASSERT_TRUE(std::filesystem::exists(storage));
    // 10200 is 68 * 50 pixels at three bytes each. A remainder of 0 means the file holds whole
    // pictures only; the check after it is a lower bound, so pictures stored earlier would not
    // break it.
    EXPECT_EQ(std::filesystem::file_size(storage) % 10200, 0u);
    EXPECT_GE(std::filesystem::file_size(storage), 2u * 10200);
    // Outside an online game the screen closes the link it used.
    EXPECT_EQ(game.m_pNetLink, nullptr);
    fixture.Close();
}

TEST(PictureDownload, NoPicturesAnswerEndsTheWait)
{
    CGameFixture fixture;
    ASSERT_TRUE(fixture.Start());
    fixture.RunToMainMenu();
    CGameApp& game = fixture.App();

    CTempDir pictures;
    WriteHostFile(pictures.Join("gone.bmp"), MakeBmp24(68, 50, [](int, int) { return PictureColour{1, 2, 3}; }));
    CClientHarness harness;
    ASSERT_TRUE(ServePictures(harness, pictures));
    // The picture went from the server between the list and the request: "4" alone answers it.
    harness.server.SetRequestHandler([](CGameServer& server, int session, const NetMessage& request) {
        // Only requests for a picture are taken over. Returning false leaves the rest to the
        // server, and the list must still arrive for the screen to have an entry to ask for.
        if (request.GetType() != MSG_PICTURE || request.ChunkText(0) != "3") return false;
        NetMessage none(MSG_PICTURE, 2);
        none.GetChunks().AddText("4");
        server.SendFrame(session, none);
        return true;
    });
    ASSERT_TRUE(LogInGameLink(game, harness));

    CPictureDownloadScreen screen(static_cast<CKtObject*>(game.m_pMainMenu));
    bool ended = false;
    // The function captures itself by reference in order to queue itself again, so it has to live
    // until DoModal returns.
    std::function<void()> whenShown = [&] {
        // Both halves are needed: before the list arrives there are no entries, and after it the
        // box stays up until the picture's request is answered.
        if (screen.Entries().empty() || screen.WaitingBox() != nullptr) {
            RunLater(5, whenShown);
            return;
        }
        ended = true;
        // The entry stays in the list, but with no picture received it gets no place in the grid.
        EXPECT_EQ(screen.Grid()->GetItemCount(), 0);
        EXPECT_EQ(screen.PageLabel()->Text(), u"1 of 1");
        screen.OnBack();
    };
    RunLater(5, whenShown);
    EXPECT_EQ(screen.DoModal(), CPicturePagesScreen::kResultBack);
    EXPECT_TRUE(ended);  // Without Cancel: the answer ended the wait.
    fixture.Close();
}

TEST(PictureDownload, APictureOfTooManyPiecesIsPassedOver)
{
    CGameFixture fixture;
    ASSERT_TRUE(fixture.Start());
    fixture.RunToMainMenu();
    CGameApp& game = fixture.App();

    CTempDir pictures;
    // The names differ in their first two characters, which is what a reply is matched by, so
    // pieces of ab1.bmp cannot count for bb2.bmp.
    for (const char* name : {"ab1.bmp", "bb2.bmp"})
        WriteHostFile(pictures.Join(name), MakeBmp24(68, 50, [](int, int) { return PictureColour{0, 90, 0}; }));
    CClientHarness harness;
    ASSERT_TRUE(ServePictures(harness, pictures));
    // The first picture comes in more pieces than a transfer may have: the client refuses it once.
    harness.server.SetRequestHandler([](CGameServer& server, int session, const NetMessage& request) {
        // The name is checked too, so the request for bb2.bmp still goes to the server and gets a
        // real picture.
        if (request.GetType() != MSG_PICTURE || request.ChunkText(0) != "3" || request.ChunkText(1) != "ab1.bmp") return false;
        // The pieces are numbered from 1, so they run from 1/72 to 72/72, and all are sent
        // whatever the client makes of the first ones.
        for (int i = 1; i <= 72; ++i) {
            NetMessage piece(MSG_PICTURE, 2);
            for (const std::string& text : {std::string("4"), std::string("ab1.bmp"), std::to_string(i) + "/72", std::string("AAAA")})
                piece.GetChunks().AddText(text.c_str());
            server.SendFrame(session, piece);
        }
        return true;
    });
    ASSERT_TRUE(LogInGameLink(game, harness));

    CPictureDownloadScreen screen(static_cast<CKtObject*>(game.m_pMainMenu));
    bool shown = false;
    WhenPicturesShown(screen, [&] {
        shown = true;
        // The refused picture is passed over as one that is no picture; the next one arrived.
        ASSERT_EQ(screen.Entries().size(), 2u);
        // Here downloaded means dealt with, not that a picture arrived; the refused one still
        // takes a place in the grid.
        EXPECT_TRUE(screen.Entries()[0].downloaded);
        EXPECT_TRUE(screen.Entries()[1].downloaded);
        EXPECT_EQ(screen.Grid()->GetItemCount(), 2);
        screen.OnBack();
    });
    EXPECT_EQ(screen.DoModal(), CPicturePagesScreen::kResultBack);
    EXPECT_TRUE(shown);
    fixture.Close();
}

TEST(PictureDownload, OptionsDownloadRunsTheScreen)
{
    // Only the function pointers are compared. The test does not set the seam itself, so it must
    // have been filled in elsewhere beforehand.
    EXPECT_EQ(OptionsSeams().runPictureDownload, &RunPictureDownload);
}

namespace {

// The game's link over a client that only records what it is given, open as after a login.
CRecordingClient* OpenRecordingLink(CGameApp& game)
{
    // The tests use the returned pointer only to see what was sent and to wait on it; they never
    // delete the client.
    auto* client = new CRecordingClient;
    game.m_pNetLink = new CGameLink(client, nullptr);
    NetClientParams params;
    game.m_pNetLink->Open(params);
    return client;
}

// Builds a reply with the texts as chunks in the given order and the bytes, if there are some, as
// one last chunk. Without bytes no empty chunk is added, which is the form a list reply has.
std::unique_ptr<NetMessage> PictureReply(std::initializer_list<std::string> texts, const std::vector<std::uint8_t>& bytes = {})
{
    auto message = std::make_unique<NetMessage>(MSG_PICTURE, 2);
    for (const std::string& text : texts)
        message->GetChunks().AddText(text.c_str());
    if (!bytes.empty()) message->GetChunks().Add(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return message;
}

}  // namespace

// No server takes part: the test hands replies to OnNetPackage by hand and reads the next request
// from the recording client. The first callback completes the page, and loseConnection then takes
// over.
TEST(PictureDownload, RepliesAreMatchedByTheNamesStartAndALostConnectionEndsTheScreen)
{
    CGameFixture fixture;
    ASSERT_TRUE(fixture.Start());
    fixture.RunToMainMenu();
    CGameApp& game = fixture.App();
    CRecordingClient* client = OpenRecordingLink(game);
    // Answers an empty list when nothing was sent, so a comparison fails plainly instead of
    // calling back() on an empty vector.
    auto sentLast = [&] { return client->sent.empty() ? std::vector<std::string>{} : client->sent.back().chunks; };
    const std::vector<std::uint8_t> blue = MakeBmp24(68, 50, [](int, int) { return PictureColour{0, 0, 200}; });

    CPictureDownloadScreen screen(static_cast<CKtObject*>(game.m_pMainMenu));
    bool checked = false;
    RunLater(5, [&] {
        ASSERT_NE(screen.WaitingBox(), nullptr);
        EXPECT_EQ(sentLast(), (std::vector<std::string>{"1", std::string(20, 'a'), std::string(21, 'z')}));
        // The reply is destroyed at the end of this statement, so the screen must have taken what
        // it needs from it before OnNetPackage returns.
        screen.OnNetPackage(game.m_pNetLink, PictureReply({"2", "ab1.bmp", "ab2.bmp"}).get());
        EXPECT_EQ(sentLast(), (std::vector<std::string>{"3", "ab1.bmp"}));
        // Another picture's reply is ignored: the box keeps waiting for picture 1.
        screen.OnNetPackage(game.m_pNetLink, PictureReply({"4", "xb1.bmp", "1/1"}, blue).get());
        EXPECT_FALSE(screen.Entries()[0].downloaded);
        // Only the first two characters are compared, as the server expects.
        screen.OnNetPackage(game.m_pNetLink, PictureReply({"4", "ab-renamed.bmp", "1/1"}, blue).get());
        // Both names begin with "ab", so a reply can be told apart only because one picture is
        // asked for at a time. Completing the first sends the request for the second from inside
        // the same call.
        EXPECT_TRUE(screen.Entries()[0].downloaded);
        EXPECT_EQ(sentLast(), (std::vector<std::string>{"3", "ab2.bmp"}));
        EXPECT_EQ(screen.WaitingBox()->Text(), u"Downloading \n picture 1");
        // A reply that is no picture still completes the page, with a blank thumbnail.
        screen.OnNetPackage(game.m_pNetLink, PictureReply({"4", "ab2.bmp", "1/1"}, {1, 2, 3}).get());
        // Set last, so that loseConnection cannot act before all the replies have been handed
        // over.
        checked = true;
    });
    // Once the page shows, the connection is lost: string 53 is shown and the screen answers 2.
    std::function<void()> loseConnection = [&] {
        if (screen.WaitingBox() != nullptr || !checked) {
            RunLater(5, loseConnection);
            return;
        }
        EXPECT_EQ(screen.Grid()->GetItemCount(), 2);
        // Queued before OnNetError, because that call shows the message box and the box has to be
        // ended from inside its own run.
        RunLater(5, [&] {
            auto* box = dynamic_cast<CMessageBox*>(screen.GetOverlay());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->Text(), u"Connection lost and unable to restore. \nPlease try again later.");
            box->EndModal(IDOK);
        });
        NetError error;
        error.SetCode(2);
        screen.OnNetError(game.m_pNetLink, &error);
    };
    RunLater(10, loseConnection);
    EXPECT_EQ(screen.DoModal(), CPicturePagesScreen::kResultBack);
    EXPECT_TRUE(checked);
    fixture.Close();
}

// The list has five pages. With a page of 6 the names run from p100.bmp to p129.bmp, and page 2
// starts with p106.bmp.
TEST(PictureDownload, AfterFourPagesNextFetchesTheFollowingPageAgain)
{
    CGameFixture fixture;
    ASSERT_TRUE(fixture.Start());
    fixture.RunToMainMenu();
    CGameApp& game = fixture.App();
    CRecordingClient* client = OpenRecordingLink(game);
    const std::vector<std::uint8_t> picture = MakeBmp24(68, 50, [](int, int) { return PictureColour{9, 9, 9}; });

    CPictureDownloadScreen screen(static_cast<CKtObject*>(game.m_pMainMenu));
    const int perPage = screen.PerPage();
    // The server's part: every request the screen sends while it waits is answered.
    std::size_t answered = 0;
    bool serving = true;
    std::function<void()> serve = [&] {
        if (!serving) return;
        // A request made before the box is up is not lost: answered stays as it is, and the next
        // call looks again.
        if (screen.WaitingBox() != nullptr && client->sent.size() > answered) {
            // Updated before the reply is handed over, because OnNetPackage may send the next
            // request at once. Updated afterwards, it would count that request as answered and the
            // wait would never end.
            answered = client->sent.size();
            const std::vector<std::string> request = client->sent.back().chunks;
            if (request[0] == "1") {
                std::vector<std::string> names = {"2"};
                for (int i = 0; i < perPage * 5; ++i)
                    names.push_back("p" + std::to_string(100 + i) + ".bmp");
                auto list = std::make_unique<NetMessage>(MSG_PICTURE, 2);
                for (const std::string& name : names)
                    list->GetChunks().AddText(name.c_str());
                screen.OnNetPackage(game.m_pNetLink, list.get());
            } else {
                screen.OnNetPackage(game.m_pNetLink, PictureReply({"4", request[1], "1/1"}, picture).get());
            }
        }
        RunLater(1, serve);
    };
    RunLater(1, serve);
    // The size check keeps out requests of a single chunk. The list request has a second chunk
    // too, but it is no file name and never matches.
    auto requestsFor = [&](const std::string& name) {
        return std::count_if(client->sent.begin(), client->sent.end(),
                             [&](const CRecordingClient::Sent& sent) { return sent.chunks.size() > 1 && sent.chunks[1] == name; });
    };
    const std::string firstOfPage2 = "p" + std::to_string(100 + perPage) + ".bmp";
    bool walked = false;
    WhenPicturesShown(screen, [&] {
        // Each call returns with its page complete: the wait runs inside it, and serve answers
        // from its timer meanwhile.
        for (int page = 2; page <= 4; ++page)
            screen.OnNextPage();
        EXPECT_EQ(screen.PagesHeld(), 4);
        EXPECT_EQ(screen.PageLabel()->Text(), u"4 of 5");
        screen.OnFirstPage();  // Held: no request.
        EXPECT_EQ(requestsFor(firstOfPage2), 1);
        screen.OnNextPage();  // More than three pages held: page 2 is freed and fetched again.
        EXPECT_EQ(requestsFor(firstOfPage2), 2);
        // One page is freed and one fetched, so the number held stays at 4.
        EXPECT_EQ(screen.PagesHeld(), 4);
        EXPECT_EQ(screen.PageLabel()->Text(), u"2 of 5");
        walked = true;
        // Cleared before the screen ends, so the call of serve still pending returns without
        // queueing another.
        serving = false;
        screen.OnBack();
    });
    EXPECT_EQ(screen.DoModal(), CPicturePagesScreen::kResultBack);
    EXPECT_TRUE(walked);
    fixture.Close();
}
