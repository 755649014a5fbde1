#include "framework/render/view_scalers.h"

#include "framework/render/scalers.h"

#include <algorithm>
#include <cstring>

namespace {

// Sixteen channel bytes (four pixels) and the same widened to 16-bit lanes: a form every compiler
// we build with turns into vector instructions.
using Bytes = std::uint8_t __attribute__((vector_size(16)));
using Lanes = std::uint16_t __attribute__((vector_size(32)));

// The 24-bit pixel's bytes are blue, green, red: the low three bytes of a 0x00RRGGBB word.
constexpr std::uint32_t kRgb565Mask = 0x00F8FCF8;

std::uint32_t LoadViewPixel(const BYTE* pixel)
{
    return ((static_cast<std::uint32_t>(pixel[2]) << 16) | (static_cast<std::uint32_t>(pixel[1]) << 8) | pixel[0]) &
           kRgb565Mask;
}

std::uint32_t* ViewRow(const KtViewSurface& view, int row)
{
    return reinterpret_cast<std::uint32_t*>(view.pixels + static_cast<std::ptrdiff_t>(row) * view.pitchBytes);
}

// The source rectangle cut to the source; false when nothing is left.
bool ClipArea(const RECT& area, int sourceWidth, int sourceHeight, RECT* clipped)
{
    *clipped = RECT{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0), std::min<LONG>(area.right, sourceWidth - 1),
                    std::min<LONG>(area.bottom, sourceHeight - 1)};
    return clipped->left <= clipped->right && clipped->top <= clipped->bottom;
}

constexpr RECT kNothingWritten{0, 0, -1, -1};

// One row of source pixels, each repeated `Scale` times across.
template <int Scale>
void ScaleRowAcross(const BYTE* source, int count, std::uint32_t* out)
{
    for (int i = 0; i < count; ++i, source += 3) {
        const std::uint32_t pixel = LoadViewPixel(source);
        for (int copy = 0; copy < Scale; ++copy) {
            *out++ = pixel;
        }
    }
}

template <int Scale>
void IntegerScaleToView(const KtViewSurface& view, const BYTE* const* sourceRows, int sourceWidth, int sourceHeight,
                        const RECT& area, RECT* written)
{
    *written = kNothingWritten;
    RECT source;
    if (view.pixels == nullptr || sourceRows == nullptr ||
        !ClipArea(area, std::min(sourceWidth, view.width / Scale), std::min(sourceHeight, view.height / Scale), &source)) {
        return;
    }
    const int count = source.right - source.left + 1;
    for (int y = source.top; y <= source.bottom; ++y) {
        std::uint32_t* out = ViewRow(view, y * Scale) + source.left * Scale;
        ScaleRowAcross<Scale>(sourceRows[y] + source.left * 3, count, out);
        for (int copy = 1; copy < Scale; ++copy) {
            std::memcpy(ViewRow(view, y * Scale + copy) + source.left * Scale, out,
                        static_cast<std::size_t>(count) * Scale * sizeof(std::uint32_t));
        }
    }
    *written = RECT{source.left * Scale, source.top * Scale, (source.right + 1) * Scale - 1, (source.bottom + 1) * Scale - 1};
}

// The display presentation's weight (sharpness 1) of a 10-bit fraction, in 8 bits.
int Weight256(int fraction1024) { return fraction1024 * fraction1024 / 1024 / 4; }

// Two 0x00RRGGBB pixels mixed, `weight` (0..256) parts of the second: red and blue share one
// multiply in their own 16-bit halves, green takes another, and no lane overflows into the next.
inline std::uint32_t Mix(std::uint32_t first, std::uint32_t second, std::uint32_t weight)
{
    const std::uint32_t firstWeight = 256 - weight;
    const std::uint32_t redBlue = ((first & 0x00FF00FF) * firstWeight + (second & 0x00FF00FF) * weight) >> 8;
    const std::uint32_t green = ((first & 0x0000FF00) * firstWeight + (second & 0x0000FF00) * weight) >> 8;
    return (redBlue & 0x00FF00FF) | (green & 0x0000FF00);
}

