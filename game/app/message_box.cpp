/*
 * Builds and runs the game's modal message box. The constructor sizes the box from the skin, but
 * its picture, font and buttons are added only when the activation message arrives, so the text is
 * normally set before them. Drawing goes through a temporary canvas, from which the box is blended
 * onto the real one with soft edges. The two functions at the end create a box, set its text and
 * block until its modal run gives a result.
 */
#include "game/app/message_box.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/label.h"
#include "framework/fonts/strip_font.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "game/app/game_app.h"
#include "game/app/soft_edges.h"
#include "game/sound/sound_player.h"
#include "platform/resources.h"
#include "platform/window.h"

#include <cstdio>

namespace {

constexpr int kIdBox = 17;

CKtSkinData* MainSkin()
{
    CGameApp* game = GetGameApp();
    return game != nullptr ? game->m_pSkinMain : nullptr;
}

// Right and bottom are inclusive: a 200 by 100 picture at (20, 60) gives 20, 60, 219, 159, and the
// constructor adds the 1 back to get the size. Without a skin the result is 0, 0, -1, -1, which
// makes a box of zero size.
RECT BoxRect()
{
    POINT position{0, 0};
    int width = 0;
    int height = 0;
    if (CKtSkinData* skin = MainSkin()) {
        skin->GetPosition("wndMessagebox", &position);
        skin->GetPixels("wndMessagebox", &width, &height);
    }
    return RECT{position.x, position.y, position.x + width - 1, position.y + height - 1};
}

struct ButtonSpec {
    int id;
    const char* item;
};

}  // namespace

// The type is carried as a number inside the dialog's pointer argument. GetType() casts it back
// from Owner(), so that pointer must not be dereferenced.
CMessageBox::CMessageBox(int id, int type, CKtObject* parent)
    : CKtSkinDialog(id, BoxRect().left, BoxRect().top, BoxRect().right - BoxRect().left + 1,
                    BoxRect().bottom - BoxRect().top + 1, reinterpret_cast<void*>(static_cast<std::intptr_t>(type)), parent)
{
    SetBackdropAlpha(0);
}

CMessageBox::~CMessageBox() = default;

void CMessageBox::SetText(const WCHAR* text)
{
    // A null text is shown as an empty one.
    m_text = text != nullptr ? text : u"";
    SetLabel(10, 12, GetWidth() - 20, GetHeight() - 30, m_text.c_str(), 0x000080, 5);
    // Before activation there is no font yet; Activate() then gives the font to the label made
    // here. A text set later gets the font on this line.
    if (CKtLabel* label = Label(); label != nullptr && m_font) label->SetBitmapFont(m_font.get());
}

void CMessageBox::AddProgress(const char* colour)
{
    CKtSkinData* skin = MainSkin();
    if (skin == nullptr) return;
    POINT position{0, 0};
    // Both colours take their place from the first green frame, so the red animation appears at
    // the same spot.
    skin->GetPosition("wndConnectionProgressGreen1", &position);
    // The box's items are placed relative to the box.
    char frames[4][40];
    // The frames play in this order, not by number: for "Red" the item names end in Red4, Red2,
    // Red3, Red1.
    const int order[4] = {4, 2, 3, 1};
    for (int i = 0; i < 4; ++i)
        std::snprintf(frames[i], sizeof frames[i], "wndConnectionProgress%s%d", colour, order[i]);
    AddAnimation(position.x, position.y, skin, kAnimationLayer,
                 {frames[0], frames[1], frames[2], frames[3]});
}

void CMessageBox::StartProgressRed() { AddProgress("Red"); }

void CMessageBox::StartProgressGreen() { AddProgress("Green"); }

