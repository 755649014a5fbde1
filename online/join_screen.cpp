/*
 * Runs the online lobby: it lists the server's tables in a scrolling window of rows, filters them,
 * and creates, joins or watches a table. A request goes out over the network link, then a modal
 * wait box runs until the listener methods OnNetPackage or OnNetError store the reply in members
 * and end the box with a result code, on which the requesting method branches. The pointer m_pBox
 * ties both sides together: while it is set the listener methods treat a request as waiting, so it
 * has to be closed and nulled before another box is shown. Replies reach the lobby only while it
 * is the link's listener, which it becomes whenever it is shown and stops being once a table
 * screen has started.
 */
#include "online/join_screen.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/controls/button.h"
#include "framework/controls/check_box.h"
#include "framework/controls/label.h"
#include "framework/controls/picture.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/chat/chat_history.h"
#include "game/menu/main_menu_screen.h"
#include "game/menu/skin_widgets.h"
#include "game/net/game_link.h"
#include "game/sound/sound_player.h"
#include "game/text/code_page.h"
#include "online/join_table_row.h"
#include "online/login_screen.h"
#include "online/online_entries.h"
#include "online/online_table_seam.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/resources.h"
#include "transport/model/net_error.h"
#include "transport/protocol/message_types.h"

#include <algorithm>
#include <cstdio>

namespace {

// Resource string ids, loaded with LoadStringW from the application's instance.
constexpr UINT kStringConnecting = 5;
constexpr UINT kStringPleaseWait = 6;
constexpr UINT kStringConnected = 7;
constexpr UINT kStringNoConnection = 8;
constexpr UINT kStringWrongLogin = 17;
constexpr UINT kStringNoTable = 21;
constexpr UINT kStringCreateRefused = 23;
constexpr UINT kStringSeatTaken = 24;
constexpr UINT kStringCreated = 28;
constexpr int kChatLines = 100;

// The target is the pointer registered with each control, and the cast from void* is unchecked, so
// these handlers may only be registered with a CJoinScreen as target.
CJoinScreen* Lobby(void* target) { return static_cast<CJoinScreen*>(target); }

// The rest keeps its later commas: "9,60" gives "60" and "a,b,c" gives "b,c". Text without a comma
// gives an empty string, not the whole text.
std::string AfterFirstComma(const std::string& text)
{
    const std::size_t comma = text.find(',');
    return comma == std::string::npos ? std::string() : text.substr(comma + 1);
}

// The history belongs to the application object and is replaced for each table entered, so a
// pointer taken from m_pChatHistory earlier dangles after this call.
void NewChatHistory(CGameApp* game)
{
    delete game->m_pChatHistory;
    game->m_pChatHistory = new CChatHistory(kChatLines);
}

}  // namespace

