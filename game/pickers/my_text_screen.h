// The phrase picker of the chat: the twenty stored phrases, smiley codes shown as pictures. It
// answers the index of the phrase picked, or -1 for Back.
#pragma once

#include "game/app/app_screen.h"

class CKtChatList;
class CKtSkinData;

class CMyTextScreen : public CAppScreen {
public:
    enum : int { ID_FRAME = 1, ID_LIST = 2, ID_BACK = 3 };
    static constexpr int kResultBack = -1;

    // skins: the main and the smiley containers (the application's when null).
    explicit CMyTextScreen(CKtObject* parent, CKtSkinData* skin = nullptr, CKtSkinData* smileys = nullptr);
    ~CMyTextScreen() override;

    void OnPick();
    void OnBack();

    CKtChatList* List() const { return m_list; }

private:
    static LRESULT NotifyChild(void* target, CKtApp* app, CKtControl* control, int code);

    CKtChatList* m_list = nullptr;
};
