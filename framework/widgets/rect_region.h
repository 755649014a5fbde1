// A rectangular hit region. It uses the platform's point-in-rectangle rule (right and bottom
// outside), so the last column and row of a control's inclusive rectangle do not hit.
#pragma once

#include "framework/widgets/region.h"

class CKtRectRegion : public CKtRegion {
public:
    explicit CKtRectRegion(const RECT& rect) : m_rect(rect) {}
    CKtRectRegion(int left, int top, int right, int bottom) : m_rect{left, top, right, bottom} {}

    void OffsetBy(int dx, int dy) override;
    void Offset(int dx, int dy) override;
    bool Contains(int x, int y) const override;
    bool ContainsPoint(const POINT* point) const override;
    CKtRegion* Clone() const override;

    // Each stores the platform's result in this region and answers whether the platform answered 1.
    bool Intersect(const RECT& a, const RECT& b);
    bool Union(const RECT& a, const RECT& b);
    bool Subtract(const RECT& a, const RECT& b);

    const RECT& Rect() const { return m_rect; }

private:
    RECT m_rect;
};
