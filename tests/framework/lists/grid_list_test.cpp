/*
 * Exercises a list control that lays keyed items out in rows and columns, along with a picture
 * grid and a chat line list. The first tests build a list with no parent screen and call it
 * directly. Later ones put the list on a fixture's screen, send it taps or keys, then read back
 * its state, the notifications it posted or the pixels it left. A recording subclass replaces cell
 * painting, so a draw can be checked as a series of keys and rectangles.
 */
#include "framework/lists/grid_list.h"

#include "framework/app/framework_messages.h"
#include "framework/lists/chat_list.h"
#include "framework/lists/image_grid.h"
#include "framework/skins/skin_data.h"
#include "framework/text/text_element.h"
#include "tests/framework/support/control_screen_fixture.h"
#include "tests/framework/support/rich_text_shape.h"
#include "tests/framework/support/skin_container_writer.h"
#include "tests/framework/support/test_surfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CDrawnCell {
    std::u16string key;
    RECT cell;
    bool selected;
    bool focused;
};

// A grid list whose cells record how they were asked to draw.
class CRecordingGrid : public CKtGridList {
public:
    using CKtGridList::CKtGridList;
    std::vector<CDrawnCell> m_drawn;

protected:
    void DrawItem(CKtCanvas*, const RECT* cell, const WCHAR* key, KtGridData, bool selected, bool focused) override
    {
        // Records arrive in paint order and pile up across draws, which is why a test clears
        // m_drawn before the draw it checks. Key and rectangle are copied, and nothing reaches the
        // canvas.
        m_drawn.push_back({key, *cell, selected, focused});
    }
};

// Appends a single character, so it runs past the digits: 9 gives "k9", 10 gives "k:" and 11 gives
// "k;", the key of the last of twelve items.
std::u16string Key(int n) { return u"k" + std::u16string(1, static_cast<char16_t>(u'0' + n)); }

// With the default frame (1) and margins (3): a width of 8 + columns * cell, a height of 8 + rows * cell.
CRecordingGrid* MakeGrid(int columns, int rows, int items, int mode = CKtGridList::SELECT_SINGLE)
{
    auto* grid = new CRecordingGrid(7, 0, 0, 8 + columns * 20, 8 + rows * 10, mode, 20, 10, nullptr);
    for (int i = 0; i < items; ++i)
        grid->AddItem(Key(i).c_str(), static_cast<KtGridData>(100 + i));
    return grid;
}

TEST(GridList, KeepsKeysUniqueAndFindsThemInOrder)
{
    std::unique_ptr<CRecordingGrid> grid(MakeGrid(3, 2, 3));
    // k1 already exists, so the call answers 0 and leaves both the count and the data alone: 100 +
    // 1 = 101, not 999.
    EXPECT_EQ(grid->AddItem(u"k1", 999), 0);
    EXPECT_EQ(grid->GetItemCount(), 3);
    KtGridData data = 0;
    EXPECT_TRUE(grid->FindData(u"k1", &data));
    EXPECT_EQ(data, 101u);
    EXPECT_FALSE(grid->GetAt(3, &data));
    EXPECT_FALSE(grid->GetAt(-1, &data));
    EXPECT_EQ(std::u16string(grid->GetNextKey(grid->GetFirstKey())), u"k1");
    // The last key and an unknown key both answer null, so a walk by GetFirstKey and GetNextKey
    // ends on null.
    EXPECT_EQ(grid->GetNextKey(u"k2"), nullptr);
    EXPECT_EQ(grid->GetNextKey(u"missing"), nullptr);

    grid->RemoveAt(5);  // Outside: nothing.
    grid->Remove(u"k0");
    EXPECT_EQ(grid->FindIndex(u"k1"), 0);
    EXPECT_EQ(grid->AddItemAutoKey(5), 1);
    EXPECT_EQ(grid->GetItemCount(), 3);
    // A selection and a check are set first, so that the null selection and zero count afterwards
    // show RemoveAll clearing them.
    grid->Select(u"k1");
    grid->SetChecked(u"k2", true);
    grid->RemoveAll();
    EXPECT_EQ(grid->GetFirstKey(), nullptr);
    EXPECT_EQ(grid->GetSelection(), nullptr);
    EXPECT_EQ(grid->GetCheckedCount(), 0);
}

