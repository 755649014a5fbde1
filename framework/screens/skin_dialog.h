// A popup assembled from skin items: a background picture, buttons whose click (or hotkey) ends the
// modal run with their id, one label and one frame animation. It is painted as part of its parent
// screen's drawing.
#pragma once

#include "framework/screens/popup.h"

#include <initializer_list>
#include <map>
#include <string_view>

class CKtAnimation;
class CKtLabel;
class CKtSkinData;

class CKtSkinDialog : public CKtPopup {
public:
    static constexpr int kPictureId = 11;
    static constexpr int kLabelId = 12;
    static constexpr int kAnimationId = 14;
    static constexpr UINT kPictureLayer = 1;
    static constexpr UINT kLabelLayer = 30;
    static constexpr UINT kButtonLayer = 40;
    static constexpr UINT kAnimationLayer = 50;

    CKtSkinDialog(int id, int x, int y, int width, int height, void* owner, CKtObject* parent);
    ~CKtSkinDialog() override;

    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    // A button at (x, y) of the normal item's size; a hotkey (a key code, 0 for none) acts as
    // Enter on it. A hotkey already taken by another button adds nothing.
    virtual void AddSkinButton(int id, int x, int y, CKtSkinData* skin, std::string_view normalItem,
                               std::string_view activeItem, UINT hotkey);

    void AddSkinPicture(CKtSkinData* skin, std::string_view item);
    void SetLabel(int x, int y, int width, int height, const WCHAR* text, COLORREF colour, UINT format);
    void UpdateLabel(const WCHAR* text, COLORREF colour, int format);
    void AddAnimation(int x, int y, CKtSkinData* skin, UINT layer, std::initializer_list<std::string_view> items);
    void StartAnimation();
    void StopAnimation();
    void RemoveAnimation();

    void* Owner() const { return m_owner; }
    static LRESULT OnButtonNotify(void* dialog, CKtApp* app, CKtControl* button, int code);

protected:
    CKtLabel* Label();
    CKtAnimation* Animation();

    void* m_owner = nullptr;
    std::map<UINT, int> m_hotkeys;  // Key code to button id.
};
