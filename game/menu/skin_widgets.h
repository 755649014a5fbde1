// Widgets placed at their skin item's position and size, as every game screen builds them.
#pragma once

#include "framework/widgets/control.h"

#include <string_view>

class CKtButton;
class CKtCheckBox;
class CKtPicture;
class CKtScreen;
class CKtSkinData;
class CKtCanvas;

// A picture of the item at its skin position (or at (x, y) when atOrigin), with its colour key.
CKtPicture* AddSkinPicture(CKtScreen* screen, UINT layer, int id, CKtSkinData* skin, std::string_view item,
                           bool atOrigin = false);
// A button with the item as normal and item + "Active" as pressed and hover picture.
CKtButton* AddSkinButton(CKtScreen* screen, UINT layer, int id, CKtSkinData* skin, std::string_view item, void* target,
                         KtNotifyHandler handler);
CKtCheckBox* AddSkinCheckBox(CKtScreen* screen, UINT layer, int id, CKtSkinData* skin, std::string_view item,
                             void* target, KtNotifyHandler handler);
// Copies the picture of `source` onto the canvas and covers it with black at the alpha (percent),
// as one presented frame.
void PresentFadeStep(CKtCanvas* canvas, CKtCanvas* source, int alpha);
