// The blits: one worker per destination format, source format and angle, instantiated from one
// template walk, so the inner loops carry no format test and no indirect call.
#include "framework/render/surface.h"

#include "framework/render/pixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

using namespace kt_pixel;

namespace {

// Walk and the per-pixel operations reach pixels only through the interface shared by F24 and F16.
// Load and Store move a raw value, Widen turns it into a COLORREF with red in the low byte, and
// Pack turns it back. A further format needs the same members, plus new cases in RunForFormats and
// in BltStretch.
struct F24 {
    static constexpr int kBytes = 3;
    static constexpr std::uint32_t kMask = 0xFFFFFF;
    static std::uint32_t Load(const BYTE* p) { return Load24(p); }
    static void Store(BYTE* p, std::uint32_t v) { Store24(p, v); }
    // The raw 24-bit value serves as a COLORREF unchanged, so widening costs nothing and loses
    // nothing.
    static COLORREF Widen(std::uint32_t v) { return v; }
    static std::uint32_t Pack(COLORREF c) { return c & 0xFFFFFF; }
};

struct F16 {
    static constexpr int kBytes = 2;
    // Only the low 16 bits belong to a pixel. The bitwise operations cut their results with this
    // mask before storing.
    static constexpr std::uint32_t kMask = 0xFFFF;
    static std::uint32_t Load(const BYTE* p) { return Load16(p); }
    static void Store(BYTE* p, std::uint32_t v) { Store16(p, static_cast<std::uint16_t>(v)); }
    static COLORREF Widen(std::uint32_t v) { return From565(v); }
    static std::uint32_t Pack(COLORREF c) { return To565(c); }
};

// A source value in the destination's format.
template <class D, class S>
std::uint32_t Convert(std::uint32_t value)
{
    // Equal formats skip the trip through COLORREF, so a 16-bit pixel reaches a 16-bit destination
    // bit for bit. Only mixed pairs pay for widening and packing.
    if constexpr (std::is_same_v<D, S>)
        return value;
    else
        return D::Pack(S::Widen(value));
}

// The source value that a keyed blit skips, in the source's raw form.
template <class S>
std::uint32_t RawKey(const CSurface& source)
{
    // The key has to be in the form S::Load returns, because the operations compare before any
    // conversion. For 24-bit sources the mask drops the top byte of the stored key, which a
    // three-byte pixel cannot hold.
    if constexpr (std::is_same_v<S, F16>)
        return source.GetColorKey16();
    else
        return source.GetColorKey() & 0xFFFFFF;
}

inline std::uint32_t Blend(COLORREF source, COLORREF destination, int weight, int scale)
{
    // The two weights add up to scale, so weight 0 returns the destination and weight equal to
    // scale returns the source, both exactly. The division truncates. Source 200 over destination
    // 100 with weight 64 of 128 gives (12800 + 6400) / 128 = 150. A weight outside 0 to scale
    // would make one factor negative, so callers clamp alpha first.
    const int inverse = scale - weight;
    const int red = (static_cast<int>(source & 0xFF) * weight + static_cast<int>(destination & 0xFF) * inverse) / scale;
    const int green = (static_cast<int>((source >> 8) & 0xFF) * weight + static_cast<int>((destination >> 8) & 0xFF) * inverse) / scale;
    const int blue = (static_cast<int>((source >> 16) & 0xFF) * weight + static_cast<int>((destination >> 16) & 0xFF) * inverse) / scale;
    return MakeColor(red, green, blue);
}

// --- Per-pixel operations: operator()(destination pixel, source pixel) ---

template <class D, class S>
struct OpCopy {
    // Carries no state, so RunForFormats builds it from an empty argument list.
    void operator()(BYTE* d, const BYTE* s) const { D::Store(d, Convert<D, S>(S::Load(s))); }
};

template <class D, class S>
struct OpKeyed {
    std::uint32_t key;
    void operator()(BYTE* d, const BYTE* s) const
    {
        // The test uses the unconverted source value. Converting first could make different 24-bit
        // colours equal in 565 and skip pixels that are not the key.
        const std::uint32_t value = S::Load(s);
        if (value != key)
            D::Store(d, Convert<D, S>(value));
    }
};

struct ModeNot {
    // The destination value is ignored. Inverting also sets the bits above the pixel, which the
    // kMask step in the calling operation removes.
    static std::uint32_t Apply(std::uint32_t s, std::uint32_t) { return ~s; }
};
struct ModeAnd {
    static std::uint32_t Apply(std::uint32_t s, std::uint32_t d) { return s & d; }
};
struct ModeOr {
    static std::uint32_t Apply(std::uint32_t s, std::uint32_t d) { return s | d; }
};
struct ModeAndNot {
    // Keeps the source bits that are clear in the destination, the same as s & ~d. With s = 1100
    // and d = 1010 the OR is 1110, and the XOR with d leaves 0100.
    static std::uint32_t Apply(std::uint32_t s, std::uint32_t d) { return (s | d) ^ d; }
};
struct ModeXor {
    static std::uint32_t Apply(std::uint32_t s, std::uint32_t d) { return s ^ d; }
};

// The mode is bound on the outer template so that the inner Op and KeyedOp take just <D, S>, the
// shape RunForFormats accepts as a template argument.
template <class Mode>
struct BitwiseOp {
    template <class D, class S>
    struct Op {
        std::uint32_t key;  // Used by the keyed form only.
        void operator()(BYTE* d, const BYTE* s) const
        {
            // The source is converted first, so the mode combines two values in the destination's
            // format. On a 16-bit destination it therefore works on packed 565 bits, not on 8-bit
            // channels.
            const std::uint32_t value = Convert<D, S>(S::Load(s));
            D::Store(d, Mode::Apply(value, D::Load(d)) & D::kMask);
        }
    };
    template <class D, class S>
    struct KeyedOp {
        std::uint32_t key;
        void operator()(BYTE* d, const BYTE* s) const
        {
            // The raw value is kept for the key test and converted only for pixels that pass it.
            const std::uint32_t raw = S::Load(s);
            if (raw == key)
                return;
            D::Store(d, Mode::Apply(Convert<D, S>(raw), D::Load(d)) & D::kMask);
        }
    };
};

// Alpha with a 7-bit weight (the plain raster-operation blit).
template <class D, class S>
struct OpAlpha7 {
    // Ranges from 0 to 128, where 128 means the source alone. BltRop derives it from the source's
    // percent alpha.
    int weight;
    void operator()(BYTE* d, const BYTE* s) const
    {
        // The source goes through the destination format before blending. On a 16-bit destination
        // both inputs then have 565 precision, and a 24-bit source loses its low bits before the
        // blend rather than after it.
        const COLORREF source = D::Widen(Convert<D, S>(S::Load(s)));
        D::Store(d, D::Pack(Blend(source, D::Widen(D::Load(d)), weight, 128)));
    }
};

// Alpha in percent (the keyed raster-operation blit).
template <class D, class S>
struct OpKeyedAlpha {
    std::uint32_t key;
    // Ranges from 0 to 100 and is used directly as the weight with a scale of 100, so 25 takes a
    // quarter of the source and three quarters of the destination.
    int alpha;
    void operator()(BYTE* d, const BYTE* s) const
    {
        const std::uint32_t raw = S::Load(s);
        if (raw == key)
            return;
        const COLORREF source = D::Widen(Convert<D, S>(raw));
        D::Store(d, D::Pack(Blend(source, D::Widen(D::Load(d)), alpha, 100)));
    }
};

// Source plus signed deltas, clamped; the destination's old value is not used.
template <class D, class S>
struct OpKeyedAdd {
    // RunForFormats fills these members by position, so their order must match the arguments
    // BltRopKeyed passes: key, red, green, blue.
    std::uint32_t key;
    int deltaRed;
    int deltaGreen;
    int deltaBlue;
    void operator()(BYTE* d, const BYTE* s) const
    {
        const std::uint32_t raw = S::Load(s);
        if (raw == key)
            return;
        // Widens straight from the source format, so the deltas act on full 8-bit channels and
        // precision is lost only in the final Pack.
        const COLORREF source = S::Widen(raw);
        // Each channel becomes a signed int before its delta is added, so a negative delta can
        // take the sum below zero for the clamp to catch instead of wrapping round.
        const COLORREF sum = MakeColor(ClampChannel(static_cast<int>(source & 0xFF) + deltaRed),
                                       ClampChannel(static_cast<int>((source >> 8) & 0xFF) + deltaGreen),
                                       ClampChannel(static_cast<int>((source >> 16) & 0xFF) + deltaBlue));
        D::Store(d, D::Pack(sum));
    }
};

// --- Geometry ---

struct BlitPlan {
    // All four edges are inclusive: left 10 and right 10 describe one column.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int sourceX = 0;
    int sourceY = 0;
    // Counted along the source, so for a quarter turn columns is the height of the destination
    // rectangle and rows is its width.
    int columns = 0;  // Source columns and rows walked.
    int rows = 0;
};

bool IsValidAngle(int angle)
{
    // Angle 1 stands for upright. Zero is refused here because ResolveAngle has already replaced
    // it with the destination's own angle.
    return angle == 1 || angle == 90 || angle == -90 || angle == 180;
}

// Shortens the destination rectangle so the source is not overrun and clips it to the destination
// buffer, moving the source origin with every edge that moves; false when nothing is left.
bool PlanBlit(const CSurface& destination, const CSurface& source, int left, int top, int right, int bottom,
              int sourceX, int sourceY, int angle, BlitPlan& plan)
{
    if (destination.GetRows() == nullptr || source.GetRows() == nullptr)
        return false;
    // A negative source origin: the missing source columns or rows move the matching edge.
    if (sourceX < 0) {
        // The edge to move is the one where source column 0 lands: left when upright, top at 90,
        // bottom at -90, right at 180. At 90 degrees, sourceX -5 with top 10 becomes sourceX 0
        // with top 15.
        const int skip = -sourceX;
        if (angle == 1) left += skip;
        else if (angle == 90) top += skip;
        else if (angle == -90) bottom -= skip;
        else right -= skip;
        sourceX = 0;
    }
    if (sourceY < 0) {
        // Source row 0 lands on the top edge when upright, on the right at 90, on the left at -90
        // and on the bottom at 180, so that edge gives way.
        const int skip = -sourceY;
        if (angle == 1) top += skip;
        else if (angle == 90) right -= skip;
        else if (angle == -90) left += skip;
        else bottom -= skip;
        sourceY = 0;
    }
    // What remains of the source after its origin. If the origin lies beyond the source, the count
    // is zero or less, the trimming below crosses the edges over, and the final test rejects the
    // blit.
    const int sourceColumns = source.GetBufferWidth() - sourceX;
    const int sourceRows = source.GetBufferHeight() - sourceY;
    // The edge holding the first source pixel stays put and the opposite edge is pulled in.
    // Upright, left 10 and right 109 with 50 source columns gives right 59. At 90 degrees, right
    // 99 with 40 source rows gives a left of at least 60. This has to come before the clipping
    // below, which moves the source origin and would leave both counts out of date.
    switch (angle) {
    case 1:
        right = std::min(right, left + sourceColumns - 1);
        bottom = std::min(bottom, top + sourceRows - 1);
        break;
    case 90:
        bottom = std::min(bottom, top + sourceColumns - 1);
        left = std::max(left, right - sourceRows + 1);
        break;
    case -90:
        top = std::max(top, bottom - sourceColumns + 1);
        right = std::min(right, left + sourceRows - 1);
        break;
    default:
        left = std::max(left, right - sourceColumns + 1);
        top = std::max(top, bottom - sourceRows + 1);
        break;
    }
    const int maxX = destination.GetBufferWidth() - 1;
    const int maxY = destination.GetBufferHeight() - 1;
    // Clipping an edge where the source starts must advance the source origin by the same amount,
    // or the picture would shift. Clipping an edge where it ends just drops pixels. Upright, left
    // -3 becomes 0 and sourceX grows by 3, while a right edge past maxX is simply cut.
    switch (angle) {
    case 1:
        if (left < 0) { sourceX -= left; left = 0; }
        if (top < 0) { sourceY -= top; top = 0; }
        right = std::min(right, maxX);
        bottom = std::min(bottom, maxY);
        break;
    case 90:
        if (top < 0) { sourceX -= top; top = 0; }
        if (right > maxX) { sourceY += right - maxX; right = maxX; }
        left = std::max(left, 0);
        bottom = std::min(bottom, maxY);
        break;
    case -90:
        if (left < 0) { sourceY -= left; left = 0; }
        if (bottom > maxY) { sourceX += bottom - maxY; bottom = maxY; }
        top = std::max(top, 0);
        right = std::min(right, maxX);
        break;
    default:
        if (right > maxX) { sourceX += right - maxX; right = maxX; }
        if (bottom > maxY) { sourceY += bottom - maxY; bottom = maxY; }
        left = std::max(left, 0);
        top = std::max(top, 0);
        break;
    }
    if (left > right || top > bottom)
        return false;
    plan = BlitPlan{left, top, right, bottom, sourceX, sourceY, 0, 0};
    // A quarter turn lays source columns along the destination's height, so the two extents change
    // places.
    const bool quarter = angle == 90 || angle == -90;
    plan.columns = quarter ? bottom - top + 1 : right - left + 1;
    plan.rows = quarter ? right - left + 1 : bottom - top + 1;
    return plan.columns > 0 && plan.rows > 0;
}

// Walks the source rectangle in order; the destination pointer moves by one pixel or one row per
// source column and per source row as the angle says.
template <class D, class S, int Angle, class Op>
void Walk(CSurface& destination, const CSurface& source, const BlitPlan& plan, const Op& op)
{
    // Signed, because several angles step backwards through the buffer and the negated pitch must
    // stay negative.
    const std::ptrdiff_t pitch = destination.GetPitch();
    BYTE* const* rows = destination.GetRows();
    BYTE* start;
    std::ptrdiff_t stepColumn;
    std::ptrdiff_t stepRow;
    // Each branch picks the corner where source pixel (plan.sourceX, plan.sourceY) lands and the
    // two byte steps leading away from it. At 90 degrees on a 24-bit surface with right 99, the
    // walk starts at x 99, each source column moves one pitch down, and each source row moves
    // three bytes left, to x 98.
    if constexpr (Angle == 1) {
        start = rows[plan.top] + plan.left * D::kBytes;
        stepColumn = D::kBytes;
        stepRow = pitch;
    } else if constexpr (Angle == 90) {
        start = rows[plan.top] + plan.right * D::kBytes;
        stepColumn = pitch;
        stepRow = -D::kBytes;
    } else if constexpr (Angle == -90) {
        start = rows[plan.bottom] + plan.left * D::kBytes;
        stepColumn = -pitch;
        stepRow = D::kBytes;
    } else {
        start = rows[plan.bottom] + plan.right * D::kBytes;
        stepColumn = -D::kBytes;
        stepRow = -pitch;
    }
    // Source rows are looked up in the row table one by one, while the destination is stepped by
    // pitch from a single start address. Destination rows must therefore lie exactly one pitch
    // apart.
    BYTE* const* sourceRows = source.GetRows();
    for (int j = 0; j < plan.rows; ++j) {
        const BYTE* s = sourceRows[plan.sourceY + j] + plan.sourceX * S::kBytes;
        // Worked out afresh from start for each row, because the inner loop has already moved d
        // along all the columns.
        BYTE* d = start + j * stepRow;
        for (int i = 0; i < plan.columns; ++i, d += stepColumn, s += S::kBytes)
            op(d, s);
    }
}

template <class D, class S, class Op>
void WalkAngle(CSurface& destination, const CSurface& source, const BlitPlan& plan, int angle, const Op& op)
{
    // Turns the run-time angle into a template argument once per blit. The default branch can
    // stand for 180 because Dispatch lets through only the four valid angles.
    switch (angle) {
    case 1:
        Walk<D, S, 1>(destination, source, plan, op);
        break;
    case 90:
        Walk<D, S, 90>(destination, source, plan, op);
        break;
    case -90:
        Walk<D, S, -90>(destination, source, plan, op);
        break;
    default:
        Walk<D, S, 180>(destination, source, plan, op);
        break;
    }
}

// Runs OpT<D, S>{args...} for the surfaces' format pair; false for an unsupported format.
template <template <class, class> class OpT, class... Args>
bool RunForFormats(CSurface& destination, const CSurface& source, const BlitPlan& plan, int angle, Args... args)
{
    // Destination bytes give the tens and source bytes the units, so 32 is a 16-bit source drawn
    // on a 24-bit destination and 23 is the reverse.
    const int pair = destination.GetBytesPerPixel() * 10 + source.GetBytesPerPixel();
    switch (pair) {
    case 33:
        // The operation is built by aggregate initialisation, so args must come in the order of
        // its members, with matching types because braces refuse narrowing.
        WalkAngle<F24, F24>(destination, source, plan, angle, OpT<F24, F24>{args...});
        return true;
    case 32:
        WalkAngle<F24, F16>(destination, source, plan, angle, OpT<F24, F16>{args...});
        return true;
    case 22:
        WalkAngle<F16, F16>(destination, source, plan, angle, OpT<F16, F16>{args...});
        return true;
    case 23:
        WalkAngle<F16, F24>(destination, source, plan, angle, OpT<F16, F24>{args...});
        return true;
    default:
        // Becomes a null result in Dispatch, which tells the caller that nothing was drawn.
        return false;
    }
}

std::uint32_t SourceRawKey(const CSurface& source)
{
    // Any depth other than two bytes takes the 24-bit key. For unsupported depths the choice has
    // no effect, since RunForFormats refuses them before a pixel is read.
    return source.GetBytesPerPixel() == 2 ? RawKey<F16>(source) : RawKey<F24>(source);
}

// A same-format upright copy moves whole rows.
void CopyRows(CSurface& destination, const CSurface& source, const BlitPlan& plan)
{
    const int bytes = destination.GetBytesPerPixel();
    // Upright, columns is the destination width, so this is the byte length of one clipped row
    // without any padding.
    const std::size_t count = static_cast<std::size_t>(plan.columns) * static_cast<std::size_t>(bytes);
    // Both sides go through their row tables, so the two pitches may differ. Using memmove lets
    // the two spans of a row overlap, as when a surface is shifted sideways onto itself.
    for (int j = 0; j < plan.rows; ++j)
        std::memmove(destination.GetRows()[plan.top + j] + plan.left * bytes,
                     source.GetRows()[plan.sourceY + j] + plan.sourceX * bytes, count);
}

template <class Mode>
bool RunBitwise(CSurface& destination, const CSurface& source, const BlitPlan& plan, int angle, bool keyed,
                std::uint32_t key)
{
    // The key is passed in both cases because Op and KeyedOp have the same single member. Op never
    // reads it.
    if (keyed)
        return RunForFormats<BitwiseOp<Mode>::template KeyedOp>(destination, source, plan, angle, key);
    return RunForFormats<BitwiseOp<Mode>::template Op>(destination, source, plan, angle, key);
}

bool RunBitwiseMode(int mode, CSurface& destination, const CSurface& source, const BlitPlan& plan, int angle,
                    bool keyed, std::uint32_t key)
{
    // Covers the five bitwise modes only. Alpha and, in the keyed blit, add are picked out by the
    // callers first; another mode ends here as false and draws nothing.
    switch (mode) {
    case KT_ROP_NOT:
        return RunBitwise<ModeNot>(destination, source, plan, angle, keyed, key);
    case KT_ROP_AND:
        return RunBitwise<ModeAnd>(destination, source, plan, angle, keyed, key);
    case KT_ROP_OR:
        return RunBitwise<ModeOr>(destination, source, plan, angle, keyed, key);
    case KT_ROP_ANDNOT:
        return RunBitwise<ModeAndNot>(destination, source, plan, angle, keyed, key);
    case KT_ROP_XOR:
        return RunBitwise<ModeXor>(destination, source, plan, angle, keyed, key);
    default:
        return false;
    }
}

int ClampPercent(int alpha)
{
    // Keeps the weights derived from a surface's alpha inside the range that Blend needs.
    return std::clamp(alpha, 0, 100);
}

// One blit dispatcher: holds the frame buffer for display surfaces, plans the rectangle and runs
// the worker; answers the destination's pixels, or null when nothing was drawn.
template <class Worker>
BYTE* Dispatch(CSurface* destination, CSurface* source, int left, int top, int right, int bottom, int sourceX,
               int sourceY, int angle, Worker worker)
{
    // Checked before any lock is taken, so a refused call never touches the display. The callers
    // pass their own this as destination, so only source is tested for null.
    if (source == nullptr || !IsValidAngle(angle))
        return nullptr;
    // Both lock objects live until the function returns, so the row tables read by PlanBlit, the
    // pixel work and the final GetPixels all happen while they are held.
    CKtSurfaceDisplayLock destinationLock(destination);
    if (!destinationLock.Ok())
        return nullptr;
    CKtSurfaceDisplayLock sourceLock(source, true);
    if (!sourceLock.Ok())
        return nullptr;
    BlitPlan plan;
    if (!PlanBlit(*destination, *source, left, top, right, bottom, sourceX, sourceY, angle, plan))
        return nullptr;
    // The worker runs only with a plan that has at least one column and one row, all inside both
    // buffers, so the walks need no bounds checks.
    if (!worker(plan))
        return nullptr;
    return destination->GetPixels();
}

int ResolveAngle(const CSurface& destination, int angle)
{
    // An angle of 0 asks for the destination's own orientation. If that is not a valid angle
    // either, Dispatch refuses the blit.
    return angle == 0 ? destination.GetAngle() : angle;
}

}  // namespace

