/*
 * Holds a block of pixels and draws fills, blends and single pixels into it, translating between
 * logical coordinates, which follow the surface's angle, and the buffer's own rows. A memory
 * surface releases its block with free, while a display surface borrows the frame buffer under a
 * lock. Drawing goes through a table of row pointers, so a new buffer, pitch or height needs
 * BuildRows. LogicalToBuffer clips and turns rectangles but fails without pixels, so on a display
 * the CKtSurfaceDisplayLock must come first.
 */
#include "framework/render/surface.h"

#include "framework/render/pixel.h"
#include "framework/render/video_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace kt_pixel;

namespace {

// Angle 0 is stored as 1, which matches no turned case in the switches below and so means
// unturned.
int NormaliseAngle(int angle)
{
    return angle == 0 ? 1 : angle;
}

}  // namespace

CSurface::CSurface(BYTE* pixels, int kind, int width, int height, int bytesPerPixel, int angle)
{
    Init(pixels, kind, width, height, bytesPerPixel, angle);
    BuildRows();
}

// Frees whatever a memory surface holds at this point, so a buffer lent through Attach must be
// swapped out first. A display surface that has pixels gives back its lock here.
CSurface::~CSurface()
{
    if (m_pixels != nullptr) {
        if (m_kind == KIND_MEMORY)
            std::free(m_pixels);
        else
            UnlockVideoBuffer();
    }
    delete[] m_rows;
}

// Rows are laid out without padding: 5 pixels of 3 bytes give a pitch of 15. Negative sizes become
// 0. The old pixels are not freed, and the row table is stale until BuildRows runs.
void CSurface::Init(BYTE* pixels, int kind, int width, int height, int bytesPerPixel, int angle)
{
    m_pixels = pixels;
    m_kind = kind;
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_bytesPerPixel = bytesPerPixel;
    m_pitch = m_width * bytesPerPixel;
    m_size = m_pitch * m_height;
    m_angle = NormaliseAngle(angle);
}

// Replaces the whole table, so a pointer taken earlier from GetRows is dead afterwards. Without
// pixels or height the table stays null, which LogicalToBuffer checks.
void CSurface::BuildRows()
{
    delete[] m_rows;
    m_rows = nullptr;
    if (m_pixels == nullptr || m_height <= 0)
        return;
    m_rows = new BYTE*[static_cast<std::size_t>(m_height)];
    for (int row = 0; row < m_height; ++row)
        m_rows[row] = m_pixels + static_cast<std::ptrdiff_t>(row) * m_pitch;
}

BYTE* CSurface::AllocPixels()
{
    if (m_kind == KIND_MEMORY) {
        // A buffer set before may be borrowed (Attach), so it is not freed here.
        m_pixels = m_size > 0 ? static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(m_size))) : nullptr;
    } else if (m_pixels == nullptr) {
        m_pixels = LockVideoBuffer();
    }
    BuildRows();
    return m_pixels;
}

// Swaps the pixel pointer without freeing anything; the caller takes over the returned buffer.
// Size and pitch stay, so the new buffer needs at least m_size bytes. Null drops the row table as
// well.
BYTE* CSurface::Attach(BYTE* buffer)
{
    BYTE* previous = m_pixels;
    m_pixels = buffer;
    BuildRows();
    return previous;
}

BYTE* CSurface::Reset(BYTE* pixels, int kind, int width, int height, int bytesPerPixel, int angle)
{
    BYTE* previous = m_pixels;
    Init(pixels, kind, width, height, bytesPerPixel, angle);
    SetColorKey(m_colorKey);
    BuildRows();
    return previous;
}

void CSurface::FreePixels()
{
    if (m_kind == KIND_MEMORY) {
        std::free(m_pixels);
        delete[] m_rows;
        m_rows = nullptr;
    } else if (m_pixels != nullptr) {
        UnlockVideoBuffer();
    }
    m_pixels = nullptr;
}