// The number after the parent is a control's layer, the next one its id, and the two need not
// match. Layers 13 to 20 hold the filter panel and 21 to 28 the create panel; both are shown and
// hidden by these ranges, so a control added to a panel needs a layer inside its range.
CJoinScreen::CJoinScreen() : CAppScreen(4, 0, 0, 320, 240, nullptr)
{
    CGameApp* game = GetGameApp();
    CKtSkinData* skin = game != nullptr ? game->m_pSkinMain : nullptr;
    AddSkinPicture(this, 1, 1, skin, "wndLogin", true);
    AddSkinPicture(this, 32, 32, skin, "wndJoinTitle");
    AddSkinPicture(this, 31, 31, skin, "wndTitleBox");
    AddSkinButton(this, 3, ID_PLAY_NOW, skin, "wndJoinPlayNow", this, &OnPlayNow);

    // These defaults stay in force without a skin, so the label is still built at zero size and
    // UpdateOnlineCount has a control to write to.
    POINT onlineAt {0, 0};
    int onlineWidth = 0;
    int onlineHeight = 0;
    COLORREF onlineKey = 0xFFFFFFFF;
    if (skin != nullptr) {
        skin->GetPosition("wndJoinOnlineBox", &onlineAt);
        skin->GetPixels("wndJoinOnlineBox", &onlineWidth, &onlineHeight);
        skin->GetColorKey("wndJoinOnlineBox", &onlineKey);
    }
    m_pOnline = new CKtLabel(ID_ONLINE, onlineAt.x, onlineAt.y, onlineWidth, onlineHeight, this);
    if (skin != nullptr) m_pOnline->SetImage(skin->GetBitmap("wndJoinOnlineBox"));
    m_pOnline->SetColorKey(onlineKey);
    m_pOnline->SetFont(u"Arial", 13, 5, 400, FALSE, FALSE, FALSE, 0, 0, 1, 0, 0, 0, 0);
    m_pOnline->SetTextColor(0xFEFEFE);
    m_pOnline->SetTextFormat(5);
    m_pOnline->SetTextRect(onlineAt.x - 6, onlineAt.y + 1, onlineWidth, onlineHeight - 2);
    AddChild(4, m_pOnline);

    POINT rowAt {0, 0};
    int rowWidth = 0;
    int rowHeight = 0;
    if (skin != nullptr) {
        skin->GetPosition("wndJoinTable2Blank", &rowAt);
        skin->GetPixels("wndJoinTable2Blank", &rowWidth, &rowHeight);
    }
    // Rows stand 32 pixels apart and their right and bottom edges are inclusive, hence the -1.
    // With the first row at y 50 and a height of 30, the third row runs from 50 + 64 = 114 to 143.
    // They stay hidden until UpdateTableRows gives them a table.
    for (int i = 0; i < kRows; ++i) {
        const RECT rect {rowAt.x, rowAt.y + 32 * i, rowAt.x + rowWidth - 1, rowAt.y + 32 * i + rowHeight - 1};
        auto* row = new CJoinTableRow(ID_FIRST_ROW + i, rect, this, skin);
        row->SetNotify(this, &OnTableRowNotify);
        row->SetVisible(false);
        AddChild(2, row);
        m_rows[i] = row;
    }
    m_pScrollUp = AddSkinButton(this, 5, ID_SCROLL_UP, skin, "wndJoinScrollUp", this, &OnScrollUp);
    m_pScrollDown = AddSkinButton(this, 6, ID_SCROLL_DOWN, skin, "wndJoinScrollDown", this, &OnScrollDown);
    if (skin != nullptr) {
        m_pScrollUp->SetDisabledImage(skin->GetBitmap("wndJoinScrollUpDisabled"));
        m_pScrollDown->SetDisabledImage(skin->GetBitmap("wndJoinScrollDownDisabled"));
    }
    // The arrows and the track appear only when there are more tables than rows; UpdateTableRows
    // decides that.
    m_pScrollUp->SetVisible(false);
    m_pScrollDown->SetVisible(false);
    AddSkinPicture(this, 30, ID_SCROLL_TRACK, skin, "wndScrol")->SetVisible(false);

    m_pFilterToggle = AddSkinCheckBox(this, 7, ID_FILTER, skin, "wndJoinFilter", this, &OnFilterToggle);
    AddSkinButton(this, 13, ID_FILTER_DONE, skin, "wndJoinFilterDone", this, &OnFilterPanel);
    AddSkinCheckBox(this, 14, ID_FILTER_30, skin, "wndFilter30Sec", this, &OnFilterPanel);
    AddSkinCheckBox(this, 15, ID_FILTER_60, skin, "wndFilter60Sec", this, &OnFilterPanel);
    AddSkinCheckBox(this, 16, ID_FILTER_8, skin, "wndFilterEightBall", this, &OnFilterPanel);
    AddSkinCheckBox(this, 17, ID_FILTER_9, skin, "wndFilterNineBall", this, &OnFilterPanel);
    AddSkinCheckBox(this, 18, ID_FILTER_OFF, skin, "wndFilterOffButton", this, &OnFilterPanel);
    AddSkinPicture(this, 19, 19, skin, "wndFilterGameButton");
    AddSkinPicture(this, 20, 18, skin, "wndFilterTimerButton");

    m_pCreateToggle = AddSkinCheckBox(this, 8, ID_CREATE, skin, "wndJoinCreateTable", this, &OnCreateTableToggle);
    AddSkinButton(this, 21, ID_CREATE_DONE, skin, "wndJoinCreateTableDone", this, &OnCreateTablePanel);
    // CreateTable sends m_nCreateTimer and m_nCreateGame and does not look at the boxes, so the
    // boxes checked here must agree with the starting values of those two fields.
    AddSkinCheckBox(this, 22, ID_CREATE_30, skin, "wndCreate30Sec", this, &OnCreateTablePanel)->SetChecked(true);
    AddSkinCheckBox(this, 23, ID_CREATE_60, skin, "wndCreate60Sec", this, &OnCreateTablePanel);
    AddSkinCheckBox(this, 24, ID_CREATE_8, skin, "wndCreateEightBall", this, &OnCreateTablePanel)->SetChecked(true);
    AddSkinCheckBox(this, 25, ID_CREATE_9, skin, "wndCreateNineBall", this, &OnCreateTablePanel);
    AddSkinCheckBox(this, 26, ID_CREATE_OFF, skin, "wndCreateOffButton", this, &OnCreateTablePanel);
    AddSkinPicture(this, 27, 27, skin, "wndCreateGameButton");
    AddSkinPicture(this, 28, 26, skin, "wndCreateTimerButton");
    // Both panels are built visible and hidden here in one sweep, since their ranges adjoin.
    ShowLayers(13, 28, false);

    AddSkinButton(this, 3, ID_REFRESH, skin, "wndJoinRefresh", this, &OnRefresh);
    AddSkinButton(this, 2, ID_BACK, skin, "wndLoginBack", this, &OnBack);
    UpdateOnlineCount();
}

CJoinScreen::~CJoinScreen()
{
    delete m_pBox;
    // A table screen may have become the listener by now, so the link is detached only if it still
    // points at this screen; otherwise the running table would stop getting messages.
    if (CGameLink* link = Link(); link != nullptr && link->GetListener() == this) link->SetListener(nullptr);
}

// The buffer starts zeroed, so an id without a string gives an empty text. LoadStringW cuts
// anything over 511 characters to fit.
std::u16string CJoinScreen::String(UINT id) const
{
    WCHAR text[512] = {};
    LoadStringW(GetAppInstance(), id, text, 512);
    return text;
}

// The link is looked up on each call and not cached, because the application can close or replace
// it while a modal box runs. Callers must handle null.
CGameLink* CJoinScreen::Link() const
{
    CGameApp* game = GetGameApp();
    return game != nullptr ? game->m_pNetLink : nullptr;
}

void CJoinScreen::PlayClick()
{
    CGameApp* game = GetGameApp();
    if (game != nullptr && game->m_bSound) game->Click(SOUND_BUTTON);
}

void CJoinScreen::Redraw()
{
    SendAppMessage(WM_PAINT, 0, 0);
}

// Both ends are included, and a number without a layer is skipped.
void CJoinScreen::ShowLayers(UINT first, UINT last, bool visible)
{
    for (UINT number = first; number <= last; ++number)
        if (CKtLayer* layer = FindLayer(number)) layer->SetVisible(visible);
}

// Call this after sending the request. It returns the code that ended the box: IDCANCEL, IDOK or
// one of the RESULT_ values passed by the listener methods. The box still exists afterwards, so
// the caller has to call CloseBox before it tells or asks the player anything; until then a late
// message would be taken as the answer to a waiting request.
int CJoinScreen::Wait()
{
    CloseBox();
    m_pBox = new CMessageBox(11, MSGBOX_CANCEL_LONG, this);
    m_pBox->SetText(String(kStringPleaseWait).c_str());
    m_pBox->StartProgressGreen();
    return m_pBox->Run();
}

// Nulling the pointer is what tells the listener methods that nobody is waiting. It also lets this
// be called twice in a row, as several callers do.
void CJoinScreen::CloseBox()
{
    delete m_pBox;
    m_pBox = nullptr;
}