TEST(GridList, ScrollsByRowsWithinTheItems)
{
    // startTop works as a switch: a positive value makes the loop scroll down one row first,
    // whatever its size. answer is the scroll call's return value, top the index of the first
    // visible item afterwards.
    struct Case {
        const char* name;
        int columns, rows, items, startTop;
        bool down;
        int answer, top;
    };
    // The view holds 3 x 2 = 6 cells and a row is 3 items. With 7 items the top stops at 7 - 6 =
    // 1; with 12 it may reach 6, so one row gives 3. Scrolling down answers 1 even when the top
    // stays at 0, while scrolling up from the top answers 0.
    const Case kCases[] = {
        {"down stops at count - cells", 3, 2, 7, 0, true, 1, 1},
        {"down a row", 3, 2, 12, 0, true, 1, 3},
        {"down with fewer items than cells", 3, 2, 4, 0, true, 1, 0},
        {"up from the top", 3, 2, 7, 0, false, 0, 0},
        {"up not below 0", 3, 2, 12, 1, false, 1, 0},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CRecordingGrid> grid(MakeGrid(row.columns, row.rows, row.items));
        EXPECT_EQ(grid->GetColumnCount(), row.columns);
        EXPECT_EQ(grid->GetRowCount(), row.rows);
        if (row.startTop > 0) grid->ScrollDown(1);
        EXPECT_EQ(row.down ? grid->ScrollDown(1) : grid->ScrollUp(1), row.answer);
        EXPECT_EQ(grid->GetTopIndex(), row.top);
    }
}

TEST(GridList, SelectingScrollsTheItemsRowIntoView)
{
    // One column of four rows. Index 9 as the last visible row puts the top at 9 - 4 + 1 = 6. With
    // the top at 2 the view covers indexes 2 to 5, so index 4 needs no scroll.
    std::unique_ptr<CRecordingGrid> grid(MakeGrid(1, 4, 12));
    grid->Select(Key(9).c_str());  // The 10th item becomes the last visible row.
    EXPECT_EQ(grid->GetTopIndex(), 6);
    grid->Select(Key(2).c_str());  // Above: it becomes the first visible row.
    EXPECT_EQ(grid->GetTopIndex(), 2);
    grid->Select(Key(4).c_str());  // Visible: no scrolling.
    EXPECT_EQ(grid->GetTopIndex(), 2);

    struct Case {
        int n;
        const char16_t* selection;  // None: no selection.
    };
    // SelectNth counts from 1, so 3 picks k2. 0 and -5 fall back to the first item and 13 to the
    // last, but -1 clears the selection. It stands last so that there is a selection to clear.
    const Case kCases[] = {{3, u"k2"}, {0, u"k0"}, {-5, u"k0"}, {12, u"k;"}, {13, u"k;"}, {-1, nullptr}};
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.n);
        grid->SelectNth(row.n);
        if (row.selection == nullptr)
            EXPECT_EQ(grid->GetSelection(), nullptr);
        else
            EXPECT_EQ(std::u16string(grid->GetSelection()), row.selection);
    }
    // The key may be the list's own selection (long enough to live outside the string).
    grid->AddItem(u"a rather long item key", 0);
    grid->Select(u"a rather long item key");
    grid->Select(grid->GetSelection());
    EXPECT_EQ(std::u16string(grid->GetSelection()), u"a rather long item key");
    EXPECT_EQ(grid->GetTopIndex(), 9);
    grid->Remove(grid->GetFirstKey());
    EXPECT_EQ(std::u16string(grid->GetFirstKey()), u"k1");

    std::unique_ptr<CRecordingGrid> empty(MakeGrid(1, 4, 0));
    empty->SelectNth(1);
    EXPECT_EQ(empty->GetSelection(), nullptr);
}

