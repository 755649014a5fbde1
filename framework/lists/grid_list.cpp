/*
 * Keeps keyed items in one vector and shows a window of them as rows of equal cells. Size, margin
 * and frame changes end in RecomputeGrid, whose row and column counts are shared by drawing,
 * scrolling, selection and hit testing; m_topIndex is the item in the first visible cell. Pen and
 * Enter input reaches OnMessage, which changes the selection or the check marks, tells the parent
 * and repaints. Draw paints the box and the children, then hands each visible item to the subclass
 * through DrawItem. Selection and check marks are held as key strings apart from the items, so
 * they do not depend on an item's position.
 */
#include "framework/lists/grid_list.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/controls/pen_buttons.h"
#include "framework/controls/picture.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "platform/clock.h"
#include "platform/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Lies above 0xFFFFFF, the largest plain colour. It is the starting value for colour key lookups
// and remains if the lookup writes nothing.
constexpr COLORREF kNoColour = 0xFFFFFFFF;

// A null key becomes the empty string, so lookups and insertions treat null and "" as the same
// key.
std::u16string KeyOf(const WCHAR* key) { return key != nullptr ? std::u16string(key) : std::u16string(); }

}  // namespace

// The rectangle's right and bottom edges are inclusive: x 10 and width 100 give a right edge of
// 109.
CKtGridList::CKtGridList(int id, int x, int y, int width, int height, int selectionMode, int cellWidth,
                         int cellHeight, CKtObject* parent)
    : CKtContainer(id, RECT{x, y, x + width - 1, y + height - 1}, nullptr, parent),
      m_cellWidth(cellWidth),
      m_cellHeight(cellHeight),
      m_selectionMode(selectionMode)
{
    SetFocusable(true);
    RecomputeGrid();
}

// Item data is a plain number here, so nothing it may point to is freed. A subclass that stores
// pointers must free them in its own destructor, while the items still exist.
CKtGridList::~CKtGridList() = default;

// Only whole cells count. With height 100, frame 1 and margins of 3, 100 - 2 - 6 = 92 pixels
// remain; cells 20 high give 4 rows and leave 12 pixels unused. The top index is not adjusted
// here.
void CKtGridList::RecomputeGrid()
{
    // A cell larger than the box, or of no size at all, leaves no visible cell rather than a
    // negative count or a division by zero.
    const int innerHeight = GetHeight() - 2 * m_frameWidth - m_marginTop - m_marginBottom;
    const int innerWidth = GetWidth() - 2 * m_frameWidth - m_marginLeft - m_marginRight;
    m_rows = m_cellHeight > 0 ? std::max(innerHeight / m_cellHeight, 0) : 0;
    m_columns = m_cellWidth > 0 ? std::max(innerWidth / m_cellWidth, 0) : 0;
}

void CKtGridList::SetMargins(int top, int bottom, int left, int right)
{
    m_marginTop = top;
    m_marginBottom = bottom;
    m_marginLeft = left;
    m_marginRight = right;
    RecomputeGrid();
}

void CKtGridList::SetCellSize(int width, int height)
{
    m_cellWidth = width;
    m_cellHeight = height;
    RecomputeGrid();
}

void CKtGridList::SetCellWidth(int width)
{
    m_cellWidth = width;
    RecomputeGrid();
}

void CKtGridList::SetFrameWidth(int width)
{
    m_frameWidth = width;
    RecomputeGrid();
}

void CKtGridList::SetFillColor(COLORREF fill, COLORREF frame)
{
    m_fillColor = fill;
    m_frameColor = frame;
}

// On a 0 answer the data was not stored, so a caller that allocated a record for it must free that
// record itself.
int CKtGridList::AddItem(const WCHAR* key, KtGridData data)
{
    if (FindIndex(key) >= 0) return 0;
    m_items.push_back({KeyOf(key), data});
    return 1;
}

// The key is not looked up first: its being distinct rests on the milliseconds and the random
// number.
int CKtGridList::AddItemAutoKey(KtGridData data)
{
    SYSTEMTIME now{};
    GetSystemTime(&now);
    // Six integers of at most 11 characters, five hyphens and the terminating zero need at most 72
    // characters, so the key fits.
    char key[96];
    std::snprintf(key, sizeof key, "%d-%d-%d-%d-%d-%d", now.wDay, now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds, std::rand());
    std::u16string wide;
    // The key holds only digits and hyphens, so widening it character by character is exact.
    for (const char* character = key; *character != 0; ++character)
        wide.push_back(static_cast<char16_t>(*character));
    m_items.push_back({wide, data});
    return 1;
}