void CJoinScreen::Tell(UINT stringId)
{
    ShowMessageBoxString(this, MSGBOX_OK_LONG, stringId);
}

// True means that the player chose to retry, the login succeeded and the list was requested again.
// The failed request itself is not repeated.
bool CJoinScreen::AskRetry()
{
    return ShowMessageBoxString(this, MSGBOX_RETRYCANCEL, kStringNoConnection) == IDRETRY && ReconnectAndRelist();
}

// Success here is that of the login alone: the outcome of the listing that follows, even a
// cancelled one, does not change the answer.
bool CJoinScreen::ReconnectAndRelist()
{
    if (!Reconnect()) return false;
    // The tables and the online count shown are from before the connection was lost; the server
    // may have moved on meanwhile.
    ListTables(FilterQuery());
    return true;
}

void CJoinScreen::UpdateOnlineCount()
{
    char text[64];
    std::snprintf(text, sizeof text, "Currently Online %d", m_nOnlineCount);
    // The wide text is kept in a member, so the pointer handed to the label stays valid until the
    // next update.
    m_onlineText = CodePageToWide(text);
    m_pOnline->SetText(m_onlineText.c_str());
}

// Row i shows table m_nScrollIndex + i, and rows past the end of the list are hidden. With kRows +
// 2 tables and an index of 1 both arrows are enabled; at index 2 the last table is in view and the
// down arrow is disabled. Call it after changing m_Tables or m_nScrollIndex, since the rows are
// handed pointers to the list's elements.
void CJoinScreen::UpdateTableRows()
{
    const int count = static_cast<int>(m_Tables.size());
    const bool scrolling = count > kRows;
    m_pScrollUp->SetVisible(scrolling);
    m_pScrollDown->SetVisible(scrolling);
    if (CKtControl* track = FindChild(ID_SCROLL_TRACK)) track->SetVisible(scrolling);
    if (scrolling) {
        m_pScrollUp->SetDisabled(m_nScrollIndex == 0);
        m_pScrollDown->SetDisabled(m_nScrollIndex + kRows >= count);
    }
    for (int i = 0; i < kRows; ++i) {
        const int index = m_nScrollIndex + i;
        if (index < count) {
            m_rows[i]->SetTable(&m_Tables[static_cast<std::size_t>(index)]);
            m_rows[i]->SetVisible(true);
        } else {
            m_rows[i]->SetVisible(false);
        }
    }
    Redraw();
}

// Builds "game,timers", where an empty part means no restriction. Choosing both games is the same
// as choosing neither, and all three timers the same as none. With only 8 ball, 30 seconds and
// timer off set, the result is "8,30|0"; with nothing set it is ",".
std::string CJoinScreen::FilterQuery() const
{
    std::string game;
    if (m_bFilter8Ball && !m_bFilter9Ball) game = "8";
    if (m_bFilter9Ball && !m_bFilter8Ball) game = "9";
    std::string timers;
    const int set = (m_bFilter30Sec ? 1 : 0) + (m_bFilter60Sec ? 1 : 0) + (m_bFilterTimerOff ? 1 : 0);
    if (set != 0 && set != 3) {
        // The separator goes in front of every value but the first, so the list has no leading or
        // trailing bar.
        auto add = [&timers](const char* value) {
            if (!timers.empty()) timers += '|';
            timers += value;
        };
        if (m_bFilter30Sec) add("30");
        if (m_bFilter60Sec) add("60");
        if (m_bFilterTimerOff) add("0");
    }
    return game + "," + timers;
}

// Returns as soon as the query is sent; the answer comes later as MSG_TABLE_LIST. Without a link
// nothing is sent, and nothing reports that to the caller.
void CJoinScreen::SendListQuery(const std::string& query)
{
    CGameLink* link = Link();
    if (link == nullptr) return;
    NetChunkList chunks;
    AddTextChunk(chunks, query.c_str());
    link->SendTableList(chunks);
}

// Fetches the unfiltered list: "," is what FilterQuery gives when nothing is chosen, so the
// player's filter is ignored here. If the link is offline and the login fails, the present list is
// left as it was.
void CJoinScreen::RequestTableList()
{
    CGameLink* link = Link();
    if (link == nullptr) return;
    if (!link->IsOnline() && !Reconnect()) return;
    m_Tables.clear();
    ListTables(",");
}

void CJoinScreen::ListTables(const std::string& query)
{
    SendListQuery(query);
    const int result = Wait();
    // OnNetPackage fills the rows itself for a list with tables, but for an empty one with a box
    // open it only ends the box, so the rows are cleared here. The box goes before the notice, and
    // the CloseBox below then finds nothing to do.
    if (result == RESULT_EMPTY_TABLE_LIST) {
        UpdateTableRows();
        CloseBox();
        Tell(kStringNoTable);
    }
    CloseBox();
}

// The toggles are unchecked along with the layers, because SwitchPanel derives a panel's
// visibility from its toggle.
void CJoinScreen::ClosePanels()
{
    ShowLayers(21, 28, false);
    ShowLayers(13, 20, false);
    m_pFilterToggle->SetChecked(false);
    m_pCreateToggle->SetChecked(false);
}

// Keeps the player's filter, unlike RequestTableList. The answer is 0 only when the connection
// failed and was not restored; cancelling and an empty list both count as handled and give 1.
int CJoinScreen::Refresh()
{
    PlayClick();
    ClosePanels();
    SendListQuery(FilterQuery());
    const int result = Wait();
    switch (result) {
    case IDCANCEL:
        CloseBox();
        return 1;
    case RESULT_EMPTY_TABLE_LIST:
        UpdateTableRows();
        CloseBox();
        Tell(kStringNoTable);
        return 1;
    case RESULT_REQUEST_FAILED:
        CloseBox();
        // After a retry the list is requested again with the same filter by ReconnectAndRelist, so
        // this method does not have to send its query twice.
        if (ShowMessageBoxString(this, MSGBOX_RETRYCANCEL, kStringNoConnection) == IDRETRY) {
            UpdateTableRows();
            return ReconnectAndRelist() ? 1 : 0;
        }
        UpdateTableRows();
        return 0;
    default:
        CloseBox();
        return 1;
    }
}