TEST(GridList, AListTooSmallForOneCellShowsNoneAndSelectsSafely)
{
    // Frame and margins take 8 of the 10 pixels, leaving 2 for cells of 20, so columns and rows
    // are both 0. Selecting must still work with no visible row to scroll to.
    CRecordingGrid grid(7, 0, 0, 10, 10, CKtGridList::SELECT_SINGLE, 20, 20, nullptr);
    grid.AddItem(u"a", 1);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetRowCount(), 0);
    grid.Select(u"a");
    EXPECT_EQ(std::u16string(grid.GetSelection()), u"a");
    // A zero cell size must not end in a division by zero when the list scrolls.
    grid.SetCellSize(0, 0);
    grid.ScrollDown(1);
    EXPECT_EQ(grid.GetTopIndex(), 0);
}

class GridListScreenTest : public ControlScreenTest {};

TEST_F(GridListScreenTest, DrawsCellsFromTheTopIndexAcrossThenDown)
{
    auto* grid = Add(10, MakeGrid(3, 2, 9));
    // The edges are inclusive, hence the - 1. The size stays 68 x 28, so the moved list keeps its
    // 3 x 2 cells.
    const RECT moved{40, 50, 40 + 8 + 60 - 1, 50 + 8 + 20 - 1};
    grid->SetRect(&moved);
    // Nine items less six cells allow a top of 3, so this shows k3 to k8. k4 is then already
    // visible, and selecting it does not scroll back.
    grid->ScrollDown(1);
    grid->Select(u"k4");
    // The focus index counts items, not visible cells: 5 means k5, drawn third.
    grid->SetFocusIndex(5);
    grid->m_drawn.clear();
    grid->Draw(Canvas());
    ASSERT_EQ(grid->m_drawn.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const CDrawnCell& cell = grid->m_drawn[i];
        EXPECT_EQ(cell.key, Key(static_cast<int>(i) + 3));
        // The 4 is the frame of 1 plus the margin of 3. For i = 4 the cell is column 1, row 1,
        // with its corner at (64, 64).
        const int left = 40 + 4 + static_cast<int>(i % 3) * 20;
        const int top = 50 + 4 + static_cast<int>(i / 3) * 10;
        EXPECT_EQ(cell.cell.left, left);
        EXPECT_EQ(cell.cell.top, top);
        EXPECT_EQ(cell.cell.right, left + 19);
        EXPECT_EQ(cell.cell.bottom, top + 9);
        EXPECT_EQ(cell.selected, cell.key == u"k4");
        EXPECT_EQ(cell.focused, cell.key == u"k5");
    }
}

TEST_F(GridListScreenTest, APenDownChoosesTheCellUnderIt)
{
    struct Case {
        const char* name;
        int mode;
        POINT tap;  // The grid lies at (40, 50) with cells from (44, 54).
        const char16_t* selected;
        int notifications;
    };
    // Tap (85, 65) is column (85 - 44) / 20 = 2 and row (65 - 54) / 10 = 1, so index 1 * 3 + 2 =
    // 5. The margin taps lie one pixel outside the first cell.
    const Case kCases[] = {
        {"first cell", CKtGridList::SELECT_SINGLE, {44, 54}, u"k0", 1},
        {"second row, third column", CKtGridList::SELECT_SINGLE, {85, 65}, u"k5", 1},
        {"left margin", CKtGridList::SELECT_SINGLE, {43, 60}, nullptr, 0},
        {"top margin", CKtGridList::SELECT_SINGLE, {50, 53}, nullptr, 0},
        {"a cell without an item", CKtGridList::SELECT_SINGLE, {85, 65}, nullptr, 0},
        {"no selection mode", CKtGridList::SELECT_NONE, {44, 54}, nullptr, 0},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        // The case is recognised by its name, so both strings must change together. Five items
        // leave index 5 empty.
        const int items = std::string(row.name) == "a cell without an item" ? 5 : 6;
        auto* grid = new CRecordingGrid(7, 40, 50, 68, 28, row.mode, 20, 10, m_screen);
        for (int i = 0; i < items; ++i)
            grid->AddItem(Key(i).c_str(), 0);
        Add(10, grid);
        TakeNotifications();
        Harness().Tap(row.tap.x, row.tap.y);
        if (row.selected == nullptr)
            EXPECT_EQ(grid->GetSelection(), nullptr);
        else
            EXPECT_EQ(std::u16string(grid->GetSelection()), row.selected);
        EXPECT_EQ(TakeNotifications().size(), static_cast<std::size_t>(row.notifications));
        // The screen must let go of the list before it is deleted; the next case then adds its own
        // under the same number, 10.
        m_screen->RemoveChild(grid);
        delete grid;
    }
}

