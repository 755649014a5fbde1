// Turns pictures stored on the device into avatars: on its first appearance it searches
// "\My Documents" and every folder below it for BMP and JPEG files, keeps two thumbnails of each
// (the avatar sizes) and shows the small ones in pages; Set adds every checked picture to the
// avatar store (answer 1), Back answers 2. The search runs inside one message handler, after the
// screen has been drawn once with "Please wait...".
#pragma once

#include "online/picture_pages_screen.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CSurface;

struct PictureFileEntry {
    std::u16string path;
    std::u16string name;
};

class CAvatarBrowseScreen : public CPicturePagesScreen {
public:
    // The window message that brings the search after the first draw.
    static constexpr UINT kSearchMessage = 19;
    // Pictures larger than this in both directions at once are read at 1/2, 1/4 or 1/8 of their
    // size, the first that brings one side within it.
    static constexpr int kMaxSide = 700;
    // Folders deeper than this below "\My Documents" are not searched.
    static constexpr int kMaxFolderDepth = 16;

    explicit CAvatarBrowseScreen(CKtObject* parent, CKtSkinData* skin = nullptr);
    ~CAvatarBrowseScreen() override;

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    void Search();
    // Searches the folder and those below it, each folder once however many links lead to it.
    bool ScanFolder(const std::u16string& folder);
    bool LoadPicture(const PictureFileEntry& entry);
    void OnSet() override;

    const std::vector<PictureFileEntry>& Entries() const { return m_entries; }
    const std::u16string& StatusText() const;
    bool IsSearchPending() const { return m_firstDraw != 0; }

protected:
    int EntryCount() const override { return static_cast<int>(m_entries.size()); }
    std::u16string EntryKey(int entry) const override { return m_entries[static_cast<std::size_t>(entry)].path; }
    std::u16string EntryCaption(int entry) const override { return m_entries[static_cast<std::size_t>(entry)].name; }
    CSurface* EntryPicture(int entry) const override { return m_small[static_cast<std::size_t>(entry)].get(); }
    void GoToPage(int page) override;

private:
    // A folder's volume and file index.
    using FolderIdentity = std::pair<std::uint32_t, std::uint64_t>;

    void ClearPictures();
    bool ScanFolderBelow(const std::u16string& folder, int depth);
    // Remembers the folder; false when it was seen before (or cannot be told apart).
    bool VisitFolder(const std::u16string& folder);

    std::set<FolderIdentity> m_visitedFolders;
    std::vector<PictureFileEntry> m_entries;
    std::vector<std::unique_ptr<CSurface>> m_large;
    std::vector<std::unique_ptr<CSurface>> m_small;
    CKtLabel* m_status = nullptr;  // "Please wait..." / "Folder is empty!"
    BYTE m_firstDraw = 1;
};

// Runs the screen modally over the parent (the options screen's Browse); 1 when pictures were added.
int RunAvatarBrowse(CGameApp* app, CAppScreen* parent);