// The creator takes seat 1. The settings come from the create panel's fields, and the table opens
// only if m_bCreateReply is set once the box is gone.
int CJoinScreen::CreateTable()
{
    ShowLayers(21, 28, false);
    PlayClick();
    m_pCreateToggle->SetChecked(false);
    CGameLink* link = Link();
    if (link == nullptr) return 0;
    // Cleared before sending, so that an earlier table's reply cannot pass for this one's.
    m_bCreateReply = 0;
    char settings[32];
    // Game first, then seconds per turn, with 0 for no timer: 8 ball with 60 seconds gives "8,60".
    std::snprintf(settings, sizeof settings, "%d,%d", m_nCreateGame, m_nCreateTimer);
    NetChunkList chunks;
    AddTextChunk(chunks, settings);
    link->SendCreateTable(chunks);
    const int result = Wait();
    if (result == IDCANCEL) {
        CloseBox();
        // The request has already gone out, so cancelling the wait also leaves the table it may
        // have made. The link is fetched again because the box ran in between.
        if (CGameLink* current = Link()) current->LeaveTable();
        return 1;
    }
    if (result == RESULT_REQUEST_FAILED) {
        CloseBox();
        if (ShowMessageBoxString(this, MSGBOX_RETRYCANCEL, kStringNoConnection) != IDRETRY || !Reconnect()) {
            UpdateTableRows();
            return 0;
        }
        m_bCreateReply = 1;
        Redraw();
    }
    CloseBox();
    if (!m_bCreateReply) return 1;

    OnlineTableStart start;
    start.ownSeat = 1;
    start.game = m_nCreateGame;
    start.timer = m_nCreateTimer;
    start.tableNumber = m_nTableNumber;
    start.created = true;
    start.announce = false;
    if (CGameApp* game = GetGameApp()) {
        NewChatHistory(game);
        game->m_nOwnSeat = 1;
    }
    // The lobby is hidden before the table screen is built and comes back only if that fails.
    // Being shown again makes it the listener and reloads the list.
    Hide();
    if (!StartTable(start)) Show();
    return 1;
}

// The table screen is made through a replaceable function, so the lobby does not depend on its
// class. On success the board becomes the link's listener and the lobby gets no more messages
// until it is shown again. False means that no table is running and the caller's screen should
// stay.
bool CJoinScreen::StartTable(const OnlineTableStart& start)
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return false;
    if (OnlineTableSeams().startTable == nullptr) {
        ShowMessageBox(this, MSGBOX_OK_LONG, u"The online table is not available in this build.");
        if (CGameLink* link = Link()) link->LeaveTable();
        return false;
    }
    game->m_pBoard = OnlineTableSeams().startTable(game, CurrentTableLink(game), start);
    if (game->m_pBoard == nullptr) return false;
    // The cast gives null for a board that is no INetListener, and the link then has no listener
    // at all.
    if (CGameLink* link = Link()) link->SetListener(dynamic_cast<INetListener*>(game->m_pBoard));
    return true;
}

// The row's notify code says which place was pressed. Seat, game and timer are taken from that
// choice and the row's data; the reply adds who else is present.
int CJoinScreen::JoinFromRow(CJoinTableRow* row, int code)
{
    CGameLink* link = Link();
    CGameApp* game = GetGameApp();
    if (link == nullptr || game == nullptr || row == nullptr) return 0;
    if (!link->IsOnline() && !Reconnect()) return 0;
    // Reconnect runs modal boxes, during which the link can change, so the pointer from before is
    // not reused.
    link = Link();
    if (link == nullptr) return 0;
    // Whatever is not a press on a seat joins as a watcher, which is seat -1 both on the wire and
    // in m_nOwnSeat.
    const char* seatText = code == ROW_SEAT1 ? "1" : code == ROW_SEAT2 ? "2" : "-1";
    game->m_nOwnSeat = code == ROW_SEAT1 ? 1 : code == ROW_SEAT2 ? 2 : -1;
    // Copied by value, because a table list arriving during the wait empties m_Tables, and the
    // seats and settings are still needed after it.
    const TableInfo table = *row->GetTable();
    m_bJoinReply = 0;
    NetChunkList chunks;
    AddTextChunk(chunks, seatText);
    link->SendJoinTable(table.m_sText.c_str(), chunks);
    // The table's number follows the first comma of its text: "3,12" gives 12.
    m_nTableNumber = LeadingNumber(AfterFirstComma(table.m_sText));
    const int result = Wait();
    switch (result) {
    case RESULT_SEAT_TAKEN:
        CloseBox();
        Tell(kStringSeatTaken);
        // A taken seat shows that the list on screen is out of date, so it is fetched again.
        RequestTableList();
        UpdateOnlineCount();
        return 1;
    case IDCANCEL:
        CloseBox();
        return 1;
    case RESULT_REQUEST_FAILED:
        CloseBox();
        return AskRetry() ? 1 : 0;
    case RESULT_NO_TABLE:
        CloseBox();
        Tell(kStringNoTable);
        return 1;
    default:
        NewChatHistory(game);
        CloseBox();
        // IDOK does not prove a join, since a table list or a login reply ends the same box with
        // IDOK. Only m_bJoinReply, set by the join reply and cleared by an error, does.
        if (!m_bJoinReply) return 1;
        break;
    }
    // Both the game and the timer are read below, so a row with fewer than two settings opens
    // nothing.
    if (table.m_Settings.size() < 2) return 1;
    const int gameType = LeadingNumber(table.m_Settings[0]);
    if (gameType != 8 && gameType != 9) return 1;  // No parameters for an unknown game: nothing is built.

    OnlineTableStart start;
    start.ownSeat = game->m_nOwnSeat;
    start.game = gameType;
    start.timer = LeadingNumber(table.m_Settings[1]);
    start.tableNumber = m_nTableNumber;
    ReadSeatIds(start);
    if (start.ownSeat == 1 || start.ownSeat == 2) {
        // The seats are indexed from 0, so the player on seat 1 faces index 1 and the player on
        // seat 2 faces index 0.
        const PlayerEntry& other = table.m_Seats[start.ownSeat == 1 ? 1 : 0];
        start.opponentName = other.m_sName;
        // The row dates from before this join, when the own seat was still free, so a seat taken
        // in it is the opponent's.
        start.opponentSeated = !table.m_Seats[0].m_bEmpty || !table.m_Seats[1].m_bEmpty;
    } else {
        WatchSeats(start, &table);
    }
    StartTable(start);
    return 1;
}