BYTE* CSurface::Blt(int left, int top, int right, int bottom, CSurface* source, int sourceX, int sourceY, int angle)
{
    angle = ResolveAngle(*this, angle);
    // The lambda captures by reference, which works because Dispatch calls it before returning. It
    // also reads source only after Dispatch has checked it for null.
    return Dispatch(this, source, left, top, right, bottom, sourceX, sourceY, angle, [&](const BlitPlan& plan) {
        // Only an upright copy keeps source rows contiguous in the destination. Equal depths other
        // than 2 and 3 go on to RunForFormats, which rejects them.
        if (angle == 1 && m_bytesPerPixel == source->m_bytesPerPixel && (m_bytesPerPixel == 2 || m_bytesPerPixel == 3)) {
            CopyRows(*this, *source, plan);
            return true;
        }
        return RunForFormats<OpCopy>(*this, *source, plan, angle);
    });
}

BYTE* CSurface::BltKeyed(int left, int top, int right, int bottom, CSurface* source, int sourceX, int sourceY,
                         int angle)
{
    // Tested here as well as in Dispatch because the key is read first. A source without a key
    // draws nothing; it does not fall back to a plain copy.
    if (source == nullptr || IsNoKey(source->m_colorKey))
        return nullptr;
    angle = ResolveAngle(*this, angle);
    const std::uint32_t key = SourceRawKey(*source);
    return Dispatch(this, source, left, top, right, bottom, sourceX, sourceY, angle, [&](const BlitPlan& plan) {
        return RunForFormats<OpKeyed>(*this, *source, plan, angle, key);
    });
}