// Turns rows padded to a multiple of 4 bytes into packed ones: at width 5 they start 16 bytes
// apart and end up 15 apart. Nothing records that this was done, so it must run once per padded
// buffer. If the new block can't be allocated, pixels and pitch stay as they were.
int CSurface::PackRows()
{
    const int packed = m_width * 3;
    const int padded = (packed + 3) & ~3;
    if (m_bytesPerPixel != 3 || m_pixels == nullptr || packed == padded || m_kind != KIND_MEMORY)
        return m_pitch;
    BYTE* block = static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(packed) * static_cast<std::size_t>(m_height)));
    if (block == nullptr)
        return m_pitch;
    for (int row = 0; row < m_height; ++row)
        std::memcpy(block + static_cast<std::ptrdiff_t>(row) * packed, m_pixels + static_cast<std::ptrdiff_t>(row) * padded,
                    static_cast<std::size_t>(packed));
    std::free(m_pixels);
    m_pixels = block;
    m_pitch = packed;
    m_size = packed * m_height;
    BuildRows();
    return m_pitch;
}

int CSurface::GetWidth() const
{
    return (m_angle == 90 || m_angle == -90) ? m_height : m_width;
}

int CSurface::GetHeight() const
{
    return (m_angle == 90 || m_angle == -90) ? m_width : m_height;
}

COLORREF CSurface::SetColorKey(COLORREF key)
{
    const COLORREF previous = m_colorKey;
    // With no key the 16-bit form is 0, which is also black, so test m_colorKey to tell the two
    // apart.
    m_colorKey = key;
    // A 16-bit source compares raw values; the key's RGB565 form names the same colour.
    m_colorKey16 = IsNoKey(key) ? 0 : To565(key);
    return previous;
}

int CSurface::SetAlpha(int percent)
{
    const int previous = m_alpha;
    m_alpha = percent;
    return previous;
}

// Does no bounds check and needs the row table. On a 240 by 320 buffer at -90, logical (0, 0)
// lands at column 0, row 319, and logical (319, 239) at column 239, row 0.
BYTE* CSurface::PixelAddress(int x, int y) const
{
    int bufferX = x;
    int bufferY = y;
    switch (m_angle) {
    case -90:
        bufferX = y;
        bufferY = m_height - 1 - x;
        break;
    case 90:
        bufferX = m_width - 1 - y;
        bufferY = x;
        break;
    case 180:
        bufferX = m_width - 1 - x;
        bufferY = m_height - 1 - y;
        break;
    default:
        break;
    }
    return m_rows[bufferY] + bufferX * m_bytesPerPixel;
}

void CSurface::SetPixel(int x, int y, COLORREF colour)
{
    BYTE* pixel = PixelAddress(x, y);
    if (m_bytesPerPixel == 2)
        Store16(pixel, To565(colour));
    else
        Store24(pixel, colour);
}

COLORREF CSurface::GetPixel(int x, int y) const
{
    const BYTE* pixel = PixelAddress(x, y);
    return m_bytesPerPixel == 2 ? From565(Load16(pixel)) : Load24(pixel);
}

void CSurface::SetPixel16(int x, int y, WORD value)
{
    Store16(PixelAddress(x, y), value);
}

// Exchanges buffer rows from the outside in; of 5 rows, the middle one stays. On a quarter-turned
// surface this mirrors the logical picture left to right.
void CSurface::FlipVertical()
{
    if (m_pixels == nullptr || m_height < 2 || m_pitch <= 0)
        return;
    BYTE* temporary = static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(m_pitch)));
    if (temporary == nullptr)
        return;
    for (int top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(temporary, m_rows[top], static_cast<std::size_t>(m_pitch));
        std::memcpy(m_rows[top], m_rows[bottom], static_cast<std::size_t>(m_pitch));
        std::memcpy(m_rows[bottom], temporary, static_cast<std::size_t>(m_pitch));
    }
    std::free(temporary);
}

// Opposite edges change places where an axis is reversed, so an ordered rectangle stays ordered.
// At -90 with a buffer height of 320, (10, 20, 30, 40) becomes (20, 289, 40, 309). Nothing is
// clipped here.
void CSurface::RotateRect(RECT* rect) const
{
    const RECT in = *rect;
    const int w = m_width;
    const int h = m_height;
    switch (m_angle) {
    case -90:
        *rect = RECT{in.top, h - 1 - in.right, in.bottom, h - 1 - in.left};
        break;
    case 90:
        *rect = RECT{w - 1 - in.bottom, in.left, w - 1 - in.top, in.right};
        break;
    case 180:
        *rect = RECT{w - 1 - in.right, h - 1 - in.bottom, w - 1 - in.left, h - 1 - in.top};
        break;
    default:
        break;
    }
}

