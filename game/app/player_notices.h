// What the player must be told about the stored data: a stored value kept aside because the game
// could not read it, a save that failed. Found wherever it happens (often before any screen exists,
// or deep inside a save) and shown by the game in its own message box once a screen can show it.
#pragma once

#include <string>
#include <vector>

// The game message that shows the waiting notices over the current screen.
inline constexpr unsigned kShowNoticesMessage = 0x3FE;

class CPlayerNotices {
public:
    // Adds a notice unless the same one already waits or was taken before in this run (a save that
    // fails at every turn is told once), and asks the current screen to show it.
    void Add(std::u16string text);
    bool IsEmpty() const { return m_pending.empty(); }
    const std::vector<std::u16string>& Pending() const { return m_pending; }
    // The waiting notices, oldest first; none wait afterwards.
    std::vector<std::u16string> Take();
    // A new run of the game: every notice may be told again.
    void StartRun() { m_taken.clear(); }

private:
    std::vector<std::u16string> m_pending;
    std::vector<std::u16string> m_taken;
};

class CKtObject;

// The game's one list of notices (used on the user-interface thread only).
CPlayerNotices& PlayerNotices();
// Shows the waiting notices one after the other in the game's message box over the screen; not
// while the splash still shows (the main menu asks again when it comes).
void ShowPlayerNotices(CKtObject* over);