void CMessageBox::Activate()
{
    CKtSkinData* skin = MainSkin();
    if (skin != nullptr) {
        AddSkinPicture(skin, "wndMessagebox");
        COLORREF key = 0xFFFFFFFF;
        skin->GetColorKey("ABC", &key);
        m_font = std::make_unique<CKtStripFont>(skin->GetBitmap("ABC"), kMessageBoxFontCharacters, 0xFC00, key,
                                                kKtAbcStripCells);
        if (CKtLabel* label = Label()) label->SetBitmapFont(m_font.get());

        // Indexed by the box type, so the rows must keep the order of the MSGBOX_ values. Type 2,
        // for example, gives Retry (id 4) and Cancel (id 2). A null item marks an unused second
        // slot.
        static const ButtonSpec kButtons[5][2] = {
            {{IDYES, "wndMessageboxButtonYes"}, {IDNO, "wndMessageboxButtonNo"}},
            {{IDOK, "wndMessageboxButtonOK"}, {0, nullptr}},
            {{IDRETRY, "wndMessageboxButtonRetry"}, {IDCANCEL, "wndMessageboxButtonCancel"}},
            {{IDOK, "wndMessageboxButtonOKLong"}, {0, nullptr}},
            {{IDCANCEL, "wndMessageboxButtonCancelLong"}, {0, nullptr}},
        };
        const int type = GetType();
        // A type outside the table gets no buttons, and such a box has to be ended by other code.
        if (type >= 0 && type < 5) {
            for (const ButtonSpec& button : kButtons[type]) {
                if (button.item == nullptr) continue;
                POINT position{0, 0};  // Relative to the box.
                skin->GetPosition(button.item, &position);
                const std::string active = std::string(button.item) + "Active";
                AddSkinButton(button.id, position.x, position.y, skin, button.item, active, 0);
            }
        }
    }
    // Play() is called directly here, so the player's sound setting has to be tested first. The
    // sound does not depend on the skin being loaded.
    if (CGameApp* game = GetGameApp(); game != nullptr && game->m_bSound) game->m_SoundPlayer.Play(SOUND_MESSAGE_BOX);
}

LRESULT CMessageBox::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    if (message == KTM_ACTIVATE) {
        Activate();
        *handled = 1;
    } else if (message == WM_KEYDOWN || message == WM_KEYUP) {
        // The phone keys are tried only when the device key routing did not take the key.
        if (!RouteDeviceKey(app, message, wParam, handled) && RoutePhoneKey(app, message, wParam)) *handled = 1;
    }
    // The base class sees every message, including those already marked as handled above.
    return CKtSkinDialog::OnMessage(app, message, wParam, lParam, handled);
}

int CMessageBox::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr || canvas->GetSurface() == nullptr) return 0;
    // As large as the target, so both share the same coordinates and the blend below needs no
    // offset.
    CKtCanvas temporary(canvas->GetWidth(), canvas->GetHeight());
    if (temporary.GetSurface() == nullptr || temporary.GetSurface()->GetRows() == nullptr) return 0;
    // The key colour marks what the popup leaves unpainted, and the blend is given the same key.
    temporary.FillRect(0, 0, canvas->GetWidth(), canvas->GetHeight(), kEdgeKey, kEdgeKey, 100);
    CKtPopup::Draw(&temporary);

    // The box's own area is presented when the bracket closes.
    POINT position;
    GetScreenPos(&position);
    const RECT area{position.x, position.y, position.x + GetWidth() - 1, position.y + GetHeight() - 1};
    RECT saved;
    canvas->BeginPaint(&area, &saved);
    CSurface* target = canvas->GetSurface();
    CSurface* source = temporary.GetSurface();
    if (target->GetRows() != nullptr && target->GetBytesPerPixel() == 3) {
        BlendSoftEdges(const_cast<BYTE* const*>(target->GetRows()), target->GetBufferWidth(), target->GetBufferHeight(),
                       source->GetRows(), source->GetBufferWidth(), source->GetBufferHeight(), 0, 0, kEdgeKey, 1, 1000);
    }
    canvas->EndPaint(&saved);
    return 1;
}

int ShowMessageBox(CKtObject* parent, int type, const WCHAR* text)
{
    // The box lives only for this call. The text must be set before Run(), which returns only once
    // the box has ended.
    CMessageBox box(kIdBox, type, parent);
    box.SetText(text);
    return box.Run();
}

int ShowMessageBoxString(CKtObject* parent, int type, UINT stringId)
{
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and
    // returns its length. That text need not end in a null, so it is copied by length before
    // c_str() is used.
    const WCHAR* text = nullptr;
    const int length = LoadStringW(GetAppInstance(), stringId, reinterpret_cast<LPWSTR>(&text), 0);
    const std::u16string copy = text != nullptr && length > 0 ? std::u16string(text, static_cast<std::size_t>(length)) : u"";
    return ShowMessageBox(parent, type, copy.c_str());
}