// Clips before turning, because GetWidth and GetHeight are logical sizes. The arguments may be
// changed even when the result is false, so don't reuse them then.
bool CSurface::LogicalToBuffer(int& left, int& top, int& right, int& bottom) const
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, GetWidth() - 1);
    bottom = std::min(bottom, GetHeight() - 1);
    if (left > right || top > bottom || m_pixels == nullptr || m_rows == nullptr)
        return false;
    RECT rect{left, top, right, bottom};
    RotateRect(&rect);
    left = rect.left;
    top = rect.top;
    right = rect.right;
    bottom = rect.bottom;
    return true;
}

// --- Fills and adds ---

void FillRect24(CSurface* surface, int left, int top, int right, int bottom, int red, int green, int blue)
{
    if (surface == nullptr || surface->GetBytesPerPixel() != 3)
        return;
    if (!surface->LogicalToBuffer(left, top, right, bottom))
        return;
    BYTE* const* rows = surface->GetRows();
    BYTE* first = rows[top] + left * 3;
    const int count = right - left + 1;
    for (int i = 0; i < count; ++i) {
        first[i * 3] = static_cast<BYTE>(blue);
        first[i * 3 + 1] = static_cast<BYTE>(green);
        first[i * 3 + 2] = static_cast<BYTE>(red);
    }
    for (int row = top + 1; row <= bottom; ++row)
        std::memcpy(rows[row] + left * 3, first, static_cast<std::size_t>(count) * 3);
}

void FillRect16(CSurface* surface, int left, int top, int right, int bottom, int red, int green, int blue)
{
    if (surface == nullptr || surface->GetBytesPerPixel() != 2)
        return;
    if (!surface->LogicalToBuffer(left, top, right, bottom))
        return;
    const std::uint16_t value = To565(red, green, blue);
    BYTE* const* rows = surface->GetRows();
    BYTE* first = rows[top] + left * 2;
    const int count = right - left + 1;
    for (int i = 0; i < count; ++i)
        Store16(first + i * 2, value);
    for (int row = top + 1; row <= bottom; ++row)
        std::memcpy(rows[row] + left * 2, first, static_cast<std::size_t>(count) * 2);
}

namespace {

// Per channel: (colour * alpha + destination * (100 - alpha)) / 100, truncated, as a table over
// the destination value so the loop does one look-up per byte.
struct CBlendTable {
    // With colour 200, alpha 25 and destination 100 the entry is (5000 + 7500) / 100 = 125. Alpha
    // must lie in 0 to 100, or entries could leave the byte range.
    BYTE channel[3][256];
    CBlendTable(int red, int green, int blue, int alpha)
    {
        const int colours[3] = {red & 0xFF, green & 0xFF, blue & 0xFF};
        for (int c = 0; c < 3; ++c)
            for (int d = 0; d < 256; ++d)
                channel[c][d] = static_cast<BYTE>((colours[c] * alpha + d * (100 - alpha)) / 100);
    }
};

// Saturates instead of wrapping: 250 with a delta of 20 gives 255, and 10 with -20 gives 0.
struct CAddTable {
    BYTE channel[3][256];
    CAddTable(int deltaRed, int deltaGreen, int deltaBlue)
    {
        const int deltas[3] = {deltaRed, deltaGreen, deltaBlue};
        for (int c = 0; c < 3; ++c)
            for (int d = 0; d < 256; ++d)
                channel[c][d] = static_cast<BYTE>(ClampChannel(d + deltas[c]));
    }
};

// Applies a per-channel table (index 0 red, 1 green, 2 blue) to a buffer rectangle.
void ApplyTable24(CSurface* surface, int left, int top, int right, int bottom, const BYTE (&table)[3][256])
{
    BYTE* const* rows = surface->GetRows();
    for (int row = top; row <= bottom; ++row) {
        BYTE* pixel = rows[row] + left * 3;
        for (int x = left; x <= right; ++x, pixel += 3) {
            pixel[0] = table[2][pixel[0]];
            pixel[1] = table[1][pixel[1]];
            pixel[2] = table[0][pixel[2]];
        }
    }
}

// Widens each pixel, looks up the 8-bit channels and narrows again, so results round down to what
// RGB565 holds: red 0x40 plus 7 is stored as 0x40, while 0x40 minus 1 becomes 0x38.
void ApplyTable16(CSurface* surface, int left, int top, int right, int bottom, const BYTE (&table)[3][256])
{
    BYTE* const* rows = surface->GetRows();
    for (int row = top; row <= bottom; ++row) {
        BYTE* pixel = rows[row] + left * 2;
        for (int x = left; x <= right; ++x, pixel += 2) {
            const COLORREF wide = From565(Load16(pixel));
            Store16(pixel, To565(table[0][wide & 0xFF], table[1][(wide >> 8) & 0xFF], table[2][(wide >> 16) & 0xFF]));
        }
    }
}

}  // namespace