// Linear search for the first match. The -1 for a missing key may be passed straight on to GetAt,
// GetKeyAt or RemoveAt, which all refuse it; FindData and Remove rely on that.
int CKtGridList::FindIndex(const WCHAR* key) const
{
    const std::u16string wanted = KeyOf(key);
    for (std::size_t index = 0; index < m_items.size(); ++index) {
        if (m_items[index].key == wanted) return static_cast<int>(index);
    }
    return -1;
}

bool CKtGridList::FindData(const WCHAR* key, KtGridData* data) const
{
    return GetAt(FindIndex(key), data);
}

// With a null data pointer this only tests the index. On failure *data is left untouched.
bool CKtGridList::GetAt(int index, KtGridData* data) const
{
    if (index < 0 || index >= GetItemCount()) return false;
    if (data != nullptr) *data = m_items[static_cast<std::size_t>(index)].data;
    return true;
}

const WCHAR* CKtGridList::GetKeyAt(int index) const
{
    if (index < 0 || index >= GetItemCount()) return nullptr;
    return m_items[static_cast<std::size_t>(index)].key.c_str();
}

const WCHAR* CKtGridList::GetFirstKey() const { return GetKeyAt(0); }

// After the last item, index + 1 equals the count and GetKeyAt answers null, which ends a walk.
// Each step searches from the start again, so walking a long list by key costs quadratic time.
const WCHAR* CKtGridList::GetNextKey(const WCHAR* key) const
{
    const int index = FindIndex(key);
    return index < 0 ? nullptr : GetKeyAt(index + 1);
}

// The item's data is dropped without being freed, so an overriding subclass has to fetch it before
// calling this.
void CKtGridList::RemoveAt(int index)
{
    if (index < 0 || index >= GetItemCount()) return;
    m_items.erase(m_items.begin() + index);
}

// RemoveAt is virtual, so a subclass's own clean-up runs for removal by key too.
void CKtGridList::Remove(const WCHAR* key) { RemoveAt(FindIndex(key)); }

// The top index must go back to 0 together with the items: one left over from a longer list would
// lie past the end, and Draw would stop at its first cell.
void CKtGridList::RemoveAll()
{
    m_items.clear();
    m_checked.clear();
    m_topIndex = 0;
    m_selection.clear();
    m_focusIndex = 0;
}

// Moves by whole rows and stops at 0: from top index 3 with 4 columns, one row up gives -1, which
// becomes 0.
int CKtGridList::ScrollUp(int n)
{
    if (m_topIndex == 0) return 0;
    m_topIndex = std::max(m_topIndex - n * m_columns, 0);
    return 1;
}

int CKtGridList::ScrollDown(int n)
{
    if (m_topIndex == GetItemCount() - 1) return 0;
    // The inner limit keeps the last page full: 10 items in 2 columns and 3 rows stop at 10 - 6 =
    // 4. With fewer items than cells the limit is negative, and the outer max holds the top at 0.
    m_topIndex = std::max(std::min(m_topIndex + n * m_columns, GetItemCount() - m_columns * m_rows), 0);
    return 1;
}

void CKtGridList::Select(const WCHAR* key)
{
    // The key may point into the selection itself (Select(GetSelection())): copy it first.
    const std::u16string wanted = KeyOf(key);
    m_selection = wanted;
    // The selection is already stored at this point; only the scrolling is skipped, as it would
    // divide by zero columns.
    if (m_columns <= 0 || m_rows <= 0) return;
    int index = FindIndex(wanted.c_str());
    if (index < 0) index = GetItemCount();
    const int row = index / m_columns;
    int firstRow = m_topIndex / m_columns;
    // Scrolls just far enough: an item above the window becomes the first row, one below it the
    // last. With 2 columns, 3 rows and top 0, item 7 is in row 3, so the first row becomes 1 and
    // items 2 to 7 show.
    if (index < m_topIndex)
        firstRow = row;
    else if (index >= m_topIndex + m_rows * m_columns)
        firstRow = row - m_rows + 1;
    m_topIndex = std::max(firstRow * m_columns, 0);
}

void CKtGridList::SelectNth(int n)
{
    if (n == -1) {
        Select(nullptr);
        return;
    }
    // A number above the count leaves the selection as it was. The -1 case comes before this test,
    // so it clears the selection of an empty list too.
    if (m_items.empty() || n > GetItemCount()) return;
    if (n < 1) n = 1;
    // A copy: Select replaces the selection string the key might alias.
    const std::u16string key = m_items[static_cast<std::size_t>(n - 1)].key;
    Select(key.c_str());
}

const WCHAR* CKtGridList::GetSelection() const { return m_selection.empty() ? nullptr : m_selection.c_str(); }

