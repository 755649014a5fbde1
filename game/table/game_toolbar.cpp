/*
 * Builds a column of skinned buttons and check boxes and funnels their clicks through one static
 * callback, which maps the child's id to a command and passes it to the parent. The constructor
 * reads the skin's origin first, because child positions are computed relative to it. The toolbar
 * keeps no sound or hint setting itself: a click only reports, and Draw copies the shell's current
 * state into the check boxes.
 */
#include "game/table/game_toolbar.h"

#include "framework/app/framework_messages.h"
#include "framework/controls/button.h"
#include "framework/controls/check_box.h"
#include "framework/skins/skin_data.h"
#include "game/table/table_shell.h"

#include <algorithm>

namespace {

// Which command each child reports.
int CommandOf(int childId)
{
    // A setting's button and check box share a command: 13 and 15 both give CMD_SOUND (15), 12 and
    // 16 both CMD_HINT (16). The 0 for other ids makes OnChild ignore the click.
    switch (childId) {
    case 8: return CGameToolBar::CMD_MAIN_MENU;
    case 9: return CGameToolBar::CMD_LEAVE;
    case 10: return CGameToolBar::CMD_OPTIONS;
    case 11: return CGameToolBar::CMD_CHAT;
    case 12: case 16: return CGameToolBar::CMD_HINT;
    case 13: case 15: return CGameToolBar::CMD_SOUND;
    case 18: return CGameToolBar::CMD_TABLE_INFO;
    default: return 0;
    }
}

// A toolbar button or check box sized, pictured and keyed from the skin item `normal`.
template <typename TButton>
TButton* NewSkinButton(CKtSkinData* skin, int id, POINT position, const char* normal, const char* active,
    CKtObject* parent)
{
    int w = 0;
    int h = 0;
    // Without a skin the control is still created, 0 by 0 and with no pictures, so callers need no
    // null check on the result.
    if (skin != nullptr) skin->GetPixels(normal, &w, &h);
    auto* button = new TButton(id, position.x, position.y, w, h, parent);
    if (skin != nullptr) {
        button->SetImage(skin->GetBitmap(normal));
        button->SetActiveImage(skin->GetBitmap(active));
        // The check boxes' pictures have keyed corners like the buttons'; unkeyed they show green.
        COLORREF key = 0xFFFFFFFF;
        if (skin->GetColorKey(normal, &key)) button->SetColorKey(key);
    }
    return button;
}

}  // namespace

CGameToolBar::CGameToolBar(int id, bool online, ITableShell& shell, CKtObject* parent)
    : CKtContainer(id, RECT{0, 0, 0, 0}, nullptr, parent), m_shell(shell), m_online(online)
{
    CKtSkinData* skin = shell.MainSkin();
    int w = 69;
    int h = 13;
    if (skin != nullptr) {
        skin->GetPosition("wndToolBarMainMenu", &m_origin);
        skin->GetPixels("wndToolBarMainMenu", &w, &h);
    }
    m_rowHeight = h;
    // The column starts four rows below the skin position and is seven rows high online, six
    // stand-alone. With y 0 and h 13 it runs from 52 to 142 online, to 129 stand-alone.
    const RECT rect{m_origin.x, m_origin.y + 4 * h, m_origin.x + w - 1, m_origin.y + (online ? 11 : 10) * h - 1};
    SetRect(&rect);

    AddButton(8, "wndToolBarMainMenu", "wndToolBarMainMenu_hl", nullptr, -1);
    if (online) {
        AddButton(9, "wndToolBarLeave", "wndToolBarLeave_hl", nullptr, 0);
        // The shift is added to the item's skin position: from here on online children move down
        // one row and table info three, against none and one stand-alone.
        AddButton(10, "wndToolBarOptions", "wndToolBarOptions_hl", nullptr, h);
        AddButton(11, "wndToolBarChat", "wndToolBarChat_hl", "wndToolBarChat_dis", h);
        AddButton(13, "wndToolBarSound", "wndToolBarSound_hl", nullptr, h);
        AddCheck(15, "wndSoundCheckBox", "wndSoundCheckBoxActive", h);
        AddButton(18, "wndToolBarTableInfo", "wndToolBarTableInfo_hl", nullptr, 3 * h);
    } else {
        AddButton(10, "wndToolBarOptions", "wndToolBarOptions_hl", nullptr, 0);
        AddButton(12, "wndToolBarHint", "wndToolBarHint_hl", nullptr, 0);
        AddButton(13, "wndToolBarSound", "wndToolBarSound_hl", nullptr, 0);
        AddCheck(15, "wndSoundCheckBox", "wndSoundCheckBoxActive", 0);
        AddCheck(16, "wndHintCheckBox", "wndHintCheckBoxActive", 0);
        AddButton(18, "wndToolBarTableInfo", "wndToolBarTableInfo_hl", nullptr, h);
    }
    if (auto* sound = dynamic_cast<CKtCheckBox*>(FindChild(15))) sound->SetChecked(shell.IsSoundOn());
    // The check boxes sit beside the column: the toolbar reaches over them, so that they are drawn
    // and take the pen like the buttons.
    RECT wide = *GetRect();
    // Child rectangles are relative to the toolbar, hence the added rect.left: with left 10, a
    // check box ending at 90 widens the toolbar to 100. Online there is no child 16, and the loop
    // skips it.
    for (int id : {15, 16})
        if (const CKtControl* check = FindChild(id))
            wide.right = std::max<LONG>(wide.right, rect.left + check->GetRect()->right);
    SetRect(&wide);
}

