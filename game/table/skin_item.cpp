/*
 * Each lookup presets its fallback and lets the skin overwrite it, so the preset survives when the
 * skin is null.
 */
#include "game/table/skin_item.h"

#include "framework/skins/skin_data.h"

POINT SkinPosition(CKtSkinData* skin, const char* item)
{
    POINT position{};
    if (skin != nullptr) skin->GetPosition(item, &position);
    return position;
}

SIZE SkinSize(CKtSkinData* skin, const char* item)
{
    int width = 0;
    int height = 0;
    if (skin != nullptr) skin->GetPixels(item, &width, &height);
    return {width, height};
}

COLORREF SkinKey(CKtSkinData* skin, const char* item)
{
    // A COLORREF colour has a zero top byte, so this value equals none.
    COLORREF key = 0xFFFFFFFF;
    if (skin != nullptr) skin->GetColorKey(item, &key);
    return key;
}