// The server picks the table, so there is no row to read: seat, game, timer and opponent all come
// from the strings that the join reply left in the m_sJoin members.
int CJoinScreen::PlayNow()
{
    PlayClick();
    CGameLink* link = Link();
    CGameApp* game = GetGameApp();
    if (link == nullptr || game == nullptr) return 0;
    m_bJoinReply = 0;
    link->SendPlayNow();
    const int result = Wait();
    switch (result) {
    case RESULT_SEAT_TAKEN:
        CloseBox();
        Tell(kStringSeatTaken);
        return 1;
    case IDCANCEL:
        CloseBox();
        return 1;
    case RESULT_REQUEST_FAILED:
        CloseBox();
        return AskRetry() ? 1 : 0;
    case RESULT_NO_TABLE:
        CloseBox();
        Tell(kStringNoTable);
        return 1;
    default:
        CloseBox();
        // As in JoinFromRow, another kind of reply may have ended the box with IDOK, so the join
        // flag decides.
        if (!m_bJoinReply) return 1;
        break;
    }
    game->m_nOwnSeat = LeadingNumber(m_sJoinSeat);
    // The settings are game and timer in one string: "9,60" is game 9 with 60 seconds. An unknown
    // game stops here, before the chat history is replaced.
    const int gameType = LeadingNumber(m_sJoinSettings);
    if (gameType != 8 && gameType != 9) return 1;
    OnlineTableStart start;
    start.ownSeat = game->m_nOwnSeat;
    start.game = gameType;
    start.timer = LeadingNumber(AfterFirstComma(m_sJoinSettings));
    start.tableNumber = m_nTableNumber;
    NewChatHistory(game);
    ReadSeatIds(start);
    // The opponent string is the seat number, a comma and the name, so "2,abc" yields "abc".
    const std::u16string name = PlayerName(AfterFirstComma(m_sJoinOpponent));
    if (start.ownSeat != -1) {
        start.opponentName = name;
        start.opponentSeated = true;
    } else {
        // No seat was free: the server lets the player watch a game. No row names its players;
        // the join events that follow do.
        WatchSeats(start, nullptr);
    }
    // Turn times are not sent to an opponent whose name contains one of these two spellings; the
    // comparison is case-sensitive, so "bot_" does not count.
    start.sendTurnTime = name.find(u"Bot_") == std::u16string::npos && name.find(u"BOT_") == std::u16string::npos;
    if (StartTable(start)) {
        // This runs inside a handler of one of the lobby's own buttons, so the screen cannot be
        // deleted on the spot. The application's pointer is cleared first, so nothing reaches the
        // lobby through it while the deletion is pending.
        game->m_pJoinScreen = nullptr;
        DeleteScreenLater(this);
    }
    return 1;
}

// Call it after ReadSeatIds, which may already have chosen whom to ask for the table's state; the
// checks for stateFrom being 0 keep that choice. The row may be null, and then the reply's strings
// are the only source.
void CJoinScreen::WatchSeats(OnlineTableStart& start, const TableInfo* row) const
{
    // Nothing is announced; both seats are asked for their pictures. A seat is taken when the row
    // shows a player there, the reply names it as the opponent, or its number is among the
    // reply's ids; the join events that follow name the players the row did not.
    start.announce = false;
    start.askSeatAvatars = true;
    for (std::size_t index = 0; index < 2 && row != nullptr && index < row->m_Seats.size(); ++index) {
        start.seatsTaken[index] = !row->m_Seats[index].m_bEmpty;
        start.seatNames[index] = row->m_Seats[index].m_sName;
    }
    std::vector<std::string> ids;
    SplitString(m_sJoinIds, ",", ids);
    // Only ids 1 and 2 stand for seats. With "-3,2" the -3 is passed over and the second seat,
    // index 1, is marked as taken.
    for (const std::string& token : ids) {
        const int id = token.empty() ? 0 : LeadingNumber(token);
        if (id == 1 || id == 2) start.seatsTaken[static_cast<std::size_t>(id - 1)] = true;
    }
    // With "1,abc" the first seat is marked as taken and named abc, and stateFrom becomes 1 unless
    // it was set before.
    const int opponentSeat = LeadingNumber(m_sJoinOpponent);
    if (opponentSeat == 1 || opponentSeat == 2) {
        const auto index = static_cast<std::size_t>(opponentSeat - 1);
        start.seatsTaken[index] = true;
        start.seatNames[index] = PlayerName(AfterFirstComma(m_sJoinOpponent));
        // The watcher is told one player: that player is asked for the table's state.
        if (start.stateFrom == 0) start.stateFrom = opponentSeat;
    }
    // A reply that names nobody at all: the row's player is asked.
    if (start.stateFrom == 0 && row != nullptr && (start.seatsTaken[0] || start.seatsTaken[1]))
        start.stateFrom = start.seatsTaken[0] ? 1 : 2;
}

