// A hit region of a control: where the pen counts as on it, in its parent's coordinates.
#pragma once

#include "platform/base/types.h"

class CKtRegion {
public:
    virtual ~CKtRegion() = default;
    virtual void OffsetBy(int dx, int dy) = 0;
    virtual void Offset(int dx, int dy) = 0;
    virtual bool Contains(int x, int y) const = 0;
    virtual bool ContainsPoint(const POINT* point) const = 0;
    virtual CKtRegion* Clone() const = 0;
};
