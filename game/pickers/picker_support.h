// What the two pickers share: the click sound, the smiley list of the settings, and the skin
// item's place.
#pragma once

#include "platform/base/types.h"

#include <string_view>

class CGameApp;
class CKtSkinData;

// An item's rectangle at its skin position (inclusive), zero when the skin lacks it.
RECT PickerItemRect(CKtSkinData* skin, std::string_view item);
// Plays the button click when sound is on.
void PlayPickerClick();