void CJoinScreen::ReadSeatIds(OnlineTableStart& start) const
{
    // The first id is whoever else is at the table; every further watcher counts once. With
    // nobody in the other seat, the first one is asked for the table's state.
    std::vector<std::string> ids;
    // The first non-empty id is stored whatever its sign; later ones only if they are negative and
    // not yet in the list. "2,-4,1,-4,-5" gives 2, -4 and -5, and if the reply named no opponent,
    // stateFrom becomes 2.
    SplitString(m_sJoinIds, ",", ids);
    bool first = true;
    for (const std::string& token : ids) {
        if (token.empty()) continue;
        const int id = LeadingNumber(token);
        if (first) {
            start.watcherIds.push_back(id);
            if (m_sJoinOpponent.empty()) start.stateFrom = id;
            first = false;
        } else if (id < 0 && std::find(start.watcherIds.begin(), start.watcherIds.end(), id) == start.watcherIds.end()) {
            start.watcherIds.push_back(id);
        }
    }
}

// Logs in again with the stored identity and waits for the outcome. True means logged in; false
// means that the player gave up or the login was rejected. Each retry is a fresh call of this
// method that reads the settings again. It does not reload the tables, which is left to the
// caller.
bool CJoinScreen::Reconnect()
{
    CGameApp* game = GetGameApp();
    CGameLink* link = Link();
    if (game == nullptr || link == nullptr) return false;
    std::string name;
    std::string password;
    if (!game->m_Settings.IsGuest()) {
        name = WideToCodePage(game->m_Settings.GetDisplayName());
        password = WideToCodePage(game->m_Settings.GetPassword());
    } else {
        // A guest offers back the identity the server gave it.
        password = WideToCodePage(game->m_Settings.GetGuestName());
    }
    WCHAR serial[128] = {};
    GetDeviceSerialNumber(serial);
    std::string serialText = WideToCodePage(serial);
    // At most 79 bytes of the serial number are sent; a longer one loses its end.
    if (serialText.size() > 79) serialText.resize(79);
    // A false answer means that the attempt failed at once, so there is no reply to wait for. The
    // box is a local one: the listener methods end only m_pBox, so a late message cannot answer
    // this question for the player.
    if (!link->Login(name.c_str(), password.c_str(), serialText.c_str(), kLoginNumber, kLoginText, kLoginPlatform)) {
        CMessageBox box(11, MSGBOX_RETRYCANCEL, this);
        box.SetText(String(kStringNoConnection).c_str());
        box.StartProgressRed();
        box.StopAnimation();
        if (box.Run() == IDRETRY) return Reconnect();
        return false;
    }
    // A box left over from an earlier wait is deleted before the pointer is overwritten.
    CloseBox();
    m_pBox = new CMessageBox(11, MSGBOX_CANCEL_LONG, this);
    m_pBox->SetText(String(kStringConnecting).c_str());
    m_pBox->StartProgressRed();
    const int result = m_pBox->Run();
    CloseBox();
    switch (result) {
    case IDCANCEL:
        return false;
    case RESULT_REQUEST_FAILED:
        // Whoever asked for this login decides what follows it (a join sends its request next).
        return ShowMessageBoxString(this, MSGBOX_RETRYCANCEL, kStringNoConnection) == IDRETRY && Reconnect();
    // A rejected login offers no retry, since the same stored name and password would be sent
    // again.
    case RESULT_LOBBY_LOGIN_FAILED:
        Tell(kStringWrongLogin);
        return false;
    default:
        return true;
    }
}

LRESULT CJoinScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    // Callers may pass no flag; the local one lets the code below and the base class use the
    // pointer without testing it.
    if (handled == nullptr) handled = &local;
    // The lobby takes over as listener before it asks for the tables, because the reply goes to
    // whoever is the listener when it arrives. This also covers coming back from a table.
    if (message == KTM_SHOWN) {
        m_bJoinReply = 0;
        if (CGameLink* link = Link()) link->SetListener(this);
        RequestTableList();
        UpdateTableRows();
    }
    if (*handled) return 0;
    return CAppScreen::OnMessage(app, message, wParam, lParam, handled);
}

