// A player of the match: what the rules need (target, turn, fouls) and the shown name.
#pragma once

#include "engine/ball_kind.h"
#include "engine/players/participant.h"

#include <array>
#include <cstdint>
#include <string_view>

class CPlayer : public CParticipant {
public:
    static constexpr std::size_t kMaxNameLength = 25;

    CPlayer();
    ~CPlayer() override = default;

    virtual const char16_t* GetName() const { return m_displayName.data(); }
    // Keeps at most the first 25 characters (and stops at an embedded terminator).
    virtual void SetName(std::u16string_view text);

    std::int32_t target = kKindOpenTable;  // enBallKind; the racks set it.
    bool myTurn = false;                   // Shoots next; during a shot, the shooter.
    bool shooter = false;                  // The computer's shot is running.
    std::int32_t consecutiveFouls = 0;     // 9-ball only.

private:
    std::array<char16_t, kMaxNameLength + 1> m_displayName{};
};

// The server's bot plays under a name that starts with "Bot_".
bool IsServerBotName(std::u16string_view name);
