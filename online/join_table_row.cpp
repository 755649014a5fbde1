/*
 * Shows one lobby table as a row: a background picture, two seat buttons, a watch button and a
 * caption. The constructor builds these children from skin items, and SetTable then fills them
 * from a table's data and can be called again whenever the row is to show another table. Clicks on
 * the three buttons meet in one static handler, which passes them on to the row's own notify
 * handler with a code for the button.
 */
#include "online/join_table_row.h"

#include "framework/controls/button.h"
#include "framework/controls/label.h"
#include "framework/controls/picture.h"
#include "framework/skins/skin_data.h"
#include "game/text/code_page.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kSeatNameCharacters = 12;
constexpr int kWatchId = 124;
constexpr unsigned kWatchLayer = 5;

// Place, size and transparent colour of one skin item. The defaults describe an empty box at the
// origin, which is what a row without a skin is laid out with.
struct ItemBox {
    POINT position {0, 0};
    int width = 0;
    int height = 0;
    COLORREF key = 0xFFFFFFFF;
};

ItemBox BoxOf(CKtSkinData* skin, const std::string& item)
{
    ItemBox box;
    if (skin == nullptr) return box;
    skin->GetPosition(item, &box.position);
    skin->GetPixels(item, &box.width, &box.height);
    skin->GetColorKey(item, &box.key);
    return box;
}

}  // namespace

// Skin positions share one origin with the row's background, so each button subtracts the
// background's position to become relative to the row: with the background at x 40 and a button at
// x 55, the button lands at 15.
CJoinTableRow::CJoinTableRow(int id, const RECT& rect, CKtObject* parent, CKtSkinData* skin)
    : CKtContainer(id, rect, nullptr, parent), m_Table("0,0", "", ""), m_pSkin(skin)
{
    const ItemBox blank = BoxOf(skin, "wndJoinTable2Blank");
    auto* background = new CKtPicture(120, 0, 0, blank.width, blank.height,
                                       skin != nullptr ? skin->GetBitmap("wndJoinTable2Blank") : nullptr, this);
    background->SetColorKey(blank.key);
    AddChild(1, background);
    // Layers run from the background on 1 through the seats on 2 and 3 and the caption on 4 to the
    // watch button on 5. The same counter also picks the seat's control id and member.
    int layer = 2;
    for (const char* item : {"wndJoinButtonLeft", "wndJoinButtonRight"}) {
        const ItemBox box = BoxOf(skin, item);
        auto* button = new CKtButton(layer == 2 ? 122 : 123, box.position.x - blank.position.x,
                                     box.position.y - blank.position.y, box.width, box.height, this);
        button->SetColorKey(box.key);
        button->SetTextFormat(4);
        button->SetTextMarginsH(15, 0);
        button->SetTextMarginsV(1, 0);
        button->SetFont(u"Arial", 11, 0, 400, FALSE, FALSE, FALSE, 0, 0, 1, 0, 0, 0, 0);
        button->SetTextColor(0x001C78);
        button->SetNotify(this, &OnSeatButton);
        AddChild(static_cast<unsigned>(layer), button);
        (layer == 2 ? m_pSeat1 : m_pSeat2) = button;
        ++layer;
    }
    // Watching is offered for a table whose game is on; the button lies over the caption's end.
    const ItemBox watch = BoxOf(skin, "wndJoinWatch");
    m_pWatch = new CKtButton(kWatchId, watch.position.x - blank.position.x, watch.position.y - blank.position.y,
                             watch.width, watch.height, this);
    if (skin != nullptr) {
        m_pWatch->SetImage(skin->GetBitmap("wndJoinWatch"));
        m_pWatch->SetActiveImage(skin->GetBitmap("wndJoinWatchActive"));
    }
    m_pWatch->SetColorKey(watch.key);
    m_pWatch->SetNotify(this, &OnSeatButton);
    m_pWatch->SetVisible(false);
    AddChild(kWatchLayer, m_pWatch);
    // The right and bottom edges reduce to width - 1 and height - 1, so a background 300 wide
    // gives a caption from 21 to 299.
    const RECT captionRect {21, 18, 21 + blank.width - 21 - 1, 18 + blank.height - 18 - 1};
    m_pCaption = new CKtLabel(126, &captionRect, this);
    m_pCaption->SetFont(u"Arial", 11, 5, 400, FALSE, FALSE, FALSE, 0, 0, 1, 0, 0, 0, 0);
    m_pCaption->SetTextColor(0xFEFEFE);
    m_pCaption->SetTextFormat(0);
    m_pCaption->SetText(m_caption.c_str());
    AddChild(4, m_pCaption);
}

