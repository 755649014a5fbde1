// The online lobby: the server's tables four rows at a time, the number of players online, a filter
// panel, a create-table panel, Refresh, Play Now and Back. Every request waits in a "Please
// wait. . ." box that the lobby's network listener ends when the answer comes. Joining from a row
// or with Play Now starts the online table; a link that went offline logs in again first.
#pragma once

#include "game/app/app_screen.h"
#include "online/table_info.h"

#include <string>
#include <vector>

class CGameApp;
class CGameLink;
class CJoinTableRow;
class CKtButton;
class CKtCheckBox;
class CKtLabel;
class CMessageBox;
struct OnlineTableStart;

class CJoinScreen : public CAppScreen {
public:
    enum : int {
        ID_PLAY_NOW = 3,
        ID_ONLINE = 4,
        ID_SCROLL_UP = 5,
        ID_SCROLL_DOWN = 6,
        ID_FILTER = 7,
        ID_CREATE = 8,
        ID_REFRESH = 9,
        ID_BACK = 10,
        ID_FILTER_30 = 14,
        ID_FILTER_60 = 15,
        ID_FILTER_8 = 16,
        ID_FILTER_9 = 17,
        ID_FILTER_OFF = 20,
        ID_CREATE_30 = 22,
        ID_CREATE_60 = 23,
        ID_CREATE_8 = 24,
        ID_CREATE_9 = 25,
        ID_CREATE_OFF = 28,
        ID_SCROLL_TRACK = 30,
        ID_FILTER_DONE = 71,
        ID_CREATE_DONE = 81,
        ID_FIRST_ROW = 120,
    };
    static constexpr int kRows = 4;

    CJoinScreen();
    ~CJoinScreen() override;

    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    LRESULT OnActivate(CKtApp* app) override { return 1; }
    LRESULT OnNetPackage(CKtNetLink* link, NetMessage* message) override;
    LRESULT OnNetError(CKtNetLink* link, NetError* error) override;

    // The list query of the filter flags: "game,timers".
    std::string FilterQuery() const;
    void RequestTableList();
    int Refresh();
    int CreateTable();
    int JoinFromRow(CJoinTableRow* row, int code);
    int PlayNow();
    bool Reconnect();
    void UpdateTableRows();
    void UpdateOnlineCount();
    void AddTable(const TableInfo& table) { m_Tables.push_back(table); }

    CJoinTableRow* Row(int index) const { return m_rows[static_cast<std::size_t>(index)]; }
    const std::vector<TableInfo>& Tables() const { return m_Tables; }
    CMessageBox* WaitingBox() const { return m_pBox; }
    const std::u16string& OnlineText() const { return m_onlineText; }

    std::int32_t m_nTableNumber = 0;
    std::int32_t m_nScrollIndex = 0;
    std::int32_t m_nOnlineCount = 0;
    std::int32_t m_nCreateTimer = 30;
    std::int32_t m_nCreateGame = 8;
    std::uint8_t m_bFilter8Ball = 0;
    std::uint8_t m_bFilter9Ball = 0;
    std::uint8_t m_bFilterTimerOff = 0;
    std::uint8_t m_bFilter30Sec = 0;
    std::uint8_t m_bFilter60Sec = 0;
    std::uint8_t m_bJoinReply = 0;
    std::uint8_t m_bCreateReply = 0;
    std::string m_sJoinOpponent;
    std::string m_sJoinIds;
    std::string m_sJoinSeat;
    std::string m_sJoinExtra;
    std::string m_sJoinSettings;

private:
    static LRESULT OnPlayNow(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnRefresh(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnBack(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnScrollUp(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnScrollDown(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnFilterToggle(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnCreateTableToggle(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnFilterPanel(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnCreateTablePanel(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnTableRowNotify(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnNothing(void*, CKtApp*, CKtControl*, int) { return 1; }

    CGameLink* Link() const;
    int Wait();
    void CloseBox();
    void Tell(UINT stringId);
    // Retry/Cancel over a lost request: Retry logs in again and lists the tables anew (true when
    // logged in), Cancel answers false.
    bool AskRetry();
    bool ReconnectAndRelist();
    // Sends the list query and waits for the list; an empty one is told.
    void ListTables(const std::string& query);
    void SendListQuery(const std::string& query);
    void ShowLayers(UINT first, UINT last, bool visible);
    void ClosePanels();
    void SwitchPanel(CKtCheckBox* own, UINT ownFirst, UINT ownLast, CKtCheckBox* other, UINT otherFirst,
                     UINT otherLast);
    void PlayClick();
    void Redraw();
    std::u16string String(UINT id) const;
    bool StartTable(const OnlineTableStart& start);
    // The seat ids of the join reply into the start: the first one, then every watcher once.
    void ReadSeatIds(OnlineTableStart& start) const;
    // A watcher's start: who sits where, from the row the player tapped (none for Play Now) and
    // the join reply, and whom the table's state is asked from.
    void WatchSeats(OnlineTableStart& start, const TableInfo* row) const;
    void Leave();

    std::vector<TableInfo> m_Tables;
    CMessageBox* m_pBox = nullptr;
    CJoinTableRow* m_rows[kRows] = {};
    CKtLabel* m_pOnline = nullptr;
    CKtButton* m_pScrollUp = nullptr;
    CKtButton* m_pScrollDown = nullptr;
    CKtCheckBox* m_pFilterToggle = nullptr;
    CKtCheckBox* m_pCreateToggle = nullptr;
    std::u16string m_onlineText;
};