// A key is stored at most once, so GetCheckedCount counts distinct keys. The key is not compared
// with the items.
void CKtGridList::SetChecked(const WCHAR* key, bool on)
{
    const std::u16string wanted = KeyOf(key);
    const auto found = std::find(m_checked.begin(), m_checked.end(), wanted);
    if (on && found == m_checked.end())
        m_checked.push_back(wanted);
    else if (!on && found != m_checked.end())
        m_checked.erase(found);
}

bool CKtGridList::IsChecked(const WCHAR* key) const
{
    return std::find(m_checked.begin(), m_checked.end(), KeyOf(key)) != m_checked.end();
}

void CKtGridList::SetBackground(CKtSkinData* skin, const char* item)
{
    if (skin == nullptr || item == nullptr) return;
    CSurface* picture = skin->GetBitmap(item);
    if (picture == nullptr) return;
    // The old picture goes first, so that only one child bears this id. When the skin has no such
    // picture, the returns above keep the old background.
    if (CKtLayer* layer = FindLayer(1)) delete layer->RemoveChild(ID_BACKGROUND);
    COLORREF key = kNoColour;
    skin->GetColorKey(item, &key);
    auto* background = new CKtPicture(ID_BACKGROUND, 0, 0, picture->GetWidth(), picture->GetHeight(), picture, this);
    background->SetColorKey(key);
    background->SetAlpha(m_alpha);
    AddChild(1, background);
}

void CKtGridList::SetAlpha(int alpha)
{
    // Remembered for the plain box in Draw and for a background set later; a picture already
    // present is updated directly.
    m_alpha = alpha;
    if (auto* background = dynamic_cast<CKtPicture*>(FindChild(ID_BACKGROUND))) background->SetAlpha(alpha);
}

// The id is answered even when no button is made. The button takes the size of its normal picture,
// or 0 x 0 without one.
int CKtGridList::AddScrollButton(bool down, int x, int y, CKtSkinData* skin, const char* normalItem,
                                 const char* pressedItem, const char* disabledItem)
{
    const int id = down ? ID_SCROLL_DOWN : ID_SCROLL_UP;
    if (skin == nullptr || normalItem == nullptr) return id;
    CSurface* normal = skin->GetBitmap(normalItem);
    CSurface* pressed = pressedItem != nullptr ? skin->GetBitmap(pressedItem) : nullptr;
    // The pressed picture stands in only when no disabled item is named, not when the skin lacks
    // the named one.
    CSurface* disabled = disabledItem != nullptr ? skin->GetBitmap(disabledItem) : pressed;
    const int width = normal != nullptr ? normal->GetWidth() : 0;
    const int height = normal != nullptr ? normal->GetHeight() : 0;
    auto* button = new CKtButton(id, x, y, width, height, this);
    button->SetImage(normal);
    button->SetActiveImage(pressed);
    button->SetHoverImage(pressed);
    button->SetDisabledImage(disabled);
    COLORREF key = kNoColour;
    skin->GetColorKey(normalItem, &key);
    int alpha = 100;
    skin->GetAlpha(normalItem, &alpha);
    button->SetColorKey(key);
    button->SetAlpha(alpha);
    button->SetNotify(this, &CKtGridList::OnScrollButton);
    AddChild(2, button);
    return id;
}

LRESULT CKtGridList::OnScrollButton(void* target, CKtApp*, CKtControl* control, int)
{
    auto* list = static_cast<CKtGridList*>(target);
    if (list == nullptr || control == nullptr) return 1;
    if (control->GetId() == ID_SCROLL_UP)
        list->ScrollUp(1);
    else if (control->GetId() == ID_SCROLL_DOWN)
        list->ScrollDown(1);
    CKtCanvas* canvas = GetAppCanvas();
    if (canvas != nullptr) canvas->BeginPaint(nullptr, nullptr);
    // SendMessageW returns only after the window has handled the message, so that painting falls
    // between BeginPaint and EndPaint.
    if (GetAppWindow() != nullptr) SendMessageW(GetAppWindow(), WM_PAINT, 0, 0);
    if (canvas != nullptr) canvas->EndPaint(nullptr);
    return 1;
}