// Dresses one button for its seat. A taken seat shows the player's name and is disabled; a free
// one is blank and enabled again, since the row may have shown another table before. The string
// belongs to the caller, so the pointer given to SetText outlives this call.
void CJoinTableRow::ShowSeat(CKtButton* button, const char* item, const PlayerEntry& entry, bool rightSeat, std::u16string* text)
{
    const std::string name = item;
    if (m_pSkin != nullptr) {
        button->SetImage(m_pSkin->GetBitmap(name));
        button->SetActiveImage(m_pSkin->GetBitmap(name + "Active"));
        button->SetDisabledImage(m_pSkin->GetBitmap(name + "Disabled"));
        const ItemBox blank = BoxOf(m_pSkin, "wndJoinTable2Blank");
        const ItemBox box = BoxOf(m_pSkin, name);
        button->SetBounds(box.position.x - blank.position.x, box.position.y - blank.position.y, box.width, box.height);
    }
    if (entry.m_bEmpty == 0) {
        std::u16string shown = entry.m_sName;
        if (static_cast<int>(shown.size()) > kSeatNameCharacters) shown.resize(kSeatNameCharacters);
        // The search uses the full name, so a marker beyond the twelfth character still counts.
        // The left seat keeps its name as it is.
        if (rightSeat && entry.m_sName.find(u"BOT_") != std::u16string::npos) shown = u"Bot_";
        *text = shown;
        button->SetDisabled(true);
    } else {
        text->clear();
        button->SetDisabled(false);
    }
    button->SetText(text->c_str());
    button->SetVisible(true);
}

// Returns 0 and leaves the row untouched for a null table, otherwise copies the table and returns
// 1.
int CJoinTableRow::SetTable(const TableInfo* table)
{
    if (table == nullptr) return 0;
    m_Table = *table;
    if (m_Table.m_nSeatCount == 2 && m_Table.m_Seats.size() >= 2) {
        ShowSeat(m_pSeat1, "wndJoinButtonLeft", m_Table.m_Seats[0], false, &m_seat1Text);
        ShowSeat(m_pSeat2, "wndJoinButtonRight", m_Table.m_Seats[1], true, &m_seat2Text);
    }
    // Decided anew on each call, so the watch button disappears again once a seat is free.
    const bool gameOn = m_Table.m_Seats.size() >= 2 && m_Table.m_Seats[0].m_bEmpty == 0 && m_Table.m_Seats[1].m_bEmpty == 0;
    m_pWatch->SetVisible(gameOn);
    if (m_Table.m_Settings.size() >= 2) {
        // The fixed text takes 36 characters and three 32-bit numbers at most 11 each, 69 in all,
        // so the buffer has room.
        char text[96];
        std::snprintf(text, sizeof text, "      Table:%d Game Type %d Timer delay %d", m_Table.m_nNumber,
                      LeadingNumber(m_Table.m_Settings[0]), LeadingNumber(m_Table.m_Settings[1]));
        m_caption = CodePageToWide(text);
        m_pCaption->SetText(m_caption.c_str());
        m_pCaption->SetVisible(true);
    }
    return 1;
}

LRESULT CJoinTableRow::OnSeatButton(void* target, CKtApp* app, CKtControl* control, int code)
{
    auto* row = static_cast<CJoinTableRow*>(target);
    const int id = control->GetId();
    const int rowCode = id == kWatchId ? ROW_WATCH : id == 122 ? ROW_SEAT1 : ROW_SEAT2;
    // The row is passed as the control in place of the button, so the receiver learns which table
    // was meant from the row and which button from the code. Without a handler the click is
    // dropped.
    if (KtNotifyHandler handler = row->GetNotifyHandler()) handler(row->GetNotifyTarget(), app, row, rowCode);
    return 1;
}
