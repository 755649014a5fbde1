// The system message box on an X display: a small modal window of its own, on a connection of its
// own, so the game window's events wait until the box is answered.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string_view>

// Shows the box over `owner` (0 for none) and answers the button pressed: Return the first
// button, Escape or closing the box Cancel or No (else the first), a click the button clicked.
// Answers as closing it does when the display cannot show it.
int ShowX11MessageBox(const char* displayName, std::uint32_t owner, std::u16string_view text, std::u16string_view caption,
                      UINT type);
