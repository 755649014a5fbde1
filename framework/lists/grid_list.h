// CKtGridList: a container that shows string-keyed items in a grid of equal cells, scrolls by
// rows with two optional skin buttons, and keeps no, one or several items selected. Each visible
// cell is drawn by DrawItem, so a subclass says only what an item is and how its cell looks.
#pragma once

#include "framework/widgets/container.h"

#include <cstdint>
#include <string>
#include <vector>

class CKtSkinData;

// An item's caller value. Subclasses keep a pointer to a record they own in it.
using KtGridData = std::uintptr_t;

class CKtGridList : public CKtContainer {
public:
    enum : int { SELECT_NONE = 0, SELECT_SINGLE = 1, SELECT_MULTIPLE = 2 };
    enum : int { ID_BACKGROUND = 1, ID_SCROLL_UP = 2, ID_SCROLL_DOWN = 3 };

    CKtGridList(int id, int x, int y, int width, int height, int selectionMode, int cellWidth, int cellHeight,
                CKtObject* parent);
    ~CKtGridList() override;

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    virtual void SetMargins(int top, int bottom, int left, int right);
    virtual void RemoveAt(int index);
    virtual void Remove(const WCHAR* key);
    // Empties items and checked keys; top index 0, no selection, focus index 0.
    virtual void RemoveAll();

    // 0 without adding when the key exists.
    int AddItem(const WCHAR* key, KtGridData data);
    // Appends under a key made from the time of day and a random number; answers 1.
    int AddItemAutoKey(KtGridData data);
    bool FindData(const WCHAR* key, KtGridData* data) const;
    bool GetAt(int index, KtGridData* data) const;
    int FindIndex(const WCHAR* key) const;
    // The keys in order: none at the end, for a missing key or for an empty list. A returned key
    // stays valid until the list changes.
    const WCHAR* GetFirstKey() const;
    const WCHAR* GetNextKey(const WCHAR* key) const;
    const WCHAR* GetKeyAt(int index) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    int GetRowCount() const { return m_rows; }
    int GetColumnCount() const { return m_columns; }
    int GetTopIndex() const { return m_topIndex; }
    // Answer 0 when already at the top (bottom), else move by n rows and answer 1.
    int ScrollUp(int n);
    int ScrollDown(int n);
    // Single selection; none or an empty key clears it. Scrolls the item's row into view.
    void Select(const WCHAR* key);
    // 1..count: that item; 0 and negative values but -1: the first; -1: no selection.
    void SelectNth(int n);
    const WCHAR* GetSelection() const;
    void SetChecked(const WCHAR* key, bool on);
    bool IsChecked(const WCHAR* key) const;
    int GetCheckedCount() const { return static_cast<int>(m_checked.size()); }
    int GetFocusIndex() const { return m_focusIndex; }
    void SetFocusIndex(int index) { m_focusIndex = index; }
    void SetCellSize(int width, int height);
    void SetCellWidth(int width);
    int GetCellWidth() const { return m_cellWidth; }
    int GetCellHeight() const { return m_cellHeight; }
    // The list's own box when it has no background picture; colours above 0xFFFFFF draw nothing.
    void SetFillColor(COLORREF fill, COLORREF frame);
    void SetFrameWidth(int width);
    void SetBackground(CKtSkinData* skin, const char* item);
    void SetAlpha(int alpha);
    int AddScrollButton(bool down, int x, int y, CKtSkinData* skin, const char* normalItem, const char* pressedItem,
                        const char* disabledItem);

    static LRESULT OnScrollButton(void* target, CKtApp* app, CKtControl* control, int code);

protected:
    struct KtGridItem {
        std::u16string key;
        KtGridData data = 0;
    };

    virtual void DrawItem(CKtCanvas* canvas, const RECT* cell, const WCHAR* key, KtGridData data, bool selected,
                          bool focused) = 0;
    void RecomputeGrid();
    // Pen or Enter on the item: selects it (single) or toggles it (multiple), tells the parent and
    // repaints.
    void ChooseItem(CKtApp* app, int index);
    void Redraw();
    const std::vector<KtGridItem>& Items() const { return m_items; }
    int FrameWidth() const { return m_frameWidth; }
    int MarginLeft() const { return m_marginLeft; }
    int MarginRight() const { return m_marginRight; }

private:
    std::vector<KtGridItem> m_items;
    std::vector<std::u16string> m_checked;
    std::u16string m_selection;
    int m_focusIndex = 0;
    COLORREF m_fillColor = 0xFFFFFFFF;
    COLORREF m_frameColor = 0xFFFFFFFF;
    int m_frameWidth = 1;
    int m_alpha = 100;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_selectionMode = SELECT_NONE;
    int m_marginLeft = 3;
    int m_marginRight = 3;
    int m_marginTop = 3;
    int m_marginBottom = 3;
    int m_rows = 0;
    int m_columns = 0;
    int m_topIndex = 0;
};
