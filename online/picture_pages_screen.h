// The common part of the two screens that turn pictures into avatars (from the device and from the
// server): background and title, a multi-selection picture grid shown a page at a time, a page
// label ("2 of 5"), first/previous/next/last page buttons, Back and Set. Check marks survive page
// changes through the entries' own checked flags. Subclasses give the entries and the pictures.
#pragma once

#include "game/app/app_screen.h"

#include <string>
#include <string_view>
#include <vector>

class CKtButton;
class CKtImageGrid;
class CKtLabel;
class CKtSkinData;
class CSurface;

struct PicturePagesLayout {
    struct Slot {
        UINT layer;
        int id;
    };
    Slot titleBox;
    Slot title;
    const char* titleItem;
    Slot pageLabel;
    Slot grid;
    COLORREF captionColor;
    Slot first, previous, next, last, back, set;
};

class CPicturePagesScreen : public CAppScreen {
public:
    static constexpr int kResultSet = 1;
    static constexpr int kResultBack = 2;

    CPicturePagesScreen(CKtObject* parent, const PicturePagesLayout& layout, CKtSkinData* skin);
    ~CPicturePagesScreen() override;

    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    virtual void OnFirstPage();
    virtual void OnPrevPage();
    virtual void OnNextPage();
    virtual void OnLastPage();
    virtual void OnSet() = 0;
    virtual void OnBack();
    void OnSelectionChanged();

    int CurrentPage() const { return m_currentPage; }
    int PageCount() const { return m_pageCount; }
    int PerPage() const { return m_perPage; }
    bool IsChecked(int entry) const { return m_checked[static_cast<std::size_t>(entry)] != 0; }
    CKtImageGrid* Grid() const { return m_grid; }
    CKtLabel* PageLabel() const { return m_pageLabel; }
    CKtButton* Button(int id);

protected:
    // The entries of the list, index for index.
    virtual int EntryCount() const = 0;
    virtual std::u16string EntryKey(int entry) const = 0;
    virtual std::u16string EntryCaption(int entry) const = 0;
    // The small picture shown in the grid; null leaves the entry out of the page.
    virtual CSurface* EntryPicture(int entry) const = 0;
    // Moves to a page (1-based, within the pages): the device list shows it, the server list
    // fetches what is missing first.
    virtual void GoToPage(int page) = 0;

    // The entries' check marks take the grid's for the page shown; the shown page becomes current.
    void FillPage();
    void ShowPage();
    // One checked flag per entry, all clear.
    void ResetEntries(int count);
    void SetEntryChecked(int entry, bool checked) { m_checked[static_cast<std::size_t>(entry)] = checked ? 1 : 0; }
    // First entry of a page and the end of its range.
    int FirstOfPage(int page) const { return (page - 1) * m_perPage; }
    int EndOfPage(int page) const;
    void PlayClick();
    void Redraw();
    void ShowLayer(UINT layer, bool visible);
    void SetButtonDisabled(int id, bool disabled);

    const PicturePagesLayout m_layout;
    CKtSkinData* m_skin = nullptr;
    CKtImageGrid* m_grid = nullptr;
    CKtLabel* m_pageLabel = nullptr;
    int m_currentPage = 1;
    int m_shownPage = 0;
    int m_perPage = 1;
    int m_pageCount = 0;

private:
    CKtButton* AddButton(const PicturePagesLayout::Slot& slot, std::string_view item);
    static LRESULT NotifyChild(void* target, CKtApp* app, CKtControl* control, int code);

    std::vector<BYTE> m_checked;
};

// Pages needed for a count of items, per page at a time.
int PagesFor(int count, int perPage);
