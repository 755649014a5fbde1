/*
 * Builds a modal screen with the smiley grid and a Back button, both wired to NotifyChild. Picking
 * a smiley or clicking Back plays the click sound and ends the modal run. The result is the
 * smiley's index in the settings, kept as item data from the constructor until OnPick reads it
 * back.
 */
#include "game/pickers/smileys_screen.h"

#include "framework/app/framework_messages.h"
#include "framework/lists/image_grid.h"
#include "framework/skins/skin_data.h"
#include "game/app/game_app.h"
#include "game/menu/skin_widgets.h"
#include "game/pickers/picker_support.h"
#include "game/settings/smiley_list.h"

CSmileysScreen::CSmileysScreen(CKtObject* parent, CKtSkinData* skin, CKtSkinData* smileys)
    : CAppScreen(1, 0, 0, 320, 240, parent)
{
    CGameApp* game = GetGameApp();
    if (skin == nullptr && game != nullptr) skin = game->m_pSkinMain;
    if (smileys == nullptr && game != nullptr) smileys = game->m_pSkinSmileys;

    AddSkinPicture(this, 2, ID_FRAME, skin, "wndPredefSmiles");
    const RECT area = PickerItemRect(skin, "wndPredefSmiles");
    // Edges are inclusive, so + 1 restores the size: 5 to 104 is 100 pixels.
    m_grid = new CKtImageGrid(ID_GRID, area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1,
                              CKtImageGrid::SELECT_SINGLE, kPictureSize, kPictureSize, this);
    m_grid->SetHorizontalPadding(kPadding);
    m_grid->SetVerticalPadding(kPadding);
    m_grid->SetAlpha(0);
    if (game != nullptr) {
        for (int i = 0; i < game->m_Settings.GetSmileyCount(); ++i) {
            const SmileyEntry* smiley = game->m_Settings.GetSmiley(i);
            // A skipped entry does not shift the others, because the item data is the settings
            // index and not the place in the grid.
            if (smiley == nullptr) continue;
            // Without a smiley container the item is still added, with a null picture.
            CSurface* picture = smileys != nullptr ? smileys->GetBitmap(smiley->pictureName) : nullptr;
            m_grid->AddItem(smiley->code.c_str(), smiley->code.c_str(), picture, static_cast<KtGridData>(i), kSmileyKey);
        }
    }
    m_grid->SetNotify(this, &NotifyChild);
    AddChild(3, m_grid);

    AddSkinButton(this, 4, ID_BACK, skin, "wndPredefSmilesBack", this, &NotifyChild);
}

CSmileysScreen::~CSmileysScreen() = default;

void CSmileysScreen::OnPick()
{
    PlayPickerClick();
    const WCHAR* key = m_grid->GetSelection();
    // The selected key leads back to the index; a null or empty key gives -1, the same as Back.
    EndModal(key != nullptr && *key != 0 ? static_cast<int>(m_grid->GetItemData(key)) : kResultBack);
}

void CSmileysScreen::OnBack()
{
    PlayPickerClick();
    EndModal(kResultBack);
}

LRESULT CSmileysScreen::NotifyChild(void* target, CKtApp*, CKtControl* control, int code)
{
    auto* screen = static_cast<CSmileysScreen*>(target);
    if (control->GetId() == ID_GRID && code == KTN_CHANGED) screen->OnPick();
    if (control->GetId() == ID_BACK && code == KTN_CLICKED) screen->OnBack();
    return 1;
}