void CSurface::FillRectAlpha(int left, int top, int right, int bottom, int red, int green, int blue, int alpha)
{
    alpha = std::clamp(alpha, 0, 100);
    if (alpha == 0)
        return;
    // Taken before the rectangle is mapped, since the lock is what gives a display surface its
    // pixels.
    CKtSurfaceDisplayLock lock(this);
    if (!lock.Ok())
        return;
    if (m_bytesPerPixel != 2 && m_bytesPerPixel != 3)
        return;
    // The solid fills map the rectangle themselves, so it must reach them in logical coordinates;
    // calling LogicalToBuffer first would turn it twice.
    if (alpha == 100) {
        if (m_bytesPerPixel == 3)
            FillRect24(this, left, top, right, bottom, red, green, blue);
        else
            FillRect16(this, left, top, right, bottom, red, green, blue);
        return;
    }
    if (!LogicalToBuffer(left, top, right, bottom))
        return;
    if (m_bytesPerPixel == 3) {
        const CBlendTable table(red, green, blue, alpha);
        ApplyTable24(this, left, top, right, bottom, table.channel);
    } else {
        // Cut to the precision of RGB565, so the colour enters the blend on the same scale as the
        // widened destination: red 0xFF counts as 0xF8.
        const CBlendTable table(red & 0xF8, green & 0xFC, blue & 0xF8, alpha);
        ApplyTable16(this, left, top, right, bottom, table.channel);
    }
}

void CSurface::AddColorRect(int left, int top, int right, int bottom, int deltaRed, int deltaGreen, int deltaBlue)
{
    CKtSurfaceDisplayLock lock(this);
    if (!lock.Ok())
        return;
    if (m_bytesPerPixel != 2 && m_bytesPerPixel != 3)
        return;
    if (!LogicalToBuffer(left, top, right, bottom))
        return;
    const CAddTable table(deltaRed, deltaGreen, deltaBlue);
    if (m_bytesPerPixel == 3)
        ApplyTable24(this, left, top, right, bottom, table.channel);
    else
        ApplyTable16(this, left, top, right, bottom, table.channel);
}

// --- Display locking ---

CKtSurfaceDisplayLock::CKtSurfaceDisplayLock(CSurface* surface, bool asSource)
    : m_surface(surface), m_asSource(asSource)
{
    if (surface == nullptr) {
        m_ok = false;
        return;
    }
    // A memory surface leaves here with m_ok true and m_locked false, so the destructor does
    // nothing for it.
    if (surface->m_kind != CSurface::KIND_DISPLAY)
        return;
    BYTE* frame = LockVideoBuffer();
    if (frame == nullptr) {
        m_ok = false;
        return;
    }
    m_locked = true;
    if (asSource) {
        surface->Attach(frame);
    } else if (surface->m_pixels != frame || surface->m_rows == nullptr) {
        surface->m_pixels = frame;
        surface->BuildRows();
    }
}

// Locks on one display surface must not nest: the end of the inner one clears the pixels under the
// outer one, and LogicalToBuffer then fails.
CKtSurfaceDisplayLock::~CKtSurfaceDisplayLock()
{
    if (!m_locked)
        return;
    UnlockVideoBuffer();
    if (m_asSource)
        m_surface->Attach(nullptr);
    else
        m_surface->m_pixels = nullptr;  // The row table stays: the frame buffer does not move.
}
