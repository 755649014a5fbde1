/*
 * Builds a popup's child controls from skin items and turns a button's click notification into the
 * end of the modal run. Sizes, bitmaps, colour keys and alpha come from a CKtSkinData, while the
 * label and the animation are looked up again by their fixed ids whenever they are needed. A
 * registered hotkey reaches its button as Enter, and a click makes EndModal answer that button's
 * id.
 */
#include "framework/screens/skin_dialog.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/controls/animation.h"
#include "framework/controls/button.h"
#include "framework/controls/label.h"
#include "framework/controls/picture.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "platform/messages.h"

CKtSkinDialog::CKtSkinDialog(int id, int x, int y, int width, int height, void* owner, CKtObject* parent)
    : CKtPopup(id, x, y, width, height, parent), m_owner(owner)
{
}

CKtSkinDialog::~CKtSkinDialog()
{
    // The animation is a child in the base class's layers, which still exist while this body runs,
    // so it can be found and stopped here.
    if (CKtAnimation* animation = Animation(); animation != nullptr && animation->IsRunning()) animation->Stop();
}

// Null when no child has the id or the child is of another type.
CKtLabel* CKtSkinDialog::Label() { return dynamic_cast<CKtLabel*>(FindChild(kLabelId)); }
CKtAnimation* CKtSkinDialog::Animation() { return dynamic_cast<CKtAnimation*>(FindChild(kAnimationId)); }

void CKtSkinDialog::AddSkinPicture(CKtSkinData* skin, std::string_view item)
{
    int width = 0;
    int height = 0;
    // Called for the size alone; both values stay 0 when the skin has no picture for the item.
    skin->GetPixels(item, &width, &height);
    auto* picture = new CKtPicture(kPictureId, 0, 0, width, height, skin->GetBitmap(item), this);
    COLORREF key = 0xFFFFFFFF;
    int alpha = 100;
    // For an unknown item both getters answer FALSE, and the picture keeps its own settings
    // instead of the placeholders above.
    if (skin->GetColorKey(item, &key)) picture->SetColorKey(key);
    if (skin->GetAlpha(item, &alpha)) picture->SetAlpha(alpha);
    AddChild(kPictureLayer, picture);
}

void CKtSkinDialog::AddSkinButton(int id, int x, int y, CKtSkinData* skin, std::string_view normalItem,
                                  std::string_view activeItem, UINT hotkey)
{
    if (hotkey != 0) {
        // Tested before anything is created, so a repeated key leaves the first button and its
        // mapping alone.
        if (m_hotkeys.contains(hotkey)) return;
        m_hotkeys[hotkey] = id;
    }
    int width = 0;
    int height = 0;
    skin->GetPixels(normalItem, &width, &height);
    auto* button = new CKtButton(id, x, y, width, height, this);
    button->SetImage(skin->GetBitmap(normalItem));
    CSurface* active = skin->GetBitmap(activeItem);
    button->SetActiveImage(active);
    button->SetHoverImage(active);
    COLORREF key = 0xFFFFFFFF;
    if (skin->GetColorKey(normalItem, &key)) button->SetColorKey(key);
    button->SetNotify(this, &CKtSkinDialog::OnButtonNotify);
    AddChild(kButtonLayer, button);
}

LRESULT CKtSkinDialog::OnButtonNotify(void* dialog, CKtApp* app, CKtControl* button, int code)
{
    // Bits above the low 16 of the code are ignored in the comparison.
    if ((code & 0xFFFF) == KTN_CLICKED) static_cast<CKtSkinDialog*>(dialog)->EndModal(button->GetId());
    return 1;
}

LRESULT CKtSkinDialog::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    if (message != WM_KEYDOWN && message != WM_KEYUP) return 0;
    const auto hotkey = m_hotkeys.find(static_cast<UINT>(wParam));
    if (hotkey == m_hotkeys.end()) return 0;
    // A mapped key counts as handled even when its button can no longer be found. Key down and key
    // up are both forwarded, with only the key code replaced.
    if (handled != nullptr) *handled = 1;
    if (CKtControl* button = FindChild(hotkey->second)) SendToWidget(button, message, VK_RETURN, lParam, nullptr);
    return 0;
}

void CKtSkinDialog::SetLabel(int x, int y, int width, int height, const WCHAR* text, COLORREF colour, UINT format)
{
    CKtLabel* label = Label();
    if (label != nullptr) {
        // Right and bottom are inclusive: x 10 with width 100 gives a right edge of 109.
        const RECT rect{x, y, x + width - 1, y + height - 1};
        label->SetRect(&rect);
    } else {
        label = new CKtLabel(kLabelId, x, y, width, height, this);
        AddChild(kLabelLayer, label);
    }
    label->SetText(text);
    label->SetTextColor(colour);
    label->SetTextFormat(format);
}

void CKtSkinDialog::UpdateLabel(const WCHAR* text, COLORREF colour, int format)
{
    CKtLabel* label = Label();
    if (label == nullptr) return;
    label->SetText(text);
    // 0xFFFFFFFF and -1 mean "leave as it is" for the colour and the format.
    if (colour != 0xFFFFFFFF) label->SetTextColor(colour);
    if (format != -1) label->SetTextFormat(static_cast<UINT>(format));
}

void CKtSkinDialog::AddAnimation(int x, int y, CKtSkinData* skin, UINT layer,
                                 std::initializer_list<std::string_view> items)
{
    // The new animation takes the same id, so the old one goes first; an empty list therefore just
    // removes it.
    RemoveAnimation();
    if (items.size() == 0) return;
    const std::string_view first = *items.begin();
    int width = 0;
    int height = 0;
    // The first item sets the size and the colour key for the whole animation.
    skin->GetPixels(first, &width, &height);
    auto* animation = new CKtAnimation(kAnimationId, x, y, width, height, this);
    COLORREF key = 0xFFFFFFFF;
    if (skin->GetColorKey(first, &key)) animation->SetColorKey(key);
    for (std::string_view item : items)
        animation->AddFrame(skin->GetBitmap(item));
    AddChild(layer, animation);
}

void CKtSkinDialog::StartAnimation()
{
    if (CKtAnimation* animation = Animation()) animation->Start();
}

void CKtSkinDialog::StopAnimation()
{
    if (CKtAnimation* animation = Animation()) animation->Stop();
}

void CKtSkinDialog::RemoveAnimation()
{
    CKtAnimation* animation = Animation();
    if (animation == nullptr) return;
    // The layer must give the child up before the delete, because until then the layer owns it.
    RemoveChild(animation);
    delete animation;
}
