// The desktop presentation's scalers: a rectangle of the 24-bit back buffer straight into the
// host's view surface (its rows of 0x00RRGGBB words; its turn and scale are the caller's
// concern), one to one, doubled or smoothly stretched. Each pixel is cut to the device display's
// RGB565 precision on the way (low bits 0), so the view shows the colours the device shows. The source rectangle is inclusive; `written` receives the view
// rectangle written (inclusive), with right < left when nothing was.
#pragma once

#include "platform/base/types.h"
#include "platform/view_surface.h"

#include <cstdint>
#include <vector>

void CopyToView(const KtViewSurface& view, const BYTE* const* sourceRows, int sourceWidth, int sourceHeight,
                const RECT& area, RECT* written);
void DoubleToView(const KtViewSurface& view, const BYTE* const* sourceRows, int sourceWidth, int sourceHeight,
                  const RECT& area, RECT* written);

// Bilinear stretching to the whole view in 10-bit fixed point with the display presentation's
// weights (sharpness 1, leaning towards the upper-left source pixel). Each source row is
// interpolated across once into scratch rows that neighbouring view rows share, so a view row
// costs one vertical mix per pixel; a mix works on all three channels of a pixel at once.
class CKtSmoothViewScaler {
public:
    void Scale(const KtViewSurface& view, const BYTE* const* sourceRows, int sourceWidth, int sourceHeight,
               const RECT& area, RECT* written);

private:
    struct CColumn {
        int sourceColumn = 0;
        int weight = 0;  // 0..256, towards the next column.
    };
    // One source row interpolated across the view's columns (0x00RRGGBB, full precision).
    struct CRow {
        int sourceRow = -1;
        std::vector<std::uint32_t> pixels;
    };
    void PrepareColumns(int viewWidth, int sourceWidth, int x0, int x1);
    // The row interpolated, from the cache or into the slot that does not hold `keptRow`.
    const CRow& Interpolated(const BYTE* const* sourceRows, int sourceRow, int keptRow, int x0, int x1);

    std::vector<CColumn> m_columns;
    int m_columnsFor[4] = {-1, -1, -1, -1};  // View width, source width, x0, x1 of m_columns.
    CRow m_rows[2];
    std::vector<std::uint32_t> m_sourceRow;
    std::vector<std::uint32_t> m_own;   // Each view column's own and next source pixel of a row.
    std::vector<std::uint32_t> m_next;
    std::vector<std::uint16_t> m_weightLanes;  // Each column's weight, once per channel byte.
};
