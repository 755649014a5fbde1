// The smiley picker of the chat: the fifteen smileys as a grid of pictures. It answers the index
// of the smiley picked, or -1 for Back.
#pragma once

#include "game/app/app_screen.h"

class CKtImageGrid;
class CKtSkinData;

class CSmileysScreen : public CAppScreen {
public:
    enum : int { ID_FRAME = 1, ID_GRID = 2, ID_BACK = 3 };
    static constexpr int kResultBack = -1;
    static constexpr int kPictureSize = 12;
    static constexpr int kPadding = 3;
    // The smileys' transparent colour (the skins' green key).
    static constexpr COLORREF kSmileyKey = 64512;

    // skins: the main and the smiley containers (the application's when null).
    explicit CSmileysScreen(CKtObject* parent, CKtSkinData* skin = nullptr, CKtSkinData* smileys = nullptr);
    ~CSmileysScreen() override;

    void OnPick();
    void OnBack();

    CKtImageGrid* Grid() const { return m_grid; }

private:
    static LRESULT NotifyChild(void* target, CKtApp* app, CKtControl* control, int code);

    CKtImageGrid* m_grid = nullptr;
};
