/*
 * Implements a hit region as one rectangle, leaving the geometry to the platform's rectangle
 * functions.
 */
#include "framework/widgets/rect_region.h"

#include "platform/rect.h"

void CKtRectRegion::OffsetBy(int dx, int dy) { OffsetRect(&m_rect, dx, dy); }

void CKtRectRegion::Offset(int dx, int dy) { OffsetRect(&m_rect, dx, dy); }

// With left 0 and right 9, x = 8 can hit but x = 9 cannot.
bool CKtRectRegion::Contains(int x, int y) const { return PtInRect(&m_rect, POINT{x, y}) != FALSE; }

bool CKtRectRegion::ContainsPoint(const POINT* point) const { return point && Contains(point->x, point->y); }

// The copy is allocated with new and belongs to the caller.
CKtRegion* CKtRectRegion::Clone() const { return new CKtRectRegion(m_rect); }

bool CKtRectRegion::Intersect(const RECT& a, const RECT& b) { return IntersectRect(&m_rect, &a, &b) == TRUE; }

bool CKtRectRegion::Union(const RECT& a, const RECT& b) { return UnionRect(&m_rect, &a, &b) == TRUE; }

bool CKtRectRegion::Subtract(const RECT& a, const RECT& b) { return SubtractRect(&m_rect, &a, &b) == TRUE; }