BYTE* CSurface::BltRop(int left, int top, int right, int bottom, CSurface* source, int sourceX, int sourceY, int mode,
                       int angle)
{
    // The alpha comes from the source surface and is read before Dispatch, hence the early null
    // test. An alpha of 50 gives weight 64, 33 gives 4224 / 100 = 42, and 100 gives the full 128.
    if (source == nullptr)
        return nullptr;
    angle = ResolveAngle(*this, angle);
    // The 7-bit weight: trunc(alpha * 128 / 100).
    const int weight = ClampPercent(source->m_alpha) * 128 / 100;
    return Dispatch(this, source, left, top, right, bottom, sourceX, sourceY, angle, [&](const BlitPlan& plan) {
        if (mode == KT_ROP_ALPHA)
            return RunForFormats<OpAlpha7>(*this, *source, plan, angle, weight);
        // The unkeyed operation still has a key member, so a zero fills the place and is not
        // compared with anything.
        return RunBitwiseMode(mode, *this, *source, plan, angle, false, 0u);
    });
}

// Here mode comes before sourceX, while BltRop takes it after sourceY. All of them are int, so
// arguments in the wrong order still compile.
BYTE* CSurface::BltRopKeyed(int left, int top, int right, int bottom, CSurface* source, int mode, int sourceX,
                            int sourceY, int deltaRed, int deltaGreen, int deltaBlue)
{
    if (source == nullptr || IsNoKey(source->m_colorKey))
        return nullptr;
    // There is no angle parameter; the destination's own angle is always used and must be one of
    // the four valid ones.
    const int angle = m_angle;
    const std::uint32_t key = SourceRawKey(*source);
    const int alpha = ClampPercent(source->m_alpha);
    return Dispatch(this, source, left, top, right, bottom, sourceX, sourceY, angle, [&](const BlitPlan& plan) {
        if (mode == KT_ROP_ALPHA)
            return RunForFormats<OpKeyedAlpha>(*this, *source, plan, angle, key, alpha);
        // The deltas matter for this mode only; the others ignore them.
        if (mode == KT_ROP_ADD)
            return RunForFormats<OpKeyedAdd>(*this, *source, plan, angle, key, deltaRed, deltaGreen, deltaBlue);
        return RunBitwiseMode(mode, *this, *source, plan, angle, true, key);
    });
}

