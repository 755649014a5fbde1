/*
 * Shows a turning row of avatars from the store and keeps two separate positions in it: the
 * selected avatar and the one in the first slot. Arrows and keys move only the first slot, a tap
 * on a slot moves only the selection, and both wrap around the store's count. Each change goes
 * through Refresh, which updates the slot pictures, and then RedrawParent. The owner must call
 * SetSlotPositions before anything else that refreshes, because the slot widgets are created at
 * those positions on the first refresh.
 */
#include "game/options/avatar_carousel.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/controls/hot_spot.h"
#include "framework/controls/picture.h"
#include "framework/render/surface.h"
#include "framework/screens/screen.h"
#include "framework/skins/skin_data.h"
#include "game/app/game_app.h"
#include "game/avatars/avatar_store.h"
#include "game/sound/sound_player.h"
#include "platform/messages.h"

namespace {

// The remainder that is never negative, so a row can turn past avatar 0.
int Wrap(int value, int count) { return count > 0 ? ((value % count) + count) % count : 0; }

}  // namespace

CAvatarCarousel::CAvatarCarousel(int id, const RECT& rect, CKtLayer* layer, CKtObject* parent, CAvatarStore* store)
    : CKtContainer(id, rect, layer, parent), m_store(store)
{
    m_count = Count();
}

CAvatarCarousel::~CAvatarCarousel() = default;

void CAvatarCarousel::CreateFrame(CKtSkinData* skin, std::string_view item)
{
    POINT at{0, 0};
    int width = 0;
    int height = 0;
    if (skin != nullptr) {
        skin->GetPosition(item, &at);
        skin->GetPixels(item, &width, &height);
    }
    COLORREF key = 0xFFFFFFFF;
    if (skin != nullptr) skin->GetColorKey(item, &key);
    // The skin gives positions on the screen while children are placed relative to the carousel,
    // so its corner is subtracted: x 60 in a carousel starting at 40 becomes 20.
    m_frame = new CKtPicture(ID_FRAME, at.x - GetRect()->left, at.y - GetRect()->top, width, height,
                             skin != nullptr ? skin->GetBitmap(item) : nullptr, this);
    m_frame->SetColorKey(key);
    AddChild(1, m_frame);
}

void CAvatarCarousel::CreateArrow(CKtSkinData* skin, std::string_view item, std::string_view activeItem, bool left)
{
    POINT at{0, 0};
    int width = 0;
    int height = 0;
    COLORREF key = 0xFFFFFFFF;
    if (skin != nullptr) {
        skin->GetPosition(item, &at);
        skin->GetPixels(item, &width, &height);
        skin->GetColorKey(item, &key);
    }
    auto* arrow = new CKtButton(left ? ID_LEFT_ARROW : ID_RIGHT_ARROW, at.x - GetRect()->left, at.y - GetRect()->top,
                                width, height, this);
    if (skin != nullptr) {
        arrow->SetImage(skin->GetBitmap(item));
        arrow->SetActiveImage(skin->GetBitmap(activeItem));
    }
    arrow->SetColorKey(key);
    arrow->SetNotify(this, &NotifyChild);
    // Arrows and hot spots share layer 3, above the slot pictures on layer 2 and the frame on
    // layer 1.
    AddChild(3, arrow);
}

void CAvatarCarousel::SetSlotPositions(const POINT positions[kSlotCount])
{
    for (int k = 0; k < kSlotCount; ++k) m_positions[k] = positions[k];
    Refresh();
}

void CAvatarCarousel::SetSelected(int index)
{
    // The store may have changed since the last read, so the count is renewed before the index is
    // checked against it. Nothing is refreshed here; the caller does that, for example through
    // SetSlotPositions.
    m_count = Count();
    if (index < 0 || index >= m_count) index = 0;
    m_selected = index;
    m_firstShown = index;
}

int CAvatarCarousel::ShownInSlot(int slot) const
{
    // With 2 avatars and the first shown being 1, the three slots give 1, 0, 1, so a short list
    // repeats itself.
    return m_count > 0 ? Wrap(m_firstShown + slot, m_count) : -1;
}

void CAvatarCarousel::Refresh()
{
    if (m_store == nullptr || m_count <= 0) return;
    for (int k = 0; k < kSlotCount; ++k) {
        const int shown = ShownInSlot(k);
        CSurface* picture = m_store->GetSmall(shown);
        const int alpha = shown == m_selected ? kSelectedAlpha : kOtherAlpha;
        if (m_slots[k] == nullptr) {
            // Made on the first refresh, in the size of the picture shown then.
            const int width = picture != nullptr ? picture->GetWidth() : 0;
            const int height = picture != nullptr ? picture->GetHeight() : 0;
            // The position and size are used only here; later refreshes change just the image and
            // alpha.
            m_slots[k] = new CKtPicture(ID_SLOT_PICTURE + k, m_positions[k].x, m_positions[k].y, width, height,
                                        picture, this);
            AddChild(2, m_slots[k]);
            // The picture takes no clicks here; a hot spot of the same size over it reports them,
            // and its id carries the slot number.
            auto* spot = new CKtHotSpot(ID_SLOT_SPOT + k, m_positions[k].x, m_positions[k].y, width, height, this);
            spot->SetNotify(this, &NotifyChild);
            AddChild(3, spot);
        } else {
            m_slots[k]->SetImage(picture);
        }
        m_slots[k]->SetAlpha(alpha);
    }
}

