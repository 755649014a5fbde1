/*
 * Downloads pictures from the server page by page and adds the checked ones to the avatar store.
 * Once shown, the screen runs a login if there is no link, then asks for the list of names and
 * after that for one picture at a time; each reply triggers the next request until the page is
 * full. RequestPage meanwhile sits in a modal waiting box, and the network handlers run inside
 * that box's loop and end it. m_entries, m_large and m_small share one index, and the grid must be
 * emptied before thumbnails it may show are freed.
 */
#include "online/picture_download_screen.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/lists/image_grid.h"
#include "framework/render/surface.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/avatars/avatar_pictures.h"
#include "game/avatars/avatar_store.h"
#include "game/net/game_link.h"
#include "game/options/options_seams.h"
#include "game/table/game_board_screen.h"
#include "online/decoded_picture.h"
#include "online/login_screen.h"
#include "online/online_entries.h"
#include "online/picture_thumbnails.h"
#include "transport/model/net_error.h"
#include "transport/protocol/message_types.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kBoxId = 13;
constexpr UINT kStringConnectionLost = 53;
constexpr UINT kStringOtherDevice = 55;
constexpr std::size_t kMaxCaption = 79;
constexpr COLORREF kCaptionColour = 12582912;

const PicturePagesLayout kLayout = {
    {2, 3}, {3, 4}, "wndDownloadTitle", {4, 12}, {5, 5}, kCaptionColour, {6, 8}, {7, 11}, {8, 10}, {9, 9}, {10, 6}, {11, 7},
};

// Turns each byte into one character. The cast keeps bytes above 127 positive: 0xE9 becomes
// 0x00E9, where a signed char would give 0xFFE9.
std::u16string Widen(const std::string& text)
{
    std::u16string wide;
    for (const char c : text)
        wide.push_back(static_cast<unsigned char>(c));
    return wide;
}

// Registers the screen with the options part during static initialization; the options code
// reaches it only through this pointer.
const struct SDownloadRegistrar {
    SDownloadRegistrar() { OptionsSeams().runPictureDownload = &RunPictureDownload; }
} s_downloadRegistrar;

}  // namespace

CPictureDownloadScreen::CPictureDownloadScreen(CKtObject* parent, CKtSkinData* skin)
    : CPicturePagesScreen(parent, kLayout, skin)
{
}

CPictureDownloadScreen::~CPictureDownloadScreen()
{
    // The grid lets go of the thumbnails before ClearPictures frees them.
    m_grid->RemoveAll();
    ClearPictures();
    CGameApp* game = GetGameApp();
    if (game == nullptr || game->m_pNetLink == nullptr) return;
    CGameBoardScreen* board = CGameBoardScreen::Current();
    if (board != nullptr && board->IsOnline()) {
        // The link must not go on reporting to a screen that is being destroyed. An online game
        // still needs the link, so its board becomes the listener; without such a game the link is
        // closed and deleted.
        game->m_pNetLink->SetListener(board);
        return;
    }
    CloseNetLink(game);
}

// The entry's name as the grid's key, cut to kMaxCaption characters. The index must be valid; it
// is not checked here.
std::u16string CPictureDownloadScreen::EntryKey(int entry) const
{
    std::u16string key = Widen(m_entries[static_cast<std::size_t>(entry)].name);
    if (key.size() > kMaxCaption) key.resize(kMaxCaption);
    return key;
}

int CPictureDownloadScreen::Draw(CKtCanvas* canvas)
{
    // While the login runs on top, a request to draw this screen goes to the login screen, so the
    // picture pages do not paint over it.
    if (m_loginRunning != 0) return m_loginScreen != nullptr && !m_loginCancelled ? m_loginScreen->Draw(canvas) : 0;
    return CPicturePagesScreen::Draw(canvas);
}

LRESULT CPictureDownloadScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    if (message == KTM_SHOWN) {
        // The base class handles the message first, because Start may run the login and the
        // waiting box and return only when both are over.
        CPicturePagesScreen::OnMessage(app, message, wParam, lParam, handled);
        Start();
        return 0;
    }
    return CPicturePagesScreen::OnMessage(app, message, wParam, lParam, handled);
}