POINT CGameToolBar::ChildPosition(const char* item, int shift) const
{
    if (shift < 0) return {0, 0};  // The main-menu button heads the column.
    POINT position{};
    if (CKtSkinData* skin = m_shell.MainSkin()) skin->GetPosition(item, &position);
    return {position.x - m_origin.x, position.y - m_origin.y + shift};
}

void CGameToolBar::AddButton(int id, const char* normal, const char* active, const char* disabled, int shift)
{
    CKtSkinData* skin = m_shell.MainSkin();
    auto* button = NewSkinButton<CKtButton>(skin, id, ChildPosition(normal, shift), normal, active, this);
    if (skin != nullptr && disabled != nullptr) button->SetDisabledImage(skin->GetBitmap(disabled));
    button->SetVisible(true);
    button->SetNotify(this, &CGameToolBar::OnChild);
    AddChild(static_cast<unsigned>(id), button);
}

void CGameToolBar::AddCheck(int id, const char* normal, const char* active, int shift)
{
    auto* check = NewSkinButton<CKtCheckBox>(m_shell.MainSkin(), id, ChildPosition(normal, shift), normal, active, this);
    check->SetNotify(this, &CGameToolBar::OnChild);
    AddChild(static_cast<unsigned>(id), check);
}

LRESULT CGameToolBar::OnChild(void* toolbar, CKtApp*, CKtControl* control, int code)
{
    if (code != KTN_CLICKED || control == nullptr) return 0;
    auto* self = static_cast<CGameToolBar*>(toolbar);
    const int command = CommandOf(control->GetId());
    if (command == 0) return 0;
    int handled = 0;
    // The parent gets the toolbar as sender and the command as code. Its handled flag is not
    // looked at: a mapped click returns 1 either way.
    NotifyParent(self, command, &handled);
    return 1;
}

int CGameToolBar::Draw(CKtCanvas* canvas)
{
    // Refreshing here lets a setting changed outside the toolbar show at the next draw.
    if (auto* sound = dynamic_cast<CKtCheckBox*>(FindChild(15))) sound->SetChecked(m_shell.IsSoundOn());
    if (auto* hint = dynamic_cast<CKtCheckBox*>(FindChild(16))) hint->SetChecked(m_shell.IsAimHintOn());
    return CKtContainer::Draw(canvas);
}

LRESULT CGameToolBar::OnMessage(CKtApp*, UINT message, WPARAM, LPARAM, int* handled)
{
    if ((message == KTM_SETFOCUS || message == KTM_KILLFOCUS) && handled != nullptr) *handled = 1;
    return 0;
}

void CGameToolBar::EnableChat(bool disabled)
{
    // Child 11 is created only online, so a stand-alone toolbar ignores the call.
    if (CKtControl* chat = FindChild(11)) chat->SetDisabled(disabled);
}
