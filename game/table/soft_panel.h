// A skin dialog drawn with soft edges over the screen: the play-again panel of the game's end.
// Pixels of its key colour (black unless set) are transparent.
#pragma once

#include "framework/screens/skin_dialog.h"

class CSoftPanel : public CKtSkinDialog {
public:
    CSoftPanel(int id, int x, int y, int width, int height, void* reserved, CKtObject* parent);

    int Draw(CKtCanvas* canvas) override;
    void SetOption(COLORREF) {}
    void SetKeyColor(COLORREF key) { m_keyColor = key; }

private:
    COLORREF m_keyColor = 0x000000;
};

// Draws a dialog into a canvas of the target's size filled with the key colour, then copies it onto
// the target with the soft colour-key copy (radius 1, weight 1000).
void DrawDialogSoftly(CKtPopup& dialog, CKtCanvas* target, COLORREF key);