// Two rows of pixels mixed into the view, cut to RGB565 precision, four pixels at a time; the rest
// one by one.
void MixRows(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t lowerWeight, std::size_t count,
             std::uint32_t* out)
{
    const auto upperWeight = static_cast<std::uint16_t>(256 - lowerWeight);
    const auto lowerLanes = static_cast<std::uint16_t>(lowerWeight);
    Bytes mask;
    for (int i = 0; i < 16; i += 4) {
        mask[i] = 0xF8;
        mask[i + 1] = 0xFC;
        mask[i + 2] = 0xF8;
        mask[i + 3] = 0;
    }
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Bytes upperBytes, lowerBytes;
        std::memcpy(&upperBytes, upper + i, sizeof upperBytes);
        std::memcpy(&lowerBytes, lower + i, sizeof lowerBytes);
        const Lanes mixed = (__builtin_convertvector(upperBytes, Lanes) * upperWeight +
                             __builtin_convertvector(lowerBytes, Lanes) * lowerLanes) >> 8;
        const Bytes result = __builtin_convertvector(mixed, Bytes) & mask;
        std::memcpy(out + i, &result, sizeof result);
    }
    for (; i < count; ++i)
        out[i] = Mix(upper[i], lower[i], lowerWeight) & kRgb565Mask;
}

// Pixels mixed pairwise with a weight of their own each (the columns' weights, four pixels' worth
// of 16-bit lanes per entry), four pixels at a time; the rest one by one.
void MixColumns(const std::uint32_t* own, const std::uint32_t* next, const std::uint16_t* weightLanes, std::size_t count,
                std::uint32_t* out)
{
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Bytes ownBytes, nextBytes;
        Lanes weights;
        std::memcpy(&ownBytes, own + i, sizeof ownBytes);
        std::memcpy(&nextBytes, next + i, sizeof nextBytes);
        std::memcpy(&weights, weightLanes + i * 4, sizeof weights);
        const Lanes mixed = (__builtin_convertvector(ownBytes, Lanes) * (256 - weights) +
                             __builtin_convertvector(nextBytes, Lanes) * weights) >> 8;
        const Bytes result = __builtin_convertvector(mixed, Bytes);
        std::memcpy(out + i, &result, sizeof result);
    }
    for (; i < count; ++i)
        out[i] = Mix(own[i], next[i], weightLanes[i * 4]);
}

std::uint32_t LoadFullPixel(const BYTE* pixel)
{
    return (static_cast<std::uint32_t>(pixel[2]) << 16) | (static_cast<std::uint32_t>(pixel[1]) << 8) | pixel[0];
}

}  // namespace

void CopyToView(const KtViewSurface& view, const BYTE* const* sourceRows, int sourceWidth, int sourceHeight,
                const RECT& area, RECT* written)
{
    IntegerScaleToView<1>(view, sourceRows, sourceWidth, sourceHeight, area, written);
}

void DoubleToView(const KtViewSurface& view, const BYTE* const* sourceRows, int sourceWidth, int sourceHeight,
                  const RECT& area, RECT* written)
{
    IntegerScaleToView<2>(view, sourceRows, sourceWidth, sourceHeight, area, written);
}

void CKtSmoothViewScaler::PrepareColumns(int viewWidth, int sourceWidth, int x0, int x1)
{
    const int key[4] = {viewWidth, sourceWidth, x0, x1};
    if (std::equal(key, key + 4, m_columnsFor)) {
        return;
    }
    std::copy(key, key + 4, m_columnsFor);
    const int stepX = 1048576 / ScaleFactor1024(viewWidth, sourceWidth);
    m_columns.resize(static_cast<std::size_t>(x1 - x0 + 1));
    for (int x = x0; x <= x1; ++x) {
        const int position = x * stepX;
        const int column = std::min(position / 1024, sourceWidth - 1);
        m_columns[static_cast<std::size_t>(x - x0)] = CColumn{column, Weight256(position % 1024)};
    }
    m_weightLanes.resize(m_columns.size() * 4);
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        std::fill_n(m_weightLanes.begin() + static_cast<std::ptrdiff_t>(i * 4), 4,
                    static_cast<std::uint16_t>(m_columns[i].weight));
}