TEST_F(GridListScreenTest, MultipleSelectionTogglesByPenAndEnter)
{
    auto* grid = new CRecordingGrid(7, 40, 50, 68, 28, CKtGridList::SELECT_MULTIPLE, 20, 10, m_screen);
    for (int i = 0; i < 4; ++i)
        grid->AddItem(Key(i).c_str(), 0);
    Add(10, grid);
    Harness().Tap(66, 56);
    Harness().Tap(86, 56);
    EXPECT_TRUE(grid->IsChecked(u"k1"));
    EXPECT_TRUE(grid->IsChecked(u"k2"));
    Harness().Tap(66, 56);
    EXPECT_FALSE(grid->IsChecked(u"k1"));
    grid->SetFocusIndex(3);
    int handled = 0;
    SendToWidget(grid, WM_KEYUP, VK_RETURN, 0, &handled);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(grid->IsChecked(u"k3"));
    EXPECT_EQ(grid->GetCheckedCount(), 2);
    // Three taps and one Enter make four changes, each reported with the control's id, 7. Moving
    // the focus reports nothing.
    EXPECT_EQ(TakeNotifications(), (std::vector<std::pair<int, int>>(4, {7, KTN_CHANGED})));
}

TEST_F(GridListScreenTest, ScrollButtonsMoveOneRow)
{
    CSkinContainerWriter writer;
    const int up = writer.AddSolidImage(10, 10, 0xF800);
    const int down = writer.AddSolidImage(10, 10, 0x07E0);
    writer.AddItem("up", up);
    writer.AddItem("down", down);
    CKtSkinData skin;
    ASSERT_TRUE(skin.LoadFromMemory(writer.Build()));

    auto* grid = new CRecordingGrid(7, 40, 50, 100, 28, CKtGridList::SELECT_SINGLE, 20, 10, m_screen);
    // The frame takes 2 and the side margins 3 + 23, leaving 72 pixels for three cells of 20.
    grid->SetMargins(3, 3, 3, 23);  // Room for the buttons on the right: 3 columns, 2 rows.
    for (int i = 0; i < 12; ++i)
        grid->AddItem(Key(i).c_str(), 0);
    Add(10, grid);
    // Button offsets count from the list's corner: (85, 2) lands at (125, 52) and (85, 15) at
    // (125, 65), each 10 x 10. The taps at (130, 56) and (130, 70) fall inside them.
    EXPECT_EQ(grid->AddScrollButton(false, 85, 2, &skin, "up", "down", nullptr), CKtGridList::ID_SCROLL_UP);
    EXPECT_EQ(grid->AddScrollButton(true, 85, 15, &skin, "down", "up", nullptr), CKtGridList::ID_SCROLL_DOWN);
    Harness().Tap(130, 70);
    EXPECT_EQ(grid->GetTopIndex(), 3);
    // The top goes from 3 to 6, the limit of 12 - 6, and the up button brings it back to 3.
    Harness().Tap(130, 70);
    Harness().Tap(130, 56);
    EXPECT_EQ(grid->GetTopIndex(), 3);
    EXPECT_EQ(grid->GetSelection(), nullptr);  // The buttons' taps choose no item.

    ClearCanvas();
    grid->SetFillColor(0xFFFFFF, 0x000000);
    grid->Draw(Canvas());
    EXPECT_EQ(PixelAt(130, 56), 0x0000F8u);  // The buttons stay on top of the list's box.
    // The recording DrawItem paints nothing, so the fill shows through where a cell lies.
    EXPECT_EQ(PixelAt(60, 70), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(40, 50), 0x000000u);
}

