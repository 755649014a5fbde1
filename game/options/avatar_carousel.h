// The avatar choice of the options screen: three avatars of the store at a time, the selected one
// bright and the others faint, with arrows that turn the row (around the end of the list) and
// taps that select. The carousel tells its owner whether the selection is a user's picture, which
// only then may be removed.
#pragma once

#include "framework/widgets/container.h"

#include <functional>
#include <string_view>

class CAvatarStore;
class CKtPicture;
class CKtSkinData;

class CAvatarCarousel : public CKtContainer {
public:
    enum : int {
        ID_FRAME = 5,
        ID_SLOT_PICTURE = 6,  // 6, 7, 8
        ID_LEFT_ARROW = 9,
        ID_RIGHT_ARROW = 10,
        ID_SLOT_SPOT = 11,  // 11, 12, 13
    };
    // Messages the owner may send: delete the selected user picture, select the last avatar.
    static constexpr UINT kDeleteSelectedMessage = 10;
    static constexpr UINT kSelectLastMessage = 11;
    static constexpr int kSlotCount = 3;
    static constexpr int kSelectedAlpha = 100;
    static constexpr int kOtherAlpha = 20;

    CAvatarCarousel(int id, const RECT& rect, CKtLayer* layer, CKtObject* parent, CAvatarStore* store);
    ~CAvatarCarousel() override;

    void CreateFrame(CKtSkinData* skin, std::string_view item);
    void CreateArrow(CKtSkinData* skin, std::string_view item, std::string_view activeItem, bool left);
    // Slot positions in the carousel's coordinates; refreshes.
    void SetSlotPositions(const POINT positions[kSlotCount]);
    // Called with true when the selection is a built-in avatar (Remove must be disabled).
    void SetRemoveStateHandler(std::function<void(bool disabled)> handler) { m_onRemoveState = std::move(handler); }

    int GetSelected() const { return m_selected; }
    // Selects the avatar and shows it first. An index outside the store selects avatar 0.
    void SetSelected(int index);
    int FirstShown() const { return m_firstShown; }
    // The avatar index shown in a slot (-1 with an empty store).
    int ShownInSlot(int slot) const;
    const CKtPicture* SlotPicture(int slot) const { return m_slots[slot]; }

    void Refresh();
    void SelectLast();
    void DeleteSelected();
    void OnLeftArrow();
    void OnRightArrow();
    void OnSlotClicked(int slot);

    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

private:
    static LRESULT NotifyChild(void* target, CKtApp* app, CKtControl* control, int code);
    int Count() const;
    void TellRemoveState();
    void PlayClick();
    void RedrawParent();

    CAvatarStore* m_store;
    POINT m_positions[kSlotCount]{};
    int m_selected = 0;
    int m_firstShown = 0;
    int m_count = 0;  // The store's count as last read.
    CKtPicture* m_frame = nullptr;
    CKtPicture* m_slots[kSlotCount]{};
    std::function<void(bool)> m_onRemoveState;
};