// --- Stretch ---

namespace {

// The index nearest to a position; halves go up.
int Nearest(double position)
{
    // For 2.4 the ceiling is 3 and the gap 0.6, so the result is 2. For 2.5 the gap is exactly 0.5
    // and the result is 3. A whole number returns itself.
    const double ceiling = std::ceil(position);
    return (ceiling - position > 0.5) ? static_cast<int>(ceiling) - 1 : static_cast<int>(ceiling);
}

template <class D, class S>
void StretchWorker(CSurface& destination, const CSurface& source, int left, int top, int right, int bottom,
                   int sourceLeft, int sourceTop, int sourceRight, int sourceBottom)
{
    const int columns = right - left + 1;
    const int rows = bottom - top + 1;
    // The destination edges are inclusive, hence the + 1 in columns, but the source span is a
    // plain difference. Source 0 to 2 over four columns gives a step of 0.5, positions 0, 0.5, 1,
    // 1.5 and source columns 0, 1, 1, 2. If sourceRight is less than sourceLeft the step is
    // negative and the picture is mirrored.
    const double stepX = static_cast<double>(sourceRight - sourceLeft) / columns;
    const double stepY = static_cast<double>(sourceBottom - sourceTop) / rows;
    const int destinationWidth = destination.GetBufferWidth();
    const int destinationHeight = destination.GetBufferHeight();
    const int sourceWidth = source.GetBufferWidth();
    const int sourceHeight = source.GetBufferHeight();
    double positionY = 0.0;
    // The position advances in the loop header, so rows skipped by continue still count. A partly
    // hidden stretch then keeps the same sampling as a fully visible one.
    for (int j = 0; j < rows; ++j, positionY += stepY) {
        const int y = top + j;
        const int sourceRow = sourceTop + Nearest(positionY);
        if (y < 0 || y >= destinationHeight || sourceRow < 0 || sourceRow >= sourceHeight)
            continue;
        const BYTE* sourceLine = source.GetRows()[sourceRow];
        BYTE* destinationLine = destination.GetRows()[y];
        double positionX = 0.0;
        for (int i = 0; i < columns; ++i, positionX += stepX) {
            const int x = left + i;
            const int sourceColumn = sourceLeft + Nearest(positionX);
            // Clipping is done pixel by pixel on both surfaces, so either rectangle may reach
            // outside its buffer; such pixels are left as they were.
            if (x < 0 || x >= destinationWidth || sourceColumn < 0 || sourceColumn >= sourceWidth)
                continue;
            D::Store(destinationLine + x * D::kBytes, Convert<D, S>(S::Load(sourceLine + sourceColumn * S::kBytes)));
        }
    }
}

}  // namespace

