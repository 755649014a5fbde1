// The built-in smiley table: the code a player types (or a picker inserts) and the name of its
// picture in the smiley skin container. Held by the settings, never stored.
#pragma once

#include <list>
#include <string>

struct SmileyEntry {
    std::u16string code;
    std::string pictureName;
};

// A list of smileys, walked by position from the head. A position stays valid until its entry is
// removed; the null position means "none".
class CSmileyList {
public:
    using Position = const void*;

    virtual ~CSmileyList() = default;

    virtual int GetCount() const { return static_cast<int>(m_entries.size()); }
    virtual Position AddTail(const SmileyEntry& entry);
    virtual void RemoveAll() { m_entries.clear(); }
    virtual Position GetHeadPosition() const;
    // Answers the entry at the position and moves the position to the next one (null after the tail).
    virtual const SmileyEntry& GetNext(Position& position) const;
    virtual const SmileyEntry& GetAt(Position position) const;

private:
    std::list<SmileyEntry> m_entries;
};