void CAvatarCarousel::SelectLast()
{
    // Counting again picks up pictures added to the store since the last read.
    m_count = Count();
    m_selected = m_firstShown = m_count > 0 ? m_count - 1 : 0;
    Refresh();
    if (m_onRemoveState) m_onRemoveState(false);
    RedrawParent();
}

void CAvatarCarousel::DeleteSelected()
{
    if (m_store == nullptr || m_count <= 0) return;
    const int index = Wrap(m_selected, m_count);
    if (m_store->DeleteUserAvatar(index)) {
        m_count = Count();
        // Both positions step back by one within the new count. Deleting avatar 7 of 10 while 6 is
        // shown first leaves 9 avatars, with 6 selected and 5 shown first. A first slot at 0 wraps
        // to 8.
        m_selected = Wrap(m_selected - 1, m_count);
        m_firstShown = Wrap(m_firstShown - 1, m_count);
    }
    m_count = Count();
    Refresh();
    // The owner is told only when the selection has fallen back to a built-in avatar. While it is
    // still a user picture, the Remove state does not change.
    if (m_selected < CAvatarStore::kBuiltInCount && m_onRemoveState) m_onRemoveState(true);
    RedrawParent();
}

void CAvatarCarousel::OnLeftArrow()
{
    PlayClick();
    // The row moves one place to the left, so slots 0, 1, 2 become 1, 2, 3, and the last avatar is
    // followed by avatar 0. The selection stays where it is.
    m_firstShown = Wrap(m_firstShown + 1, m_count);
    Refresh();
    RedrawParent();
}

void CAvatarCarousel::OnRightArrow()
{
    PlayClick();
    // Adding the count before subtracting one keeps the sum from going negative: from 0 of 10 it
    // is 9, the last avatar.
    m_firstShown = Wrap(m_firstShown + m_count - 1, m_count);
    Refresh();
    RedrawParent();
}

void CAvatarCarousel::OnSlotClicked(int slot)
{
    if (m_count <= 0) return;
    // With 12 avatars and 11 shown first, a tap on slot 2 gives 13, which wraps to avatar 1.
    const int selected = Wrap(m_firstShown + slot, m_count);
    // Tapping the avatar that is already selected makes no sound.
    if (selected != m_selected) {
        m_selected = selected;
        PlayClick();
    }
    Refresh();
    RedrawParent();
}

LRESULT CAvatarCarousel::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    // Callers may pass no handled flag; the local one lets the cases below write to it without
    // checking.
    if (handled == nullptr) handled = &local;
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_LEFT) OnLeftArrow();
        if (wParam == VK_RIGHT) OnRightArrow();
        if (wParam == VK_LEFT || wParam == VK_RIGHT) *handled = 1;
        break;
    case WM_KEYUP:
        // The release is claimed as well as the press, so the owner does not process half of a key
        // stroke that was used here.
        if (wParam == VK_LEFT || wParam == VK_RIGHT) *handled = 1;
        break;
    case kDeleteSelectedMessage:
        DeleteSelected();
        *handled = 1;
        break;
    case kSelectLastMessage:
        SelectLast();
        *handled = 1;
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CAvatarCarousel::NotifyChild(void* target, CKtApp*, CKtControl* control, int code)
{
    // The target is the this pointer given to SetNotify, so the cast returns the same carousel.
    auto* carousel = static_cast<CAvatarCarousel*>(target);
    const int id = control->GetId();
    if (code == KTN_CLICKED) {
        if (id == ID_LEFT_ARROW) carousel->OnLeftArrow();
        if (id == ID_RIGHT_ARROW) carousel->OnRightArrow();
        if (id >= ID_SLOT_SPOT && id < ID_SLOT_SPOT + kSlotCount) carousel->OnSlotClicked(id - ID_SLOT_SPOT);
    }
    // Reported after any notification, so the owner learns of a selection that OnSlotClicked has
    // just changed.
    carousel->TellRemoveState();
    return 1;
}

int CAvatarCarousel::Count() const { return m_store != nullptr ? m_store->GetCount() : 0; }

void CAvatarCarousel::TellRemoveState()
{
    if (m_onRemoveState) m_onRemoveState(m_selected < CAvatarStore::kBuiltInCount);
}

void CAvatarCarousel::PlayClick()
{
    if (CGameApp* game = GetGameApp()) game->Click(SOUND_BUTTON);
}

void CAvatarCarousel::RedrawParent()
{
    CKtCanvas* canvas = GetAppCanvas();
    if (canvas == nullptr) return;
    // A parent screen is drawn whole, so what lies behind the faint pictures is drawn again too.
    // With any other parent the carousel draws only itself.
    if (auto* screen = dynamic_cast<CKtScreen*>(GetParent()))
        screen->Draw(canvas);
    else
        Draw(canvas);
}