TEST_F(GridListScreenTest, ImageGridDrawsPicturesWithSelectionAndFocusMarks)
{
    auto red = MakeSurface(10, 10, 3, 0x0000FF);
    auto* grid = Add(10, new CKtImageGrid(8, 0, 0, 48, 28, CKtGridList::SELECT_SINGLE, 10, 10, m_screen));
    EXPECT_EQ(grid->GetColumnCount(), 2);
    EXPECT_EQ(grid->AddItem(u"a", u"A", red.get(), 11, 0xFFFFFFFF), 1);
    EXPECT_EQ(grid->AddItem(u"a", u"other", red.get(), 12, 0xFFFFFFFF), 0);  // Refused and freed.
    EXPECT_EQ(grid->AddItem(u"b", u"B", red.get(), 13, 0xFFFFFFFF), 1);
    EXPECT_EQ(grid->GetItemData(u"a"), 11u);
    EXPECT_EQ(std::u16string(grid->GetItemCaption(u"a")), u"A");
    // Selection and focus sit on different pictures, so each mark can be checked alone.
    grid->Select(u"b");
    grid->SetFocusIndex(0);
    grid->Draw(Canvas());
    // Cells of 20 x 20 from (4, 4); the pictures sit centred in them both ways, the padding half
    // on either side: (9, 9) and (29, 9).
    EXPECT_EQ(PixelAt(9, 9), 0x0000FFu);
    EXPECT_EQ(PixelAt(18, 18), 0x0000FFu);
    EXPECT_NE(PixelAt(9, 7), 0x0000FFu);
    EXPECT_EQ(PixelAt(8, 8), 0x800000u);  // The focus frame around the first picture.
    // This point is inside the second picture. Plain red has no blue, so blue in bits 16 to 23
    // must come from the tint.
    const COLORREF tinted = PixelAt(33, 13);
    EXPECT_NE(tinted, 0x0000FFu);  // The selected picture is tinted with the selection colour.
    EXPECT_GT((tinted >> 16) & 0xFF, 0u);
    grid->Remove(u"a");
    EXPECT_EQ(grid->GetItemData(u"a"), 0u);
    EXPECT_EQ(grid->GetItemData(u"b"), 13u);
}

class ChatListTest : public ControlScreenTest {
protected:
    ChatListTest()
    {
        CSkinContainerWriter writer;
        writer.AddItem("smile", writer.AddSolidImage(8, 8, 0xF800), 0x00FC00, 100);
        writer.AddItem("wink", writer.AddSolidImage(8, 8, 0x001F));
        writer.AddItem("grin", writer.AddSolidImage(8, 8, 0x07E0));
        // The ASSERT macros return from the function, which a constructor does not allow, so
        // EXPECT is used.
        EXPECT_TRUE(m_smileys.LoadFromMemory(writer.Build()));
        m_list = Add(10, new CKtChatList(9, 10, 10, 200, 100, CKtGridList::SELECT_SINGLE, 14, &m_smileys, m_screen));
        m_list->AddSmiley(u":)", "smile");
        m_list->AddSmiley(u";)", "wink");
        m_list->AddSmiley(u":))", "grin");
        m_list->AddSmiley(u":-(", "missing");
    }

    // The line's elements: characters as themselves, pictures as '#'.
    std::u16string Shape(const WCHAR* key) const { return RichTextShape(*m_list->GetLine(key)); }
    // Copies the key of the newest line. Call it after AddLine: an empty list would be asked for
    // index -1.
    std::u16string LastKey() const
    {
        return m_list->GetKeyAt(m_list->GetItemCount() - 1);
    }