void CSurface::BltStretch(int left, int top, int right, int bottom, CSurface* source, int sourceLeft, int sourceTop,
                          int sourceRight, int sourceBottom)
{
    // Rejecting crossed edges guarantees at least one row and one column, which StretchWorker
    // divides by.
    if (source == nullptr || left > right || top > bottom)
        return;
    CKtSurfaceDisplayLock destinationLock(this);
    if (!destinationLock.Ok())
        return;
    CKtSurfaceDisplayLock sourceLock(source, true);
    // The row tables are tested only after both locks have succeeded.
    if (!sourceLock.Ok() || m_rows == nullptr || source->m_rows == nullptr)
        return;
    // Uses the same destination-tens, source-units code as RunForFormats. The stretch takes no
    // key, alpha or angle.
    const int pair = m_bytesPerPixel * 10 + source->m_bytesPerPixel;
    switch (pair) {
    case 33:
        StretchWorker<F24, F24>(*this, *source, left, top, right, bottom, sourceLeft, sourceTop, sourceRight, sourceBottom);
        break;
    case 32:
        StretchWorker<F24, F16>(*this, *source, left, top, right, bottom, sourceLeft, sourceTop, sourceRight, sourceBottom);
        break;
    case 22:
        StretchWorker<F16, F16>(*this, *source, left, top, right, bottom, sourceLeft, sourceTop, sourceRight, sourceBottom);
        break;
    case 23:
        StretchWorker<F16, F24>(*this, *source, left, top, right, bottom, sourceLeft, sourceTop, sourceRight, sourceBottom);
        break;
    default:
        break;
    }
}
