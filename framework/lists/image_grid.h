// CKtImageGrid: a grid list of pictures with optional captions (the avatar browser, the picture
// download screen, the smiley picker). Each item's data is a record the grid owns.
#pragma once

#include "framework/fonts/font_desc.h"
#include "framework/lists/grid_list.h"

class CSurface;

class CKtImageGrid : public CKtGridList {
public:
    // Cells are (picture width + 10) x (picture height + 10).
    CKtImageGrid(int id, int x, int y, int width, int height, int selectionMode, int pictureWidth, int pictureHeight,
                 CKtObject* parent);
    ~CKtImageGrid() override;

    void RemoveAt(int index) override;
    void Remove(const WCHAR* key) override;
    void RemoveAll() override;

    // The picture is borrowed. 0 without adding when the key exists.
    int AddItem(const WCHAR* key, const WCHAR* caption, CSurface* picture, KtGridData value, COLORREF colorKey);
    // The item's value, or 0 for a missing key.
    KtGridData GetItemData(const WCHAR* key) const;
    const WCHAR* GetItemCaption(const WCHAR* key) const;

    void SetCaptionFont(const WCHAR* face, int height, int width, int weight, BYTE italic, BYTE underline);
    void SetCaptionColor(COLORREF colour) { m_captionColor = colour; }
    void SetSelectionColor(COLORREF colour) { m_selectionColor = colour; }
    void SetFocusColor(COLORREF colour) { m_focusColor = colour; }
    void SetVerticalPadding(int padding);
    void SetHorizontalPadding(int padding);

protected:
    void DrawItem(CKtCanvas* canvas, const RECT* cell, const WCHAR* key, KtGridData data, bool selected,
                  bool focused) override;

private:
    struct KtImageItem {
        std::u16string caption;
        CSurface* picture = nullptr;  // Not owned.
        COLORREF colorKey = 0xFFFFFFFF;
        KtGridData value = 0;
    };

    static KtImageItem* Record(KtGridData data) { return reinterpret_cast<KtImageItem*>(data); }
    const KtImageItem* FindRecord(const WCHAR* key) const;
    void UpdateCellSize();
    // The caption from the row `top` down, under the picture.
    void DrawCaption(CKtCanvas* canvas, const RECT* cell, int top, const KtImageItem& item, bool selected,
                     bool focused);
    void FreeRecords();

    CKtFontDesc m_captionFontDesc;
    HFONT m_captionFont = nullptr;  // Owned.
    COLORREF m_captionColor = 0;
    COLORREF m_selectionColor = 0xFF0000;
    COLORREF m_focusColor = 0x800000;
    bool m_captionsShown = false;  // No operation turns captions on.
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    int m_verticalPadding = 10;
    int m_horizontalPadding = 10;
    int m_captionHeight = 0;
    UINT m_captionFormat = 0x20;  // Single line.
};
