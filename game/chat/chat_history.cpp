/*
 * Keeps chat lines in a queue that loses its front entry when an added line exceeds the maximum.
 */
#include "game/chat/chat_history.h"

CChatHistory::CChatHistory(int maximum) : m_maximum(maximum) {}

void CChatHistory::Add(const char16_t* name, int seat, const char16_t* text)
{
    ChatHistoryEntry entry;
    entry.seat = seat;
    entry.name = name != nullptr ? name : u"";
    entry.text = text != nullptr ? text : u"";
    m_entries.push_back(std::move(entry));
    if (GetCount() > m_maximum) m_entries.pop_front();
}

// The pointer is good until Add drops that entry.
const ChatHistoryEntry* CChatHistory::GetAt(int index) const
{
    if (index < 0 || index >= GetCount()) return nullptr;
    return &m_entries[static_cast<std::size_t>(index)];
}