LRESULT CJoinScreen::OnNetPackage(CKtNetLink* link, NetMessage* message)
{
    if (message == nullptr) return 0;
    switch (message->GetType()) {
    // Each table takes three chunks and the last chunk is the number of players online. Seven
    // chunks are two tables, from chunks 0 and 3, and the count in chunk 6; the test i + 3 < count
    // keeps the count from being read as a table. The scroll position returns to the top, as the
    // old index may lie beyond the new list.
    case MSG_TABLE_LIST: {
        m_Tables.clear();
        m_nScrollIndex = 0;
        const std::uint32_t count = message->ChunkCount();
        // The one chunk of an empty list is the online count: players are online before any table.
        if (count == 1) {
            m_nOnlineCount = LeadingNumber(message->ChunkText(0));
            UpdateOnlineCount();
        }
        // With a box open the method that asked for the list clears the rows and tells the player.
        // Without one the code below does the update.
        if (count == 1 && m_pBox != nullptr) {
            m_pBox->StopAnimation();
            m_pBox->EndModal(RESULT_EMPTY_TABLE_LIST);
            Sleep(500);
            return 1;
        }
        if (m_pBox != nullptr) m_pBox->EndModal(IDOK);
        if (count != 0) {
            for (std::uint32_t i = 0; i + 3 < count; i += 3)
                m_Tables.emplace_back(message->ChunkText(i), message->ChunkText(i + 1), message->ChunkText(i + 2));
            m_nOnlineCount = LeadingNumber(message->ChunkText(count - 1));
            UpdateOnlineCount();
            UpdateTableRows();
        }
        Redraw();
        return 1;
    }
    case MSG_CREATE_TABLE: {
        const int result = LeadingNumber(message->ChunkText(0));
        // The flag is set first and taken back below unless the table was created. After a refusal
        // the box is not ended here: it keeps showing the refusal until the player closes it, and
        // the cleared flag stops CreateTable from opening a table.
        m_bCreateReply = 1;
        m_nTableNumber = LeadingNumber(AfterFirstComma(message->ChunkText(1)));
        if (m_pBox != nullptr) {
            m_pBox->SetText(String(result != kCreateRefused ? kStringCreated : kStringCreateRefused).c_str());
            // Painted before the sleep, because this thread handles no messages while it sleeps
            // and the new text would not be seen.
            Redraw();
            Sleep(1500);
            if (result == kCreateCreated) m_pBox->EndModal(IDOK);
        }
        if (result != kCreateCreated) m_bCreateReply = 0;
        return 1;
    }
    case MSG_JOIN_TABLE: {
        // A join message of whatever kind proves that the connection works, so the link is marked
        // online.
        if (CGameLink* current = Link()) current->SetOnline(true);
        const std::uint32_t count = message->ChunkCount();
        switch (LeadingNumber(message->ChunkText(0))) {
        case kJoinSeatTaken:
            if (m_pBox != nullptr) {
                m_pBox->StopAnimation();
                m_pBox->EndModal(RESULT_SEAT_TAKEN);
            }
            break;
        case kJoinJoined:
            m_bJoinReply = 1;
            // A yes without details gives nothing to build a table from. The box ends as if
            // cancelled, so the waiting method returns without opening one.
            if (count == 1) {
                if (m_pBox != nullptr) m_pBox->EndModal(IDCANCEL);
                break;
            }
            m_sJoinOpponent = message->ChunkText(1);
            if (count >= 3) m_sJoinIds = message->ChunkText(2);
            // Only the six-chunk reply carries the seat and the settings. PlayNow depends on them,
            // while JoinFromRow has both from its row.
            if (count == 6) {
                m_sJoinSeat = message->ChunkText(3);
                m_sJoinExtra = message->ChunkText(4);
                m_sJoinSettings = message->ChunkText(5);
            }
            if (m_pBox != nullptr) m_pBox->EndModal(IDOK);
            break;
        case kJoinNoTable:
            if (m_pBox != nullptr) {
                m_pBox->StopAnimation();
                m_pBox->EndModal(RESULT_NO_TABLE);
            }
            break;
        default:
            // Someone joined: the table screen, when there is one, hears of it itself.
            if (CGameApp* game = GetGameApp(); game != nullptr)
                if (auto* board = dynamic_cast<INetListener*>(game->m_pBoard)) board->OnNetPackage(link, message);
            if (m_pBox != nullptr) Redraw();
            break;
        }
        return 1;
    }
    case MSG_LOGIN: {
        // Without a box no login is being waited for here, and the message is reported as not
        // handled.
        if (m_pBox == nullptr) return 0;
        if (CGameLink* current = Link()) current->SetOnline(true);
        m_pBox->SetText(String(kStringConnected).c_str());
        m_pBox->StartProgressGreen();
        Redraw();
        Sleep(1500);
        m_pBox->StopAnimation();
        m_pBox->EndModal(IDOK);
        return CAppScreen::OnNetPackage(link, message);
    }
    default:
        return CAppScreen::OnNetPackage(link, message);
    }
}

// Both reply flags are cleared first, so a method that was waiting cannot go on as if its request
// had succeeded. Marking the link offline makes the next RequestTableList or JoinFromRow log in
// before it sends.
LRESULT CJoinScreen::OnNetError(CKtNetLink*, NetError* error)
{
    if (error == nullptr) return 0;
    m_bCreateReply = 0;
    m_bJoinReply = 0;
    CGameLink* link = Link();
    switch (error->GetCode()) {
    case NetError::kWrongLogin:
        // A wrong login has its own result code, so that Reconnect can report it instead of
        // offering a retry.
        if (m_pBox != nullptr) {
            m_pBox->StopAnimation();
            m_pBox->EndModal(RESULT_LOBBY_LOGIN_FAILED);
        }
        if (link != nullptr) link->SetOnline(false);
        return 1;
    case NetError::kConnectionLost:
    case NetError::kReconnectLimit:
    case NetError::kConnectionError:
        if (link != nullptr) link->SetOnline(false);
        // When a box is open, the method that runs it asks the player about a retry once it sees
        // the failure. Only an error that arrives between requests is asked about here, so the
        // player is not asked twice.
        if (m_pBox != nullptr) {
            m_pBox->StopAnimation();
            m_pBox->EndModal(RESULT_REQUEST_FAILED);
            return 1;
        }
        return AskRetry() ? 1 : 0;
    case NetError::kRequestRefused:
        if (link != nullptr) link->SetOnline(false);
        if (m_pBox != nullptr) {
            m_pBox->StopAnimation();
            m_pBox->EndModal(RESULT_REQUEST_FAILED);
        }
        return 1;
    default:
        return 1;
    }
}

// --- Handlers --------------------------------------------------------------------------------

LRESULT CJoinScreen::OnPlayNow(void* target, CKtApp*, CKtControl*, int)
{
    return Lobby(target)->PlayNow();
}

LRESULT CJoinScreen::OnRefresh(void* target, CKtApp*, CKtControl*, int)
{
    return Lobby(target)->Refresh();
}

LRESULT CJoinScreen::OnTableRowNotify(void* target, CKtApp*, CKtControl* control, int code)
{
    return Lobby(target)->JoinFromRow(static_cast<CJoinTableRow*>(control), code);
}

// Closes the link, shows the main menu and drops the lobby. The deletion is deferred because the
// call comes from the lobby's own button.
LRESULT CJoinScreen::OnBack(void* target, CKtApp*, CKtControl*, int)
{
    CJoinScreen* lobby = Lobby(target);
    lobby->PlayClick();
    CGameApp* game = GetGameApp();
    if (game == nullptr) return 1;
    CloseNetLink(game);
    if (game->m_pMainMenu != nullptr) game->m_pMainMenu->Show();
    game->m_pJoinScreen = nullptr;
    DeleteScreenLater(lobby);
    return 1;
}