int CKtGridList::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr || !IsVisible() || (GetLayer() != nullptr && !GetLayer()->IsVisible())) return 0;
    canvas->BeginPaint(nullptr, nullptr);
    POINT origin;
    GetScreenPos(&origin);
    // The box goes under the children, so that it never hides the scroll buttons.
    if (FindChild(ID_BACKGROUND) == nullptr && m_fillColor <= 0xFFFFFF) {
        const COLORREF frame = m_frameColor <= 0xFFFFFF ? m_frameColor : m_fillColor;
        canvas->FillRect(origin.x, origin.y, GetWidth() - 1, GetHeight() - 1, m_fillColor, frame, m_alpha);
    } else if (FindChild(ID_BACKGROUND) == nullptr && m_frameColor <= 0xFFFFFF) {
        canvas->FrameRect(origin.x, origin.y, GetWidth() - 1, GetHeight() - 1, m_frameColor);
    }
    // The children are drawn before the cells, so items appear on top of the background picture.
    CKtContainer::Draw(canvas);

    const int cells = m_rows * m_columns;
    const int left = origin.x + m_frameWidth + m_marginLeft;
    const int top = origin.y + m_frameWidth + m_marginTop;
    // With 3 columns and top index 6, cell 4 is item 10 in column 1, row 1. Without columns there
    // are no cells, so the divisions below are never reached.
    for (int cell = 0; cell < cells; ++cell) {
        const int index = m_topIndex + cell;
        if (index < 0 || index >= GetItemCount()) break;
        const int column = cell % m_columns;
        const int row = cell / m_columns;
        const RECT rect{left + column * m_cellWidth, top + row * m_cellHeight, left + (column + 1) * m_cellWidth - 1,
                        top + (row + 1) * m_cellHeight - 1};
        const KtGridItem& item = m_items[static_cast<std::size_t>(index)];
        // Without a selection mode this stays false, even for a checked key.
        bool selected = false;
        if (m_selectionMode == SELECT_SINGLE)
            selected = item.key == m_selection;
        else if (m_selectionMode == SELECT_MULTIPLE)
            selected = IsChecked(item.key.c_str());
        DrawItem(canvas, &rect, item.key.c_str(), item.data, selected, index == m_focusIndex);
    }
    canvas->EndPaint(nullptr);
    return 1;
}

void CKtGridList::Redraw()
{
    if (CKtCanvas* canvas = GetAppCanvas()) Draw(canvas);
}

// An index past the last item, such as a pen press on an empty cell, does nothing. The state
// changes before the parent is told, so the parent's handler reads the new selection.
void CKtGridList::ChooseItem(CKtApp*, int index)
{
    if (index >= 0 && index < GetItemCount()) {
        const std::u16string key = m_items[static_cast<std::size_t>(index)].key;
        if (m_selectionMode == SELECT_SINGLE)
            Select(key.c_str());
        else
            SetChecked(key.c_str(), !IsChecked(key.c_str()));
        int notified = 0;
        NotifyParent(this, KTN_CHANGED, &notified);
        PostAppMessage(WM_PAINT, 0, 0);
    }
}

LRESULT CKtGridList::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    if (IsPenDown(message)) {
        if (m_selectionMode == SELECT_NONE) return 0;
        // The point is relative to the list (its container routing moved it there).
        const int x = GET_X_LPARAM(lParam) - m_frameWidth - m_marginLeft;
        const int y = GET_Y_LPARAM(lParam) - m_frameWidth - m_marginTop;
        // The sign is tested before dividing because integer division rounds toward zero: -5 / 20
        // is 0 and would hit the first column from inside the margin.
        if (x >= 0 && y >= 0 && m_cellWidth > 0 && m_cellHeight > 0) {
            const int column = x / m_cellWidth;
            const int row = y / m_cellHeight;
            // Rejects the strip left over beside the last whole cell: with 3 columns of 20 pixels,
            // x 65 gives column 3.
            if (column < m_columns && row < m_rows) ChooseItem(app, row * m_columns + m_topIndex + column);
        }
        Redraw();
        *handled = 1;
    } else if (message == WM_KEYUP && wParam == VK_RETURN) {
        // SetFocusIndex accepts any number, so the range is checked here before the item is used.
        if (m_focusIndex >= 0 && m_focusIndex < GetItemCount()) {
            if (m_selectionMode == SELECT_SINGLE) {
                ChooseItem(app, m_focusIndex);
            } else {
                // Enter toggles the check mark in modes 0 and 2 alike.
                const std::u16string key = m_items[static_cast<std::size_t>(m_focusIndex)].key;
                SetChecked(key.c_str(), !IsChecked(key.c_str()));
                int notified = 0;
                NotifyParent(this, KTN_CHANGED, &notified);
                PostAppMessage(WM_PAINT, 0, 0);
            }
        }
        Redraw();
        *handled = 1;
    } else if (IsPenUp(message) || message == KTM_SETFOCUS || message == KTM_KILLFOCUS) {
        *handled = 1;
    }
    return 0;
}
