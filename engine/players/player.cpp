/*
 * Keeps a player's shown name in a fixed buffer and tests names for the bot prefix.
 */
#include "engine/players/player.h"

#include <algorithm>

CPlayer::CPlayer()
{
    SetName(u"Player1");
}

void CPlayer::SetName(std::u16string_view text)
{
    const std::size_t terminator = text.find(u'\0');
    if (terminator != std::u16string_view::npos) {
        text = text.substr(0, terminator);
    }
    const std::size_t length = std::min(text.size(), kMaxNameLength);
    // Clearing all 26 units first leaves even a 25-character name terminated.
    m_displayName.fill(u'\0');
    std::copy_n(text.begin(), length, m_displayName.begin());
}

bool IsServerBotName(std::u16string_view name)
{
    return name.starts_with(u"Bot_");
}
