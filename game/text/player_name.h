// How players' names are shown. The server knows a guest by an identity that begins "GUEST_" and
// shows it to the others as "Guest" and the rest ("GUEST_12" reads "Guest12"); the game shows
// every guest the same way, its own player included, so guests at one table stay apart.
#pragma once

#include <cstddef>
#include <string>

// Whether the name holds a guest's identity ("GUEST_" anywhere in it).
bool HoldsGuestIdentity(const std::u16string& name);
// The name as players see it: a guest's identity prefix reads "Guest"; other names are unchanged.
std::u16string ShownGuestName(std::u16string name);
// A name cut to `limit` characters for a narrow place (a seat label, a chat line, a status line);
// a guest's name ("Guest" and its number) is kept whole, as the number is what tells guests apart.
std::u16string ShortPlayerName(const std::u16string& name, std::size_t limit);
