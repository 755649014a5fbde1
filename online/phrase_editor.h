// The phrase editor: the player picks one of the twenty chat phrases in a list, rewrites it in a
// one-line edit box (smiley codes show as pictures) with the device keys or the on-screen
// keyboard, and stores it with Set. A tap on the edit box brings up the keyboard under a shorter
// list; a device key puts the tall list back. Back ends the screen with 1.
#pragma once

#include "game/app/app_screen.h"

#include <string_view>

class CKtButton;
class CKtChatList;
class CKtKeyboard;
class CKtRichEdit;
class CKtSkinData;

class CEditMyTextScreen : public CAppScreen {
public:
    enum : int {
        ID_BACKGROUND = 1,
        ID_TITLE = 2,
        ID_SHORT_LIST = 3,
        ID_EDIT = 4,
        ID_SET = 5,
        ID_KEYBOARD = 6,
        ID_BACK = 7,
        ID_TALL_LIST = 8,
        ID_TITLE_BOX = 9,
    };
    static constexpr int kResultBack = 1;
    // Elements (characters or smiley pictures) a phrase may hold.
    static constexpr int kMaxPhraseElements = 20;
    // Longest phrase text copied from a list line.
    static constexpr int kMaxLineCharacters = 80;
    static constexpr COLORREF kStartLineColor = 16711680;
    static constexpr COLORREF kRefillLineColor = 120;

    // skins: the main and the smiley containers (the application's when null).
    explicit CEditMyTextScreen(CKtObject* parent, CKtSkinData* skin = nullptr, CKtSkinData* smileys = nullptr);
    ~CEditMyTextScreen() override;

    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    void OnListSelect();
    void OnEditNotify(int code);
    void OnSet();
    void OnBack();
    void RefillList();
    // 0: tall list without keyboard; 1: short list with the keyboard.
    void SetLayout(int keyboard);

    int SelectedPhrase() const { return m_selected; }
    bool IsKeyboardShown() const;
    CKtChatList* ShownList() const;
    CKtRichEdit* Edit() const { return m_edit; }

private:
    static LRESULT NotifyChild(void* target, CKtApp* app, CKtControl* control, int code);

    CKtChatList* MakeList(int id, std::string_view item, std::string_view downItem, std::string_view downActiveItem);
    void FillList(CKtChatList* list, COLORREF colour);
    void PlaceEdit(std::string_view item);
    void Redraw();

    CKtSkinData* m_skin = nullptr;
    CKtSkinData* m_smileys = nullptr;
    int m_selected = 0;
    CKtChatList* m_tallList = nullptr;
    CKtChatList* m_shortList = nullptr;
    CKtRichEdit* m_edit = nullptr;
    CKtButton* m_set = nullptr;
    CKtKeyboard* m_keyboard = nullptr;
};
