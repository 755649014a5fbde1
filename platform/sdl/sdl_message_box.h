// The system message box on the desktop: the platform's own box picture (drawn with the system
// font, as the device draws it) in a small window of its own over the game's window. The box is
// modal: it has the keyboard, and the other windows' events wait until it is answered.
#pragma once

#include "platform/base/types.h"

#include <SDL.h>

#include <functional>
#include <string_view>
#include <vector>

// Shows the box over `owner` (null for none) and answers the button pressed: Return the first
// button, Escape or closing the box Cancel or No (else the first), a click the button clicked.
// Events of other windows are added to `waiting` in order. Answers as closing it does when the box
// cannot be shown, or when `displayGone` says the desktop went away.
int ShowSdlMessageBox(SDL_Window* owner, std::u16string_view text, std::u16string_view caption, UINT type,
                      std::vector<SDL_Event>* waiting, const std::function<bool()>& displayGone);
