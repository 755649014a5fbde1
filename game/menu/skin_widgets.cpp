/*
 * Builds pictures, buttons and check boxes whose position, size, colour key and bitmaps come from
 * a named skin item, so a screen names an item instead of giving coordinates. The widget functions
 * look the item up through PlaceOf, create the widget and add it to the given layer of the screen.
 * Buttons and check boxes share one template, because the same calls set them up. PresentFadeStep
 * stands apart: it paints one step of a fade and leaves the timing to its caller.
 */
#include "game/menu/skin_widgets.h"

#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/controls/check_box.h"
#include "framework/controls/picture.h"
#include "framework/screens/screen.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/rect_region.h"

#include <string>

namespace {

struct ItemPlace {
    POINT position{0, 0};
    int width = 0;
    int height = 0;
    COLORREF key = 0xFFFFFFFF;
};

// With a null skin the defaults of ItemPlace stand, so the widget gets position 0, 0, no size and
// the key 0xFFFFFFFF.
ItemPlace PlaceOf(CKtSkinData* skin, std::string_view item)
{
    ItemPlace place;
    if (skin == nullptr) return place;
    skin->GetPosition(item, &place.position);
    skin->GetPixels(item, &place.width, &place.height);
    skin->GetColorKey(item, &place.key);
    return place;
}

template <class TButton>
TButton* AddButton(CKtScreen* screen, UINT layer, int id, CKtSkinData* skin, std::string_view item, void* target,
                   KtNotifyHandler handler)
{
    const ItemPlace place = PlaceOf(skin, item);
    auto* button = new TButton(id, place.position.x, place.position.y, place.width, place.height, screen);
    // Without a skin the button is still made and added, just without pictures, so the caller gets
    // a widget back either way.
    if (skin != nullptr) {
        const std::string active = std::string(item) + "Active";
        button->SetImage(skin->GetBitmap(item));
        button->SetActiveImage(skin->GetBitmap(active));
        button->SetHoverImage(skin->GetBitmap(active));
    }
    button->SetColorKey(place.key);
    button->SetNotify(target, handler);
    screen->AddChild(layer, button);
    return button;
}

}  // namespace

CKtPicture* AddSkinPicture(CKtScreen* screen, UINT layer, int id, CKtSkinData* skin, std::string_view item, bool atOrigin)
{
    const ItemPlace place = PlaceOf(skin, item);
    const int x = atOrigin ? 0 : place.position.x;
    const int y = atOrigin ? 0 : place.position.y;
    auto* picture = new CKtPicture(id, x, y, place.width, place.height, skin != nullptr ? skin->GetBitmap(item) : nullptr, screen);
    picture->SetColorKey(place.key);
    screen->AddChild(layer, picture);
    return picture;
}

CKtButton* AddSkinButton(CKtScreen* screen, UINT layer, int id, CKtSkinData* skin, std::string_view item, void* target,
                         KtNotifyHandler handler)
{
    return AddButton<CKtButton>(screen, layer, id, skin, item, target, handler);
}

CKtCheckBox* AddSkinCheckBox(CKtScreen* screen, UINT layer, int id, CKtSkinData* skin, std::string_view item, void* target,
                             KtNotifyHandler handler)
{
    return AddButton<CKtCheckBox>(screen, layer, id, skin, item, target, handler);
}

void PresentFadeStep(CKtCanvas* canvas, CKtCanvas* source, int alpha)
{
    if (canvas == nullptr || source == nullptr) return;
    RECT saved;
    canvas->BeginPaint(nullptr, &saved);
    // The picture is drawn again in full for each step. Darkening the previous frame instead would
    // add up the black, and a fade-in could not get lighter.
    canvas->DrawBitmap(0, 0, source->GetWidth(), source->GetHeight(), source->GetSurface(), 0, 0, 0xFFFFFFFF, 100, 0);
    canvas->FillRect(0, 0, canvas->GetWidth() - 1, canvas->GetHeight() - 1, 0, 0, alpha);
    canvas->EndPaint(&saved);
}
