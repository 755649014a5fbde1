/*
 * Gives the pickers their skin rectangles and their click, which is skipped without an
 * application.
 */
#include "game/pickers/picker_support.h"

#include "framework/skins/skin_data.h"
#include "game/app/game_app.h"
#include "game/sound/sound_player.h"

RECT PickerItemRect(CKtSkinData* skin, std::string_view item)
{
    POINT at{0, 0};
    int width = 0;
    int height = 0;
    if (skin != nullptr) {
        skin->GetPosition(item, &at);
        skin->GetPixels(item, &width, &height);
    }
    // Without a skin this is {0, 0, -1, -1}, which the callers' + 1 turns into size 0.
    return RECT{at.x, at.y, at.x + width - 1, at.y + height - 1};
}

void PlayPickerClick()
{
    if (CGameApp* game = GetGameApp()) game->Click(SOUND_BUTTON);
}
