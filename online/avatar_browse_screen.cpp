/*
 * Searches the device for pictures and lets the player pick some as avatars. The first draw posts
 * kSearchMessage to the screen itself, and its handler runs Search, which walks the folders,
 * decodes each usable file and fills three vectors: entries, small thumbnails and large ones. One
 * index names the same picture in all three, and the paging of the base class reads them through
 * the Entry methods. OnSet then hands the checked pictures to the avatar store, and the destructor
 * frees the rest.
 */
#include "online/avatar_browse_screen.h"

#include "framework/app/app_globals.h"
#include "framework/controls/label.h"
#include "framework/lists/image_grid.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "game/app/game_app.h"
#include "game/avatars/avatar_store.h"
#include "game/options/options_seams.h"
#include "online/decoded_picture.h"
#include "online/picture_thumbnails.h"
#include "platform/files.h"
#include "platform/handle.h"

#include <algorithm>
#include <optional>

namespace {

constexpr char16_t kSearchRoot[] = u"\\My Documents";
constexpr char16_t kPleaseWait[] = u"Please wait...";
constexpr char16_t kFolderEmpty[] = u"Folder is empty!";
constexpr UINT kStatusLayer = 18;
constexpr int kStatusId = 18;
// Dark brown: the list box behind the status is a light field, on which yellow could not be read.
constexpr COLORREF kStatusColour = 0x0A1622;
constexpr UINT kCenteredLine = 37;

const PicturePagesLayout kLayout = {
    {3, 3}, {11, 11}, "wndBrowseTitle", {10, 10}, {4, 4}, 0, {7, 7}, {8, 8}, {9, 9}, {16, 16}, {5, 5}, {6, 6},
};

bool Contains(const std::u16string& name, std::u16string_view part)
{
    return name.find(part) != std::u16string::npos;
}

// The forms the search takes, exactly as written (a mixed-case ending is not one of them).
bool IsPictureName(const std::u16string& name)
{
    for (const char16_t* ending : {u".bmp", u".jpg", u".png", u".BMP", u".JPG", u".PNG"})
        if (Contains(name, ending)) return true;
    return false;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::u16string& path)
{
    // The share mode of 0 makes the open fail while another program has the file open; such a file
    // is passed over like one that cannot be read.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    const DWORD size = GetFileSize(file, nullptr);
    std::optional<std::vector<std::uint8_t>> bytes;
    // A file too large to be a picture the readers take is not read at all.
    if (size != INVALID_FILE_SIZE && size <= kMaxPicturePixels * 4) {
        bytes.emplace(size);
        DWORD read = 0;
        // A failed or short read drops the bytes, so a caller gets either the whole file or
        // nothing. An empty file gives an empty vector, which is not the same as nothing.
        if (size > 0 && (!ReadFile(file, bytes->data(), size, &read, nullptr) || read != size)) bytes.reset();
    }
    CloseHandle(file);
    return bytes;
}

// The constructor of this static object runs before the program's main code and stores
// RunAvatarBrowse in the options seams, so the options code can start the screen through that
// pointer.
const struct SBrowseRegistrar {
    SBrowseRegistrar() { OptionsSeams().runAvatarBrowse = &RunAvatarBrowse; }
} s_browseRegistrar;

}  // namespace

CAvatarBrowseScreen::CAvatarBrowseScreen(CKtObject* parent, CKtSkinData* skin) : CPicturePagesScreen(parent, kLayout, skin)
{
    // The status label takes the grid's rectangle and so covers the picture list until its layer
    // is hidden.
    const RECT* box = m_grid->GetRect();
    m_status = new CKtLabel(kStatusId, box, this);
    if (m_skin != nullptr) m_status->SetImage(m_skin->GetBitmap("wndAvatarBrowseImageListBox"));
    m_status->SetFont(u"Arial", 12, 5, 700, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, 0, 0);
    m_status->SetTextColor(kStatusColour);
    m_status->SetTextFormat(kCenteredLine);
    m_status->SetText(kPleaseWait);
    AddChild(kStatusLayer, m_status);
    // Back stays disabled until Search has finished and enables it again.
    SetButtonDisabled(m_layout.back.id, true);
    Redraw();
}

CAvatarBrowseScreen::~CAvatarBrowseScreen()
{
    // EntryPicture gives out plain pointers to surfaces owned by m_small, so the grid is emptied
    // before ClearPictures frees them.
    m_grid->RemoveAll();
    ClearPictures();
}

const std::u16string& CAvatarBrowseScreen::StatusText() const
{
    return m_status->Text();
}

int CAvatarBrowseScreen::Draw(CKtCanvas* canvas)
{
    const int drawn = CPicturePagesScreen::Draw(canvas);
    // Posted rather than called, so this draw can finish first. Several draws before the search
    // may post several messages; OnMessage acts on the first alone, as Search clears m_firstDraw.
    if (m_firstDraw != 0) PostAppMessage(kSearchMessage, 0, 0);
    return drawn;
}

LRESULT CAvatarBrowseScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    if (message == kSearchMessage && m_firstDraw != 0) {
        Search();
        if (handled != nullptr) *handled = 1;
        return 0;
    }
    return CPicturePagesScreen::OnMessage(app, message, wParam, lParam, handled);
}

