// One row of the lobby: a background, one button per seat (an empty seat invites the player to sit
// down, a taken one shows the player's name), a Watch button while both seats are taken (a game is
// on) and a caption with the table number, game and timer. A tap on an empty seat notifies the
// row's own target (the lobby) with ROW_SEAT1 or ROW_SEAT2, a tap on Watch with ROW_WATCH.
#pragma once

#include "framework/widgets/container.h"
#include "online/table_info.h"

class CKtButton;
class CKtLabel;
class CKtSkinData;

inline constexpr int ROW_SEAT1 = 1001;
inline constexpr int ROW_SEAT2 = 1002;
inline constexpr int ROW_WATCH = 1005;

class CJoinTableRow : public CKtContainer {
public:
    CJoinTableRow(int id, const RECT& rect, CKtObject* parent, CKtSkinData* skin);

    int SetTable(const TableInfo* table);
    TableInfo* GetTable() { return &m_Table; }
    CKtButton* SeatButton(int seat) const { return seat == 1 ? m_pSeat1 : m_pSeat2; }
    CKtButton* WatchButton() const { return m_pWatch; }
    CKtLabel* Caption() const { return m_pCaption; }
    const std::u16string& CaptionText() const { return m_caption; }
    const std::u16string& SeatText(int seat) const { return seat == 1 ? m_seat1Text : m_seat2Text; }

private:
    static LRESULT OnSeatButton(void* target, CKtApp* app, CKtControl* control, int code);
    void ShowSeat(CKtButton* button, const char* item, const PlayerEntry& entry, bool rightSeat, std::u16string* text);

    TableInfo m_Table;
    CKtSkinData* m_pSkin = nullptr;
    CKtButton* m_pSeat1 = nullptr;
    CKtButton* m_pSeat2 = nullptr;
    CKtButton* m_pWatch = nullptr;
    CKtLabel* m_pCaption = nullptr;
    std::u16string m_caption = u"Table: ";
    std::u16string m_seat1Text;
    std::u16string m_seat2Text;
};
