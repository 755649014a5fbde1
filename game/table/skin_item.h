// Where a skin item stands, how large it is and which colour its pictures key out. Each answer
// falls back to the origin, zero size or no key when there is no skin or no such item.
#pragma once

#include "platform/base/types.h"

class CKtSkinData;

POINT SkinPosition(CKtSkinData* skin, const char* item);
SIZE SkinSize(CKtSkinData* skin, const char* item);
COLORREF SkinKey(CKtSkinData* skin, const char* item);
