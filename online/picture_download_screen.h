// Takes avatar pictures from the game server: logs in first when there is no network link, asks
// for the list of picture names, fetches the pictures of the shown page one after another while a
// box waits, and shows them in pages with check marks. Set adds every checked picture to the
// avatar store and writes the storage file at once (answer 1); Back or a lost connection answer 2.
#pragma once

#include "online/picture_pages_screen.h"

#include <memory>
#include <string>
#include <vector>

class CMessageBox;
class CSurface;

struct DownloadPictureEntry {
    std::string name;
    BYTE downloaded = 0;
};

class CPictureDownloadScreen : public CPicturePagesScreen {
public:
    // Pages kept downloaded before Next and Last free one.
    static constexpr int kPagesKept = 3;

    explicit CPictureDownloadScreen(CKtObject* parent, CKtSkinData* skin = nullptr);
    ~CPictureDownloadScreen() override;

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    LRESULT OnActivate(CKtApp* app) override { return 1; }
    LRESULT OnNetPackage(CKtNetLink* link, NetMessage* message) override;
    LRESULT OnNetError(CKtNetLink* link, NetError* error) override;

    void Start();
    void RequestPage();
    void OnNextPage() override;
    void OnLastPage() override;
    void OnSet() override;

    const std::vector<DownloadPictureEntry>& Entries() const { return m_entries; }
    int CurrentPicture() const { return m_currentPicture; }
    int PagesHeld() const { return m_pagesHeld; }
    CMessageBox* WaitingBox() const { return m_waitingBox; }

protected:
    int EntryCount() const override { return static_cast<int>(m_entries.size()); }
    std::u16string EntryKey(int entry) const override;
    std::u16string EntryCaption(int entry) const override { return EntryKey(entry); }
    CSurface* EntryPicture(int entry) const override { return m_small[static_cast<std::size_t>(entry)].get(); }
    void GoToPage(int page) override;

private:
    void OnPictureList(const NetMessage& message);
    void OnPicture(const NetMessage& message);
    // A request of this screen refused (error 7 with a copy of it).
    void OnRefused(const NetMessage* request);
    // Frees the thumbnails of a page and marks its entries not downloaded and not checked.
    void FreePage(int page);
    void EndWait(int result);
    void ClearPictures();

    std::vector<DownloadPictureEntry> m_entries;
    std::vector<std::unique_ptr<CSurface>> m_large;
    std::vector<std::unique_ptr<CSurface>> m_small;
    int m_currentPicture = 0;
    int m_pagesHeld = 0;
    CMessageBox* m_waitingBox = nullptr;
    CAppScreen* m_loginScreen = nullptr;
    BYTE m_loginRunning = 0;
    bool m_loginCancelled = false;
};

// Runs the screen modally over the parent (the options screen's Download); 1 when pictures were added.
int RunPictureDownload(CGameApp* app, CAppScreen* parent);
