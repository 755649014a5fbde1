/*
 * Builds a modal screen with the phrase list and a Back button, both of which report to
 * NotifyChild. A changed selection or a click on Back plays the click sound and ends the modal
 * run. Each line carries its phrase's index as data, and that number travels from the constructor
 * through OnPick to the caller as the result.
 */
#include "game/pickers/my_text_screen.h"

#include "framework/app/framework_messages.h"
#include "framework/controls/picture.h"
#include "framework/lists/chat_list.h"
#include "framework/skins/skin_data.h"
#include "game/app/game_app.h"
#include "game/menu/skin_widgets.h"
#include "game/pickers/picker_support.h"
#include "game/settings/options_record.h"
#include "game/settings/smiley_list.h"

namespace {

constexpr int kTextHeight = 11;
constexpr COLORREF kPhraseColor = 0;

}  // namespace

CMyTextScreen::CMyTextScreen(CKtObject* parent, CKtSkinData* skin, CKtSkinData* smileys)
    : CAppScreen(1, 0, 0, 320, 240, parent)
{
    CGameApp* game = GetGameApp();
    // A container passed in wins over the application's; without an application it stays null, and
    // the list gets no phrases.
    if (skin == nullptr && game != nullptr) skin = game->m_pSkinMain;
    if (smileys == nullptr && game != nullptr) smileys = game->m_pSkinSmileys;

    int alpha = 100;
    if (skin != nullptr) skin->GetAlpha("wndMyText", &alpha);
    AddSkinPicture(this, 2, ID_FRAME, skin, "wndMyText")->SetAlpha(alpha);

    const RECT area = PickerItemRect(skin, "wndMyText");
    // The rectangle's right and bottom edges are inclusive, hence the + 1: an item at x 10, 200
    // wide, ends at 209, and 209 - 10 + 1 gives 200 again.
    m_list = new CKtChatList(ID_LIST, area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1,
                             CKtChatList::SELECT_SINGLE, kTextHeight, smileys, this);
    m_list->SetAlpha(alpha);
    m_list->SetMargins(3, 20, 3, 3);
    m_list->SetFont(u"Arial", 12, 0, 400, 0, 0);
    m_list->SetBackground(skin, "wndMyText");
    // The skin places the scroll arrows relative to the list, in the strip its bottom margin keeps.
    const RECT up = PickerItemRect(skin, "wndMyTextScrollUp");
    const RECT down = PickerItemRect(skin, "wndMyTextScrollDown");
    m_list->AddScrollButton(false, up.left, up.top, skin, "wndMyTextScrollUp", "wndMyTextScrollUpActive", nullptr);
    m_list->AddScrollButton(true, down.left, down.top, skin, "wndMyTextScrollDown", "wndMyTextScrollDownActive", nullptr);
    if (game != nullptr) {
        for (int i = 0; i < game->m_Settings.GetSmileyCount(); ++i) {
            if (const SmileyEntry* smiley = game->m_Settings.GetSmiley(i))
                m_list->AddSmiley(smiley->code.c_str(), smiley->pictureName.c_str());
        }
        // Empty phrases are added too, so the line data always equals the index GetMyText takes.
        for (int i = 0; i < static_cast<int>(kPhraseCount); ++i)
            m_list->AddLine(game->m_Settings.GetMyText(i), kPhraseColor, static_cast<KtGridData>(i));
    }
    // Attached after the list is filled, so adding lines cannot reach OnPick.
    m_list->SetNotify(this, &NotifyChild);
    AddChild(3, m_list);

    AddSkinButton(this, 4, ID_BACK, skin, "wndMyTextBack", this, &NotifyChild);
}

CMyTextScreen::~CMyTextScreen() = default;

void CMyTextScreen::OnPick()
{
    PlayPickerClick();
    const WCHAR* key = m_list->GetSelection();
    // A null or empty key ends the screen as Back does, with -1.
    EndModal(key != nullptr && *key != 0 ? static_cast<int>(m_list->GetLineData(key)) : kResultBack);
}

void CMyTextScreen::OnBack()
{
    PlayPickerClick();
    EndModal(kResultBack);
}

LRESULT CMyTextScreen::NotifyChild(void* target, CKtApp*, CKtControl* control, int code)
{
    // The target must be the screen itself, as the constructor passes it for both controls.
    auto* screen = static_cast<CMyTextScreen*>(target);
    if (control->GetId() == ID_LIST && code == KTN_CHANGED) screen->OnPick();
    if (control->GetId() == ID_BACK && code == KTN_CLICKED) screen->OnBack();
    return 1;
}
