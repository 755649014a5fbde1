/*
 * Builds the group selection box from skin items. The constructor takes place and size from the
 * box's own item, and the picture and the two buttons are added when the activation message comes.
 * Each message passes the device key routing first and then goes on to the base dialog, whether or
 * not it was handled here.
 */
#include "game/table/ball_selector_box.h"

#include "framework/app/app.h"
#include "framework/app/framework_messages.h"
#include "framework/skins/skin_data.h"
#include "game/table/soft_panel.h"

namespace {

constexpr const char* kBox = "wndBallSelectorMBox";

POINT PositionOf(CKtSkinData* skin, const char* item)
{
    POINT position{};
    if (skin != nullptr) skin->GetPosition(item, &position);
    return position;
}

int WidthOf(CKtSkinData* skin, const char* item, bool height)
{
    int width = 0;
    int h = 0;
    if (skin != nullptr) skin->GetPixels(item, &width, &h);
    return height ? h : width;
}

}  // namespace

// The 1 by 1 size is a placeholder until SetBounds below; without a skin the box ends up at 0, 0
// with no size.
CBallSelectorMBox::CBallSelectorMBox(int id, CKtSkinData* skin, CKtObject* parent)
    : CKtSkinDialog(id, 0, 0, 1, 1, nullptr, parent), m_skin(skin)
{
    SetBackdropAlpha(0);
    const POINT position = PositionOf(skin, kBox);
    SetBounds(position.x, position.y, WidthOf(skin, kBox, false), WidthOf(skin, kBox, true));
}

int CBallSelectorMBox::Draw(CKtCanvas* canvas)
{
    DrawDialogSoftly(*this, canvas, kKeyRed);
    return 1;
}

LRESULT CBallSelectorMBox::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    // A caller may pass no flag; the local one gives the writes below and the base class a valid
    // target.
    if (handled == nullptr) handled = &local;
    // The device keys as in every game box: home suspends, the volume keys step the volume, and
    // the phone's keys hand the device to the phone.
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && !RouteDeviceKey(app, message, wParam, handled) &&
        RoutePhoneKey(app, message, wParam)) {
        *handled = 1;
    }
    if (message == KTM_ACTIVATE && m_skin != nullptr) {
        // Looking up each layer first keeps a repeated activation from adding the picture or the
        // buttons twice.
        if (FindLayer(kPictureLayer) == nullptr) AddSkinPicture(m_skin, kBox);
        if (FindLayer(kButtonLayer) == nullptr) {
            // The buttons' skin positions are relative to the box.
            const POINT s = PositionOf(m_skin, "wndBallSelectorRedStrippedBall");
            const POINT o = PositionOf(m_skin, "wndBallSelectorBlueSolidBall");
            AddSkinButton(kStripes, s.x, s.y, m_skin, "wndBallSelectorRedStrippedBall",
                "wndBallSelectorRedStrippedBallActive", 0);
            AddSkinButton(kSolids, o.x, o.y, m_skin, "wndBallSelectorBlueSolidBall",
                "wndBallSelectorBlueSolidBallActive", 0);
        }
        *handled = 1;
    }
    return CKtSkinDialog::OnMessage(app, message, wParam, lParam, handled);
}
