// The table screen's view of the game link: what an online table sends and how it holds back
// received packages while a shot runs.
#pragma once

#include "game/net/game_link.h"
#include "game/table/table_link.h"

class CTableLinkAdapter : public ITableLink {
public:
    // Reads the current link through `link` on every call, so a table screen that outlives its
    // link (closed after an error) sends nothing instead of reaching a deleted one. The own seat is
    // read when the table asks for the other seat's avatar.
    CTableLinkAdapter(CGameLink* const* link, const int* ownSeat) : m_link(link), m_ownSeat(ownSeat) {}

    void SendGamePacket(std::int32_t seat, const GamePacket& packet) override;
    void SendGameNumber(std::int32_t seat, std::int32_t number) override;
    void SendGameResult(std::int32_t won) override;
    void LeaveTable() override;
    void RequestSeat(std::int32_t seat) override;
    void RequestBot(std::int32_t level) override;
    // The other seat's avatar; a watcher asks both seats.
    void RequestAvatar() override;
    void SendMyAvatar(std::int32_t seat) override;
    void SetOnline(bool online) override;
    void RequestTableState(std::int32_t seat) override;
    bool HoldsPackages() const override;
    void HoldPackages() override;
    void ReleasePackages() override;

private:
    CGameLink* Link() const { return m_link != nullptr ? *m_link : nullptr; }

    CGameLink* const* m_link;
    const int* m_ownSeat;
};