void CAvatarBrowseScreen::Search()
{
    // Cleared before the scan starts, so that a draw or a second message cannot start another
    // search.
    m_firstDraw = 0;
    ScanFolder(kSearchRoot);
    const int count = EntryCount();
    ResetEntries(count);
    m_shownPage = 0;
    m_currentPage = 1;
    m_pageCount = PagesFor(count, m_perPage);
    if (count == 0) {
        // With nothing found the status layer is shown again, because ScanFolderBelow hides it at
        // the end of each folder it lists.
        m_status->SetText(kFolderEmpty);
        ShowLayer(kStatusLayer, true);
    } else {
        ShowPage();
        ShowLayer(kStatusLayer, false);
    }
    SetButtonDisabled(m_layout.back.id, false);
    Redraw();
}

bool CAvatarBrowseScreen::ScanFolder(const std::u16string& folder)
{
    // The set is emptied before the scan so that folders from an earlier scan are searched again,
    // and after it because nothing needs the identities any more.
    m_visitedFolders.clear();
    const bool listed = ScanFolderBelow(folder, 0);
    m_visitedFolders.clear();
    return listed;
}

// Goes through one folder and calls itself for those inside it, with depth 0 for the folder the
// search began at. The result says only whether this folder could be listed; a folder below that
// cannot be opened is passed over and the search goes on.
bool CAvatarBrowseScreen::ScanFolderBelow(const std::u16string& folder, int depth)
{
    WIN32_FIND_DATAW found;
    HANDLE listing = FindFirstFileW((folder + u"\\*.*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return false;
    // Links inside the root can lead back to a folder on the way (a link to itself, two links to
    // each other): each folder is searched once, and never deeper than the limit.
    const bool searchHere = VisitFolder(folder);
    do {
        // Breaking out, instead of returning, still reaches FindClose for the listing opened
        // above.
        if (!searchHere) break;
        const std::u16string name = found.cFileName;
        // In a do-while loop, continue goes to the condition, so a skipped entry still moves the
        // listing on to the next one.
        if (name.empty() || name == u"." || name == u"..") continue;
        const std::u16string path = folder + u"\\" + name;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (depth < kMaxFolderDepth) ScanFolderBelow(path, depth + 1);
            continue;
        }
        // Folders were dealt with above, so this leaves out hidden and temporary files but not the
        // contents of hidden folders.
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY)) != 0) continue;
        if (IsPictureName(name)) LoadPicture({path, name});
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
    ShowLayer(kStatusLayer, false);
    return true;
}

bool CAvatarBrowseScreen::VisitFolder(const std::u16string& folder)
{
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, and an access of 0 is
    // enough to ask for its information. A link is followed to its target, so two paths to one
    // folder give the same identity.
    HANDLE handle = CreateFileW(folder.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(handle, &information) != FALSE;
    CloseHandle(handle);
    if (!known) return false;
    const FolderIdentity identity{information.dwVolumeSerialNumber,
                                  (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                                      information.nFileIndexLow};
    // insert reports false in second when the identity was in the set already.
    return m_visitedFolders.insert(identity).second;
}

bool CAvatarBrowseScreen::LoadPicture(const PictureFileEntry& entry)
{
    const bool bmp = Contains(entry.name, u".bmp") || Contains(entry.name, u".BMP");
    const bool jpeg = !bmp && (Contains(entry.name, u".jpg") || Contains(entry.name, u".JPG"));
    // PNG names pass IsPictureName but end here, so they make no entry.
    if (!bmp && !jpeg) return false;
    std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(entry.path);
    if (!bytes) return false;
    // A large picture (a photo) is reduced as it is decoded, never held at its full size.
    std::optional<DecodedPicture> picture = bmp ? DecodeBmp(*bytes, kMaxSide) : DecodeJpeg(*bytes, kMaxSide);
    // The file's bytes are no longer needed once decoded, and freeing them now lowers the memory
    // in use while the thumbnails are made.
    bytes.reset();
    if (!picture) return false;
    PictureThumbnails thumbnails = StretchedThumbnails(*picture);
    // The three vectors grow together and only after the decoding has succeeded, which keeps their
    // indexes in step.
    m_small.emplace_back(thumbnails.small);
    m_large.emplace_back(thumbnails.large);
    m_entries.push_back(entry);
    return true;
}

void CAvatarBrowseScreen::GoToPage(int page)
{
    m_currentPage = page;
    ShowPage();
}

void CAvatarBrowseScreen::OnSet()
{
    PlayClick();
    CGameApp* game = GetGameApp();
    if (!m_entries.empty()) {
        FillPage();
        CAvatarStore* store = game != nullptr ? game->m_pAvatarStore : nullptr;
        for (int entry = 0; entry < EntryCount() && store != nullptr; ++entry) {
            if (!IsChecked(entry)) continue;
            const auto index = static_cast<std::size_t>(entry);
            // The screen's own surfaces are freed with it, so the store is given the results of
            // CopyPicture and not these pointers.
            store->AddLarge(CopyPicture(m_large[index].get(), CAvatarStore::kLargeWidth, CAvatarStore::kLargeHeight, 0, 0));
            store->AddSmall(CopyPicture(m_small[index].get(), CAvatarStore::kSmallWidth, CAvatarStore::kSmallHeight, 1, 1));
        }
    }
    // The answer is the same when no picture was checked or found.
    EndModal(kResultSet);
}

void CAvatarBrowseScreen::ClearPictures()
{
    m_entries.clear();
    m_large.clear();
    m_small.clear();
}

int RunAvatarBrowse(CGameApp*, CAppScreen* parent)
{
    // The screen lives on the stack, so its pictures are freed as soon as the modal run has
    // returned its answer.
    CAvatarBrowseScreen screen(parent);
    return screen.DoModal();
}
