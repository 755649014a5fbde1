// The chat lines of the current online table, oldest first, so the chat screen can show what was
// said while it was closed. It keeps at most a fixed number of lines and drops the oldest.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

struct ChatHistoryEntry {
    std::uint32_t kind = 1;  // 1: a chat line (the only kind that is added).
    std::int32_t seat = 0;   // 1 or 2; the own seat (-1 for a watcher) for own lines.
    std::u16string name;     // As the caller gives it (callers cut names to 5 characters).
    std::u16string text;     // As typed, smiley codes included.
};

class CChatHistory {
public:
    explicit CChatHistory(int maximum);

    void Add(const char16_t* name, int seat, const char16_t* text);
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // The entry at index 0 (oldest) to count - 1; null for any other index.
    const ChatHistoryEntry* GetAt(int index) const;
    int GetMaximum() const { return m_maximum; }

private:
    int m_maximum;
    std::deque<ChatHistoryEntry> m_entries;
};
