/*
 * A position is a plain pointer to a stored entry and null marks the end, so a walk starts at
 * GetHeadPosition and calls GetNext until the position turns null.
 */
#include "game/settings/smiley_list.h"

#include <iterator>

CSmileyList::Position CSmileyList::AddTail(const SmileyEntry& entry)
{
    m_entries.push_back(entry);
    return &m_entries.back();
}

CSmileyList::Position CSmileyList::GetHeadPosition() const
{
    return m_entries.empty() ? nullptr : &m_entries.front();
}

const SmileyEntry& CSmileyList::GetAt(Position position) const { return *static_cast<const SmileyEntry*>(position); }

// Position must not be null. The entry it points to is returned while it moves on. Finding the
// successor searches from the head, so a full walk costs quadratic time.
const SmileyEntry& CSmileyList::GetNext(Position& position) const
{
    const auto* entry = static_cast<const SmileyEntry*>(position);
    position = nullptr;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (&*it == entry) {
            const auto next = std::next(it);
            position = next == m_entries.end() ? nullptr : &*next;
            break;
        }
    }
    return *entry;
}
