/*
 * Forwards the table's calls to whichever game link is current. Each method fetches the link anew
 * through Link() and does nothing when it is null, so the table needs no check of its own.
 * RequestAvatar is the one method that chooses seats itself.
 */
#include "game/net/table_link_adapter.h"

void CTableLinkAdapter::SendGamePacket(std::int32_t seat, const GamePacket& packet)
{
    if (CGameLink* link = Link()) link->SendGamePacket(seat, packet);
}

void CTableLinkAdapter::SendGameNumber(std::int32_t seat, std::int32_t number)
{
    if (CGameLink* link = Link()) link->SendGameNumber(seat, number);
}

void CTableLinkAdapter::SendGameResult(std::int32_t won)
{
    if (CGameLink* link = Link()) link->SendGameResult(won);
}

void CTableLinkAdapter::LeaveTable()
{
    if (CGameLink* link = Link()) link->LeaveTable();
}

void CTableLinkAdapter::RequestSeat(std::int32_t seat)
{
    if (CGameLink* link = Link()) link->RequestSeat(seat);
}

void CTableLinkAdapter::RequestBot(std::int32_t level)
{
    if (CGameLink* link = Link()) link->RequestBot(level);
}

void CTableLinkAdapter::RequestAvatar()
{
    CGameLink* link = Link();
    if (link == nullptr) return;
    // The seat is read at call time, and a missing pointer counts as seat 0, which takes the path
    // that asks both seats.
    const int seat = m_ownSeat != nullptr ? *m_ownSeat : 0;
    if (seat == 1 || seat == 2) {
        // Seats are 1 and 2, so 3 - seat is the other one: 3 - 1 = 2 and 3 - 2 = 1.
        link->RequestAvatar(3 - seat);
        return;
    }
    link->RequestAvatar(1);
    link->RequestAvatar(2);
}

void CTableLinkAdapter::SendMyAvatar(std::int32_t seat)
{
    if (CGameLink* link = Link()) link->SendMyAvatar(seat);
}

void CTableLinkAdapter::SetOnline(bool online)
{
    if (CGameLink* link = Link()) link->SetOnline(online);
}

bool CTableLinkAdapter::HoldsPackages() const
{
    CGameLink* link = Link();
    // Without a link nothing can be held back, so the answer is false.
    return link != nullptr && link->IsHolding();
}

void CTableLinkAdapter::HoldPackages()
{
    if (CGameLink* link = Link()) link->HoldPackages();
}

void CTableLinkAdapter::ReleasePackages()
{
    if (CGameLink* link = Link()) link->ReleasePackages();
}

void CTableLinkAdapter::RequestTableState(std::int32_t seat)
{
    if (CGameLink* link = Link()) link->RequestTableState(seat);
}