// Moves the window up by one table and stops at the top. UpdateTableRows then sets both arrows
// from the new index.
LRESULT CJoinScreen::OnScrollUp(void* target, CKtApp*, CKtControl*, int)
{
    CJoinScreen* lobby = Lobby(target);
    lobby->m_pScrollDown->SetDisabled(false);
    if (lobby->m_nScrollIndex > 0) --lobby->m_nScrollIndex;
    if (lobby->m_nScrollIndex < 1) lobby->m_pScrollUp->SetDisabled(true);
    lobby->PlayClick();
    lobby->UpdateTableRows();
    return 1;
}

LRESULT CJoinScreen::OnScrollDown(void* target, CKtApp*, CKtControl*, int)
{
    CJoinScreen* lobby = Lobby(target);
    lobby->m_pScrollUp->SetDisabled(false);
    const int count = static_cast<int>(lobby->m_Tables.size());
    // The index stops where the last table fills the bottom row, so no empty rows scroll into
    // view: with kRows + 1 tables it goes from 0 to 1 and no further.
    if (lobby->m_nScrollIndex + kRows < count) ++lobby->m_nScrollIndex;
    if (lobby->m_nScrollIndex + kRows >= count) lobby->m_pScrollDown->SetDisabled(true);
    lobby->PlayClick();
    lobby->UpdateTableRows();
    return 1;
}

// The filter and create-table panels share one place: opening one closes the other.
void CJoinScreen::SwitchPanel(CKtCheckBox* own, UINT ownFirst, UINT ownLast, CKtCheckBox* other, UINT otherFirst,
                              UINT otherLast)
{
    PlayClick();
    ShowLayers(otherFirst, otherLast, false);
    other->SetChecked(false);
    // The panel follows its own toggle's check, so a press that unchecks the toggle closes the
    // panel.
    ShowLayers(ownFirst, ownLast, own->IsChecked());
    Redraw();
}

LRESULT CJoinScreen::OnFilterToggle(void* target, CKtApp*, CKtControl*, int)
{
    CJoinScreen* lobby = Lobby(target);
    // The ranges must match the layers given to the panels in the constructor; the create toggle
    // passes the same ranges the other way round.
    lobby->SwitchPanel(lobby->m_pFilterToggle, 13, 20, lobby->m_pCreateToggle, 21, 28);
    return 1;
}

LRESULT CJoinScreen::OnCreateTableToggle(void* target, CKtApp*, CKtControl*, int)
{
    CJoinScreen* lobby = Lobby(target);
    lobby->SwitchPanel(lobby->m_pCreateToggle, 21, 28, lobby->m_pFilterToggle, 13, 20);
    return 1;
}

// A press on an option only flips its flag; nothing is sent until the done button. The flags
// outlive the panel, so Refresh uses them even if the panel was closed without that button.
LRESULT CJoinScreen::OnFilterPanel(void* target, CKtApp*, CKtControl* control, int)
{
    CJoinScreen* lobby = Lobby(target);
    switch (control->GetId()) {
    case ID_FILTER_30:
        lobby->m_bFilter30Sec ^= 1;
        break;
    case ID_FILTER_60:
        lobby->m_bFilter60Sec ^= 1;
        break;
    case ID_FILTER_8:
        lobby->m_bFilter8Ball ^= 1;
        break;
    case ID_FILTER_9:
        lobby->m_bFilter9Ball ^= 1;
        break;
    case ID_FILTER_OFF:
        lobby->m_bFilterTimerOff ^= 1;
        break;
    case ID_FILTER_DONE: {
        lobby->ShowLayers(13, 20, false);
        lobby->PlayClick();
        lobby->m_pFilterToggle->SetChecked(false);
        // The old tables are dropped before the request, so a wait that ends without a list does
        // not leave tables from the previous filter in m_Tables.
        lobby->m_Tables.clear();
        lobby->SendListQuery(lobby->FilterQuery());
        const int result = lobby->Wait();
        if (result == RESULT_EMPTY_TABLE_LIST) {
            lobby->UpdateTableRows();
            lobby->CloseBox();
            lobby->Tell(kStringNoTable);
        }
        lobby->CloseBox();
        return 1;
    }
    default:
        return 1;
    }
    lobby->PlayClick();
    return 1;
}

// Makes each group of boxes, timer and game, behave like radio buttons: one choice is checked and
// the others are not. The choice is kept in a field that CreateTable reads later.
LRESULT CJoinScreen::OnCreateTablePanel(void* target, CKtApp*, CKtControl* control, int)
{
    CJoinScreen* lobby = Lobby(target);
    auto check = [lobby](int id, bool checked) {
        if (auto* box = dynamic_cast<CKtCheckBox*>(lobby->FindChild(id))) box->SetChecked(checked);
    };
    // The caller has to list every other box of the group, because only those are unchecked. A
    // press on the current choice changes no field and plays no click.
    auto choose = [&](std::int32_t& field, std::int32_t value, int id, std::initializer_list<int> others) {
        if (field != value) {
            field = value;
            lobby->PlayClick();
            for (const int other : others)
                check(other, false);
        }
        // Done even when the choice is unchanged, because a press on a checked box may have
        // cleared it, and the group would then show no choice.
        check(id, true);
        lobby->Redraw();
    };
    switch (control->GetId()) {
    case ID_CREATE_30:
        choose(lobby->m_nCreateTimer, 30, ID_CREATE_30, {ID_CREATE_60, ID_CREATE_OFF});
        return 1;
    case ID_CREATE_60:
        choose(lobby->m_nCreateTimer, 60, ID_CREATE_60, {ID_CREATE_30, ID_CREATE_OFF});
        return 1;
    case ID_CREATE_OFF:
        choose(lobby->m_nCreateTimer, 0, ID_CREATE_OFF, {ID_CREATE_30, ID_CREATE_60});
        return 1;
    case ID_CREATE_8:
        choose(lobby->m_nCreateGame, 8, ID_CREATE_8, {ID_CREATE_9});
        return 1;
    case ID_CREATE_9:
        choose(lobby->m_nCreateGame, 9, ID_CREATE_9, {ID_CREATE_8});
        return 1;
    case ID_CREATE_DONE:
        return lobby->CreateTable();
    default:
        return 1;
    }
}