const CKtSmoothViewScaler::CRow& CKtSmoothViewScaler::Interpolated(const BYTE* const* sourceRows, int sourceRow,
                                                                   int keptRow, int x0, int x1)
{
    for (const CRow& row : m_rows) {
        if (row.sourceRow == sourceRow) {
            return row;
        }
    }
    CRow& row = m_rows[0].sourceRow == keptRow ? m_rows[1] : m_rows[0];
    row.sourceRow = sourceRow;
    const std::size_t count = static_cast<std::size_t>(x1 - x0 + 1);
    row.pixels.resize(count);
    // The source row widened once, so each view column reads two words.
    const int sourceWidth = m_columnsFor[1];
    m_sourceRow.resize(static_cast<std::size_t>(sourceWidth) + 1);
    const BYTE* source = sourceRows[sourceRow];
    for (int x = 0; x < sourceWidth; ++x)
        m_sourceRow[static_cast<std::size_t>(x)] = LoadFullPixel(source + x * 3);
    m_sourceRow[static_cast<std::size_t>(sourceWidth)] = m_sourceRow[static_cast<std::size_t>(sourceWidth - 1)];
    const std::uint32_t* widened = m_sourceRow.data();
    m_own.resize(count);
    m_next.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        m_own[i] = widened[m_columns[i].sourceColumn];
        m_next[i] = widened[m_columns[i].sourceColumn + 1];
    }
    MixColumns(m_own.data(), m_next.data(), m_weightLanes.data(), count, row.pixels.data());
    return row;
}

void CKtSmoothViewScaler::Scale(const KtViewSurface& view, const BYTE* const* sourceRows, int sourceWidth,
                                int sourceHeight, const RECT& area, RECT* written)
{
    *written = kNothingWritten;
    RECT source;
    if (view.pixels == nullptr || sourceRows == nullptr || view.width <= 0 || view.height <= 0 ||
        !ClipArea(area, sourceWidth, sourceHeight, &source)) {
        return;
    }
    const int kx = ScaleFactor1024(view.width, sourceWidth);
    const int ky = ScaleFactor1024(view.height, sourceHeight);
    // Every view pixel whose two source columns and rows touch the area, with a pixel to spare
    // for the rounding of the steps.
    const int x0 = std::max(0, (static_cast<int>(source.left) - 1) * kx / 1024);
    const int x1 = std::min(view.width - 1, (static_cast<int>(source.right) + 1) * kx / 1024 + 1);
    const int y0 = std::max(0, (static_cast<int>(source.top) - 1) * ky / 1024);
    const int y1 = std::min(view.height - 1, (static_cast<int>(source.bottom) + 1) * ky / 1024 + 1);
    PrepareColumns(view.width, sourceWidth, x0, x1);
    for (CRow& row : m_rows) {
        row.sourceRow = -1;  // The back buffer has changed since the last call.
    }
    const int stepY = 1048576 / ky;
    const std::size_t count = static_cast<std::size_t>(x1 - x0 + 1);
    for (int y = y0; y <= y1; ++y) {
        const int position = y * stepY;
        const int upperRow = std::min(position / 1024, sourceHeight - 1);
        const int lowerRow = std::min(upperRow + 1, sourceHeight - 1);
        const std::uint32_t lowerWeight = static_cast<std::uint32_t>(Weight256(position % 1024));
        const CRow& upper = Interpolated(sourceRows, upperRow, lowerRow, x0, x1);
        const CRow& lower = Interpolated(sourceRows, lowerRow, upperRow, x0, x1);
        MixRows(upper.pixels.data(), lower.pixels.data(), lowerWeight, count, ViewRow(view, y) + x0);
    }
    *written = RECT{x0, y0, x1, y1};
}