void CPictureDownloadScreen::Start()
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) {
        EndModal(kResultBack);
        return;
    }
    if (game->m_pNetLink == nullptr) {
        // The login screen lives on the stack, so m_loginScreen is valid only during DoModal and
        // is cleared before the block ends.
        CLoginScreen login(this);
        m_loginScreen = &login;
        m_loginRunning = 1;
        const int result = login.DoModal();
        m_loginCancelled = result == CLoginScreen::kResultBack;
        m_loginScreen = nullptr;
        m_loginRunning = 0;
        // Going on needs a link as well as a login result, since everything after this point sends
        // requests over it.
        if (result == CLoginScreen::kResultBack || game->m_pNetLink == nullptr) {
            EndModal(kResultBack);
            return;
        }
    }
    // Pages count from 1; 0 in m_shownPage means that the grid shows none.
    m_currentPage = 1;
    m_shownPage = 0;
    RequestPage();
}

// Brings up m_currentPage, from memory when it is held and from the server otherwise. With no
// entries yet it asks for the list instead, and OnPictureList then starts the first page within
// the same wait.
void CPictureDownloadScreen::RequestPage()
{
    CGameApp* game = GetGameApp();
    if (game == nullptr || game->m_pNetLink == nullptr) return;
    // Replies go to the link's listener, so this screen has to be it before anything is requested.
    game->m_pNetLink->SetListener(this);
    SetButtonDisabled(m_layout.set.id, true);
    SetButtonDisabled(m_layout.back.id, true);
    if (!m_entries.empty()) {
        const int first = FirstOfPage(m_currentPage);
        m_currentPicture = first;
        // The first entry of a page answers for the whole page: if its picture is here, the page
        // is shown without a request or a waiting box.
        if (first < EntryCount() && m_entries[static_cast<std::size_t>(first)].downloaded != 0) {
            SetButtonDisabled(m_layout.set.id, m_grid->GetCheckedCount() == 0);
            SetButtonDisabled(m_layout.back.id, false);
            ShowPage();
            return;
        }
        // The shown page's check marks go into the entries before its pictures may be replaced.
        FillPage();
        m_grid->RemoveAll();
        m_shownPage = 0;
        if (first < EntryCount()) game->m_pNetLink->RequestPicture(m_entries[static_cast<std::size_t>(first)].name.c_str());
    } else {
        game->m_pNetLink->RequestPictureList();
    }
    m_waitingBox = new CMessageBox(kBoxId, MSGBOX_CANCEL_LONG, this);
    m_waitingBox->SetText(u"Downloading pictures");
    m_waitingBox->StartProgressGreen();
    // Run returns when a handler calls EndWait or when the player cancels. The result is not
    // looked at: either way the page is shown with what has arrived. Outside this stretch
    // m_waitingBox is null, which is how the handlers know whether a wait is on.
    m_waitingBox->Run();
    delete m_waitingBox;
    m_waitingBox = nullptr;
    SetButtonDisabled(m_layout.back.id, false);
    ShowPage();
}

// The first part of a picture message holds its command as decimal text, so it is compared with
// the constants written as text.
LRESULT CPictureDownloadScreen::OnNetPackage(CKtNetLink* link, NetMessage* message)
{
    if (message->GetType() == MSG_PICTURE && message->ChunkCount() >= 1) {
        const std::string command = message->ChunkText(0);
        if (command == std::to_string(kPictureList)) {
            OnPictureList(*message);
            return 1;
        }
        if (command == std::to_string(kPictureReply)) {
            // A picture that arrives after the player cancelled the wait is dropped here but still
            // counts as handled.
            if (!m_entries.empty() && m_waitingBox != nullptr) OnPicture(*message);
            return 1;
        }
    }
    // During an online game the table keeps hearing its messages. It files chat lines itself, so
    // the screen base's handling (which files them too) is only for the case without a table.
    if (CGameBoardScreen* board = CGameBoardScreen::Current(); board != nullptr && board->IsOnline())
        return board->OnNetPackage(link, message);
    return CPicturePagesScreen::OnNetPackage(link, message);
}