    CKtSkinData m_smileys;
    CKtChatList* m_list = nullptr;
};

TEST_F(ChatListTest, ParsesSmileyCodesIntoPicturesAndReadsThemBack)
{
    struct Case {
        const char16_t* text;
        const char16_t* shape;
    };
    // A code becomes one picture element, so "hi :) there" has 11 characters but 10 elements. In
    // "a :)) b" the shorter code wins and leaves a ")" behind.
    const Case kCases[] = {
        {u"hi :) there", u"hi # there"},
        {u":);):)", u"###"},
        {u"plain", u"plain"},
        {u"a :)) b", u"a #) b"},  // Both codes start together: ":)" sorts first.
        {u"sad :-( no picture", u"sad :-( no picture"},
        {u"", u""},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(std::string(row.text, row.text + std::u16string(row.text).size()));
        m_list->AddLine(row.text, 0x000000, 42);
        const std::u16string key = LastKey();
        EXPECT_EQ(Shape(key.c_str()), row.shape);
        WCHAR buffer[64];
        // The length is that of the original text, so pictures have to turn back into their codes.
        EXPECT_EQ(m_list->GetLineText(key.c_str(), buffer, 64), static_cast<int>(std::u16string(row.text).size()));
        EXPECT_EQ(std::u16string(buffer), row.text);
        EXPECT_EQ(m_list->GetLineData(key.c_str()), 42u);
    }
    EXPECT_FALSE(m_list->AddSmiley(u":)", "wink"));
    EXPECT_FALSE(m_list->AddSmiley(u"", "wink"));
}

TEST_F(ChatListTest, LineTextKeepsToTheBuffer)
{
    m_list->AddLine(u"0123456789", 0, 0);
    const std::u16string key = LastKey();
    WCHAR buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    // Size 5 holds four characters and the terminator in buffer[4], so buffer[5] must keep its x.
    EXPECT_EQ(m_list->GetLineText(key.c_str(), buffer, 5), 4);
    EXPECT_EQ(std::u16string(buffer), u"0123");
    EXPECT_EQ(buffer[5], u'x');
    EXPECT_EQ(m_list->GetLineText(key.c_str(), buffer, 0), 0);
    EXPECT_EQ(buffer[5], u'x');
    EXPECT_EQ(m_list->GetLineText(u"missing", buffer, 8), 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(ChatListTest, OneColumnOfLinesWithMarginsThatResizeTheCell)
{
    EXPECT_EQ(m_list->GetColumnCount(), 1);
    EXPECT_EQ(m_list->GetCellWidth(), 192);
    EXPECT_EQ(m_list->GetCellHeight(), 17);
    EXPECT_EQ(m_list->GetRowCount(), (100 - 2 - 6) / 17);
    // The last two arguments are the side margins: 5 + 7 = 12.
    m_list->SetMargins(2, 2, 5, 7);
    EXPECT_EQ(m_list->GetCellWidth(), 200 - 2 - 12);

    m_list->AddLine(u"x:)", 0x0000FF, 0);
    // The line was added before the font changed, so its new height shows that existing lines are
    // updated too.
    m_list->SetFont(u"Arial", 20, 0, 700, 0, 0);
    const CKtRichText* line = m_list->GetLine(LastKey().c_str());
    int height = 0;
    line->Measure(0, 1, nullptr, &height);
    EXPECT_GT(height, 17);  // The glyph took the new, taller font.

    m_list->Draw(Canvas());
    bool sawSmile = false;
    // Searches an area because the picture's exact place depends on the font's measurements.
    for (int y = 10; y < 40 && !sawSmile; ++y)
        for (int x = 10; x < 60 && !sawSmile; ++x)
            sawSmile = PixelAt(x, y) == 0x0000F8u;
    EXPECT_TRUE(sawSmile);
    m_list->RemoveAll();
    EXPECT_EQ(m_list->GetItemCount(), 0);
}

}  // namespace
