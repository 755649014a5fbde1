/*
 * Shows pictures in grid cells, keeping a heap record for each item and passing its address
 * through the base list as the item's data. AddItem creates the record, and drawing and the
 * lookups cast the number back to it. The base treats the data as a plain number, so each way of
 * removing items, and the destructor, has to delete the records here. Cell size is derived from
 * the picture size, the paddings and the caption height.
 */
#include "framework/lists/image_grid.h"

#include "framework/canvas/canvas.h"
#include "framework/fonts/measure_text_gdi.h"
#include "framework/render/surface.h"
#include "platform/text.h"

// The 10 added to each side equals the default paddings, so a 48 x 48 picture gets a 58 x 58 cell,
// the same as UpdateCellSize would compute.
CKtImageGrid::CKtImageGrid(int id, int x, int y, int width, int height, int selectionMode, int pictureWidth,
                           int pictureHeight, CKtObject* parent)
    : CKtGridList(id, x, y, width, height, selectionMode, pictureWidth + 10, pictureHeight + 10, parent),
      m_pictureWidth(pictureWidth),
      m_pictureHeight(pictureHeight)
{
}

CKtImageGrid::~CKtImageGrid()
{
    FreeRecords();
    if (m_captionFont != nullptr) DeleteObject(static_cast<HGDIOBJ>(m_captionFont));
}

// Leaves the items holding dead pointers, so the caller must clear the list at once or be
// destroying it.
void CKtImageGrid::FreeRecords()
{
    for (const KtGridItem& item : Items())
        delete Record(item.data);
}

void CKtImageGrid::RemoveAt(int index)
{
    // The record's address has to be read before the base erases the item that holds it.
    KtGridData data = 0;
    if (!GetAt(index, &data)) return;
    CKtGridList::RemoveAt(index);
    delete Record(data);
}

void CKtImageGrid::Remove(const WCHAR* key) { RemoveAt(FindIndex(key)); }

void CKtImageGrid::RemoveAll()
{
    FreeRecords();
    CKtGridList::RemoveAll();
}

// The base AddItem is not virtual and stores its data as given. Items have to come in through this
// one, because DrawItem and FreeRecords take the data for a record.
int CKtImageGrid::AddItem(const WCHAR* key, const WCHAR* caption, CSurface* picture, KtGridData value,
                          COLORREF colorKey)
{
    auto* record = new KtImageItem{caption != nullptr ? std::u16string(caption) : std::u16string(), picture,
                                   colorKey, value};
    // A refused key leaves the record with no owner, so it is deleted here.
    if (CKtGridList::AddItem(key, reinterpret_cast<KtGridData>(record)) == 0) {
        delete record;
        return 0;
    }
    return 1;
}

const CKtImageGrid::KtImageItem* CKtImageGrid::FindRecord(const WCHAR* key) const
{
    KtGridData data = 0;
    return FindData(key, &data) ? Record(data) : nullptr;
}

// A 0 may also be the stored value itself, so it does not prove that the key is missing.
KtGridData CKtImageGrid::GetItemData(const WCHAR* key) const
{
    const KtImageItem* record = FindRecord(key);
    return record != nullptr ? record->value : 0;
}

// Null means a missing key; an item added without a caption answers an empty string. The pointer
// refers to the record and dies with it.
const WCHAR* CKtImageGrid::GetItemCaption(const WCHAR* key) const
{
    const KtImageItem* record = FindRecord(key);
    return record != nullptr ? record->caption.c_str() : nullptr;
}

void CKtImageGrid::SetCaptionFont(const WCHAR* face, int height, int width, int weight, BYTE italic, BYTE underline)
{
    m_captionFontDesc = CKtFontDesc(face, height, width, weight, italic, underline);
    // The grid owns the font handle, so the previous one is released before its only copy is
    // overwritten.
    if (m_captionFont != nullptr) DeleteObject(static_cast<HGDIOBJ>(m_captionFont));
    m_captionFont = m_captionFontDesc.CreateFont();
}

void CKtImageGrid::SetVerticalPadding(int padding)
{
    m_verticalPadding = padding;
    UpdateCellSize();
}

void CKtImageGrid::SetHorizontalPadding(int padding)
{
    m_horizontalPadding = padding;
    UpdateCellSize();
}

// A 48 x 48 picture with paddings of 10 across and 20 down and no caption height gives 58 x 68.
// SetCellSize then recounts the rows and columns.
void CKtImageGrid::UpdateCellSize()
{
    SetCellSize(m_pictureWidth + m_horizontalPadding, m_pictureHeight + m_verticalPadding + m_captionHeight);
}

void CKtImageGrid::DrawItem(CKtCanvas* canvas, const RECT* cell, const WCHAR*, KtGridData data, bool selected,
                            bool focused)
{
    const KtImageItem* item = Record(data);
    if (canvas == nullptr || cell == nullptr || item == nullptr) return;
    // The padding lies half on either side of the picture (and its caption), across as well as
    // down, so the first row stands as clear of the list's top edge as the first column of its left.
    const int x = cell->left + (GetCellWidth() - m_pictureWidth) / 2;
    const int y = cell->top + m_verticalPadding / 2;
    if (item->picture != nullptr)
        canvas->DrawBitmap(x, y, m_pictureWidth, m_pictureHeight, item->picture, 0, 0, item->colorKey, 100, 1);
    // Drawn after the picture with alpha 40 against the picture's 100, so it tints the picture
    // instead of covering it.
    if (selected) canvas->FillRect(x, y, m_pictureWidth - 1, m_pictureHeight - 1, m_selectionColor, m_selectionColor, 40);
    if (focused) canvas->FrameRect(x - 1, y - 1, m_pictureWidth + 1, m_pictureHeight + 1, m_focusColor);
    if (m_captionsShown) DrawCaption(canvas, cell, y + m_pictureHeight + 1, *item, selected, focused);
}

void CKtImageGrid::DrawCaption(CKtCanvas* canvas, const RECT* cell, int top, const KtImageItem& item, bool selected,
                               bool focused)
{
    RECT rect{cell->left + 2, top, cell->right - 2, top + m_captionHeight};
    int textWidth = 0;
    MeasureTextGdi(m_captionFont, item.caption.c_str(), static_cast<int>(item.caption.size()), &textWidth, nullptr);
    // Text that fits is centred; wider text starts at the left, so that its beginning stays
    // readable. A cell from 0 to 57 leaves 53 pixels, so a 60 pixel caption is left-aligned.
    // DT_NOPREFIX shows an ampersand as it is.
    const UINT format = m_captionFormat | DT_NOPREFIX | (textWidth <= rect.right - rect.left ? DT_CENTER : DT_LEFT);
    canvas->DrawText(item.caption.c_str(), &rect, format, m_captionFont, m_captionColor, 100, 0xFFFFFF, 0);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (selected) canvas->FillRect(rect.left, rect.top, width, height, m_selectionColor, m_selectionColor, 40);
    if (focused) canvas->FrameRect(rect.left, rect.top, width, height, m_focusColor);
}