void CPictureDownloadScreen::OnPictureList(const NetMessage& message)
{
    // The list is taken once; a repeated one would add every name again and upset the shared
    // index. Part 0 is the command, so a message of 13 parts brings 12 names.
    if (!m_entries.empty() || message.ChunkCount() < 2) return;
    for (std::uint32_t i = 1; i < message.ChunkCount(); ++i)
        m_entries.push_back({message.ChunkText(i), 0});
    m_large.resize(m_entries.size());
    m_small.resize(m_entries.size());
    ResetEntries(EntryCount());
    m_pageCount = PagesFor(EntryCount(), m_perPage);
    m_currentPicture = 0;
    // The wait is not ended here: the box stays up while the first page's pictures follow.
    if (CGameApp* game = GetGameApp(); game != nullptr && game->m_pNetLink != nullptr)
        game->m_pNetLink->RequestPicture(m_entries.front().name.c_str());
}

// Files one reply under m_currentPicture, then asks for the next picture of the page or ends the
// wait. It writes to the waiting box unchecked, so callers make sure there is one.
void CPictureDownloadScreen::OnPicture(const NetMessage& message)
{
    char text[64];
    // Indices start at 0 but the player sees numbers from 1, so entry 0 is "picture 1".
    std::snprintf(text, sizeof text, "Downloading \n picture %d", m_currentPicture + 1);
    m_waitingBox->SetText(Widen(text).c_str());
    Redraw();
    if (message.ChunkCount() < 2) {
        EndWait(IDOK);
        return;
    }
    const std::size_t current = static_cast<std::size_t>(m_currentPicture);
    if (current >= m_entries.size()) return;
    // Only the start of the name is compared, as the server has always been answered.
    if (message.ChunkText(1).substr(0, 2) != m_entries[current].name.substr(0, 2)) return;

    // The picture's bytes are in part 3. With fewer than four parts, or if they do not decode as a
    // BMP, picture stays empty.
    const NetChunk* data = message.ChunkCount() > 3 ? message.GetChunks().FindIndex(3) : nullptr;
    std::optional<DecodedPicture> picture;
    if (data != nullptr && data->data != nullptr) picture = DecodeBmp({data->data, data->length});
    PictureThumbnails thumbnails;
    if (picture) {
        thumbnails = CopiedThumbnails(*picture);
    } else {
        // A reply that is no picture leaves a blank thumbnail; the list goes on.
        thumbnails.large = NewBlankPicture(CAvatarStore::kLargeWidth, CAvatarStore::kLargeHeight);
        thumbnails.small = NewBlankPicture(CAvatarStore::kSmallWidth, CAvatarStore::kSmallHeight);
    }
    m_grid->RemoveAll();  // The grid may show the old thumbnails of this slot.
    m_large[current].reset(thumbnails.large);
    m_small[current].reset(thumbnails.small);
    // A blank thumbnail counts as downloaded too, so a picture that failed is not requested again
    // until its page is freed.
    m_entries[current].downloaded = 1;
    SetEntryChecked(m_currentPicture, false);

    const int next = m_currentPicture + 1;
    // EndOfPage is one past the page's last entry, so reaching it means that the page is complete.
    if (next < EndOfPage(m_currentPage)) {
        m_currentPicture = next;
        if (CGameApp* game = GetGameApp(); game != nullptr && game->m_pNetLink != nullptr)
            game->m_pNetLink->RequestPicture(m_entries[static_cast<std::size_t>(next)].name.c_str());
        return;
    }
    ++m_pagesHeld;
    EndWait(IDOK);
}

void CPictureDownloadScreen::OnRefused(const NetMessage* request)
{
    // The server refused a request of this screen, or sent an answer to it that could not be used:
    // a picture goes on as a reply that is no picture would, a list ends the wait.
    if (request == nullptr || request->GetType() != MSG_PICTURE || m_waitingBox == nullptr) return;
    if (request->ChunkText(0) != std::to_string(kPictureRequest) || m_entries.empty()) {
        EndWait(IDOK);
        return;
    }
    // Builds the reply that a missing picture would give: the command and the requested name, with
    // no data. Having two parts it passes OnPicture's length test, its name matches the current
    // entry, and without a part 3 it leaves a blank thumbnail and moves on.
    NetMessage nothing(MSG_PICTURE, 2);
    nothing.GetChunks().AddText(std::to_string(kPictureReply).c_str());
    nothing.GetChunks().AddText(request->ChunkText(1).c_str());
    OnPicture(nothing);
}

// Ends the waiting box's loop if one is running, otherwise does nothing. RequestPage deletes the
// box once Run has returned.
void CPictureDownloadScreen::EndWait(int result)
{
    if (m_waitingBox != nullptr) m_waitingBox->EndModal(result);
}

LRESULT CPictureDownloadScreen::OnNetError(CKtNetLink*, NetError* error)
{
    const int code = error->GetCode();
    if (code == NetError::kRequestRefused) {
        OnRefused(error->GetData());
        return 1;
    }
    if (code == NetError::kConnectionLost || code == NetError::kReconnectLimit) {
        // The waiting box is ended before the message is shown. If the error came during a wait,
        // RequestPage is still inside Run further down the stack and goes on only after this
        // handler returns. The link is left to the destructor, which knows whether a game still
        // uses it.
        EndWait(IDCANCEL);
        ShowMessageBoxString(this, MSGBOX_OK_LONG, kStringConnectionLost);
        EndModal(kResultBack);
    } else if (code == NetError::kSignedInElsewhere) {
        EndWait(IDCANCEL);
        ShowMessageBoxString(this, MSGBOX_OK_LONG, kStringOtherDevice);
        // Here the link is closed at once, so the destructor finds none and leaves the board
        // alone.
        CloseNetLink(GetGameApp());
        EndModal(kResultBack);
    }
    return 1;
}

void CPictureDownloadScreen::GoToPage(int page)
{
    m_currentPage = page;
    RequestPage();
}

// Drops a page's thumbnails and check marks and marks its entries as not downloaded, so that
// RequestPage fetches them again. The caller empties the grid first. A page number out of range
// changes nothing, not even the count of held pages.
void CPictureDownloadScreen::FreePage(int page)
{
    if (page < 1 || page > m_pageCount) return;
    for (int entry = FirstOfPage(page); entry < EndOfPage(page); ++entry) {
        const auto index = static_cast<std::size_t>(entry);
        m_large[index].reset();
        m_small[index].reset();
        m_entries[index].downloaded = 0;
        SetEntryChecked(entry, false);
    }
    --m_pagesHeld;
}

void CPictureDownloadScreen::OnNextPage()
{
    PlayClick();
    if (m_pagesHeld > kPagesKept && m_currentPage < m_pageCount) {
        // The shown page stays in memory, so its check marks are saved before the grid is emptied.
        FillPage();
        m_grid->RemoveAll();
        m_shownPage = 0;
        FreePage(m_currentPage + 1);
    }
    // Keeps the page within range: from page 5 of 5 it stays at 5, and with no pages at all the
    // result is 1.
    GoToPage(std::max(1, std::min(m_pageCount, m_currentPage + 1)));
}

void CPictureDownloadScreen::OnLastPage()
{
    PlayClick();
    if (m_pagesHeld > kPagesKept) {
        // The check marks are not saved here as in OnNextPage, because FreePage clears them for
        // this very page.
        m_grid->RemoveAll();
        m_shownPage = 0;
        FreePage(m_currentPage);
    }
    GoToPage(std::max(1, m_pageCount));
}

void CPictureDownloadScreen::OnSet()
{
    PlayClick();
    CGameApp* game = GetGameApp();
    CAvatarStore* store = game != nullptr ? game->m_pAvatarStore : nullptr;
    if (!m_entries.empty() && store != nullptr) {
        // The shown page's check marks are still only in the grid; IsChecked sees them once
        // FillPage has moved them to the entries.
        FillPage();
        for (int entry = 0; entry < EntryCount(); ++entry) {
            const auto index = static_cast<std::size_t>(entry);
            // Pages that were freed have no thumbnails, so their entries are passed over.
            if (!IsChecked(entry) || !m_large[index] || !m_small[index]) continue;
            // The store is given copies, because the originals are freed together with this
            // screen.
            store->AddLarge(CopyPicture(m_large[index].get(), CAvatarStore::kLargeWidth, CAvatarStore::kLargeHeight, 0, 0));
            store->AddSmall(CopyPicture(m_small[index].get(), CAvatarStore::kSmallWidth, CAvatarStore::kSmallHeight, 0, 0));
        }
        store->SaveOrLoad(true);
    }
    EndModal(kResultSet);
}

void CPictureDownloadScreen::ClearPictures()
{
    m_entries.clear();
    m_large.clear();
    m_small.clear();
}

// The screen is a local object, so its destructor has already handed the link back or closed it
// when the caller gets the result.
int RunPictureDownload(CGameApp*, CAppScreen* parent)
{
    CPictureDownloadScreen screen(parent);
    return screen.DoModal();
}
