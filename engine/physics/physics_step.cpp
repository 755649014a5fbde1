// The simulation step and its per-ball operations. Every formula keeps its operation order and
// precision: both devices of an online table simulate the same shot and must agree to the bit.
// The step leaves out only work whose outcome is already known; each such place says why.
#include "engine/billiard_game.h"

#include "engine/ball.h"
#include "engine/ball_orientation.h"
#include "engine/billiard_host.h"
#include "engine/match_state.h"
#include "engine/physics/physics_constants.h"
#include "engine/vector_math.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::int32_t kSoundSoftClick = 6;
constexpr std::int32_t kSoundHardClick = 9;
constexpr std::int32_t kSoundCushion = 10;
constexpr std::int32_t kSoundCueBallOnRail = 5;
constexpr std::int32_t kSoundBallOnRail = 8;

float SqrtViaDouble(float value)
{
    return static_cast<float>(std::sqrt(static_cast<double>(value)));
}

// A component above 0.25 makes the speed at least 0.25: every rounding step of the speed (square,
// sum, root) is monotonic, and 0.25 squared and its root are exact. Such a ball cannot be slow
// enough to stop, and leaving out the root changes nothing.
inline bool TooFastToStop(const CBall& ball)
{
    return std::fabs(ball.vx) > 0.25f || std::fabs(ball.vy) > 0.25f;
}

// Inside this box neither the clamp nor the straight-cushion bounce acts: with 32 <= X <= 288 and
// 32 <= Y <= 142, X + 6 <= 294, X - 6 >= 26, Y + 6 <= 148 and Y - 6 >= 26 (rounding is monotonic
// and the bounds are exact), so every condition of both fails, whichever rows and columns apply.
// A NaN position is never inside.
inline bool InsideCushionQuietArea(const CBall& ball)
{
    return ball.x >= 32.0f && ball.x <= 288.0f && ball.y >= 32.0f && ball.y <= 142.0f;
}

// A ball's motion of one step, here with the step that applies it to every ball so that the step
// runs it without a call (a resting ball then costs a test, not a call).
[[gnu::always_inline]] inline void RollBall(CBall& ball)
{
    if (ball.atRest) {
        return;
    }
    ball.vx = ball.vx * kFriction;
    ball.vy = ball.vy * kFriction;
    ball.x = ball.vx + ball.x;
    ball.y = ball.vy + ball.y;
    RotateByRolling(ball.orientation, kBallRadius, -ball.vx, ball.vy);
}

}  // namespace

void CBall::Roll()
{
    RollBall(*this);
}

void CBall::Stop()
{
    vx = 0.0f;
    vy = 0.0f;
    atRest = true;
}

void CBilliardGame::StopIfSlow(CBall& ball)
{
    if (m_state.gamePhase == kPhaseBeforeFirstShot) {
        return;  // Nothing stops a ball this way before the first shot; the speed has no other use.
    }
    if (TooFastToStop(ball)) {
        return;
    }
    const float speed = SqrtViaDouble(ball.vy * ball.vy + ball.vx * ball.vx);
    if (speed <= kStopSpeed) {
        ball.Stop();
    }
}

void CBilliardGame::CollideBalls(int index)
{
    CBall* const balls = m_state.balls.data();
    const int count = m_state.ballCount;
    CBall& a = balls[index];
    // Every pair with an off-table ball is skipped, and nothing below takes a ball off the table.
    if (!a.onTable) {
        return;
    }
    // A's position is kept in locals for the scan and read again after each contact, which moves
    // it: the scan then sees exactly the values the pair test would read from the record.
    float ax = a.x;
    float ay = a.y;
    for (int j = index + 1; j < count; ++j) {
        const CBall& b = balls[j];
        if (!b.onTable) {
            continue;
        }
        const float dx = b.x - ax;
        const float dy = b.y - ay;
        // A ball more than 12 px away along either axis is farther than the contact distance;
        // skipping the square root then changes no result.
        if (std::fabs(dx) > 12.0f || std::fabs(dy) > 12.0f) {
            continue;
        }
        const float d = SqrtViaDouble(dy * dy + dx * dx);
        if (!(static_cast<double>(d) <= kContactDistance)) {
            continue;
        }
        ResolveContact(a, balls[j], dx, dy, d);
        ax = a.x;
        ay = a.y;
    }
}

namespace {

// Where a ball off the table stands in the position arrays: no pair test passes from there.
constexpr float kFarAway = 1.0e30f;

// The balls that might be in contact with a ball at (ax, ay), looked at from the group of four
// holding `first` up to `count`: bit j is set unless the squared distance of ball j, formed as the
// pair test forms it, exceeds 136 (a root above 11.66 then, while contact needs 11.64 or less).
// The pair test itself is then made in full on the records, so this scan only has to keep every
// ball that test could accept; a NaN distance is kept. Callers mask the bits they want.
[[gnu::always_inline]] inline std::uint32_t NearbyBalls(const std::array<float, kMaxBalls>& xs,
                                                        const std::array<float, kMaxBalls>& ys, float ax, float ay,
                                                        int first, int count)
{
    constexpr float kScanReachSquared = 136.0f;
    std::uint32_t mask = 0;
#if defined(__SSE2__)
    const __m128 centreX = _mm_set1_ps(ax);
    const __m128 centreY = _mm_set1_ps(ay);
    const __m128 reach = _mm_set1_ps(kScanReachSquared);
    for (int group = first / 4; group * 4 < count; ++group) {
        const __m128 dx = _mm_sub_ps(_mm_load_ps(xs.data() + group * 4), centreX);
        const __m128 dy = _mm_sub_ps(_mm_load_ps(ys.data() + group * 4), centreY);
        const __m128 squared = _mm_add_ps(_mm_mul_ps(dy, dy), _mm_mul_ps(dx, dx));
        mask |= static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmpngt_ps(squared, reach))) << (group * 4);
    }
#else
    for (int j = first; j < count; ++j) {
        const float dx = xs[static_cast<std::size_t>(j)] - ax;
        const float dy = ys[static_cast<std::size_t>(j)] - ay;
        mask |= static_cast<std::uint32_t>(!(dy * dy + dx * dx > kScanReachSquared)) << j;
    }
#endif
    return mask;
}

// The balls after `index` among the first `count`.
inline std::uint32_t LaterBalls(int index, int count)
{
    return ((std::uint32_t{1} << count) - 1) & ~((std::uint32_t{2} << index) - 1);
}

// Stop would write exactly what the ball already holds: at rest, both components +0.
inline bool RestsWithoutSpeed(const CBall& ball)
{
    return ball.atRest && std::bit_cast<std::uint32_t>(ball.vx) == 0 && std::bit_cast<std::uint32_t>(ball.vy) == 0;
}

}  // namespace

void CBilliardGame::FillBallPositions(CBallPositions& positions) const
{
    positions.x.fill(kFarAway);
    positions.y.fill(kFarAway);
    const int count = std::min(m_state.ballCount, kMaxBalls);
    for (int i = 0; i < count; ++i) {
        const CBall& ball = m_state.balls[static_cast<std::size_t>(i)];
        if (ball.onTable) {
            positions.x[static_cast<std::size_t>(i)] = ball.x;
            positions.y[static_cast<std::size_t>(i)] = ball.y;
        }
    }
}

void CBilliardGame::CollideBallsFrom(int index, std::uint32_t candidates, CBallPositions& positions)
{
    // The pairs with the later balls, in the same order as CollideBalls, each tested in full.
    CBall* const balls = m_state.balls.data();
    CBall& a = balls[index];
    const int count = m_state.ballCount;
    while (candidates != 0) {
        const int j = std::countr_zero(candidates);
        candidates &= candidates - 1;
        CBall& b = balls[j];
        if (!b.onTable) {
            continue;
        }
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        if (std::fabs(dx) > 12.0f || std::fabs(dy) > 12.0f) {
            continue;
        }
        const float d = SqrtViaDouble(dy * dy + dx * dx);
        if (!(static_cast<double>(d) <= kContactDistance)) {
            continue;
        }
        ResolveContact(a, b, dx, dy, d);
        positions.x[static_cast<std::size_t>(j)] = b.x;
        positions.y[static_cast<std::size_t>(j)] = b.y;
        // A moved: the balls after j are looked for again around its new position.
        candidates = NearbyBalls(positions.x, positions.y, a.x, a.y, j + 1, count) & LaterBalls(j, count);
    }
}

void CBilliardGame::ResolveContact(CBall& a, CBall& b, float dx, float dy, float d)
{
    const float push = (12.0f - d) * 0.5f + 1.0f;
    float nx = 1.0f;  // Two balls on the same spot have no line of centres: push them apart along x.
    float ny = 0.0f;
    if (d != 0.0f) {
        const float inv = 1.0f / d;
        nx = inv * dx;
        ny = inv * dy;
    }
    a.x -= nx * push;
    a.y -= ny * push;
    b.x = nx * push + b.x;
    b.y = ny * push + b.y;

    if (m_mode == kModeComputer && m_host.IsSoundOn()) {
        const bool soft = static_cast<double>(a.vx) < kSoftClickSpeed && static_cast<double>(a.vy) < kSoftClickSpeed
            && static_cast<double>(b.vx) < kSoftClickSpeed && static_cast<double>(b.vy) < kSoftClickSpeed;
        m_state.soundEvents.Add(soft ? kSoundSoftClick : kSoundHardClick);
    }

    if (!m_state.legalFirstContact && m_state.firstContactPending && a.kind == kKindCue) {
        CPlayer& player1 = *m_state.player1;
        CPlayer& player2 = *m_state.player2;
        if (IsEightBall()) {
            bool legal = false;
            if (player1.target == kKindOpenTable && player2.target == kKindOpenTable) {
                legal = true;
            } else if (player2.myTurn && b.kind == player2.target) {
                legal = true;
            } else if (player1.myTurn && b.kind == player1.target) {
                legal = true;
            }
            if (b.colour == 1 && a.colour == 0 && GetActivePlayer()->target == kKindEight) {
                legal = true;
            }
            if (legal) {
                m_state.legalFirstContact = true;
            }
        } else if (b.kind == player1.target) {
            m_state.legalFirstContact = true;
            (player2.myTurn ? player2 : player1).consecutiveFouls = 0;
        }
        m_state.firstContactPending = false;
    }

    const float e = kBallRestitution;
    const float massA = a.mass;
    const float massB = b.mass;
    const float normalA = a.vy * ny + a.vx * nx;
    const float normalB = b.vy * ny + b.vx * nx;
    const float k = massA - e * massB;
    const float sum = massB + massA;
    const float newNormalA = ((e + 1.0f) * massB * normalB + k * normalA) / sum;
    const float newNormalB = ((e + 1.0f) * massA * normalA + (massB - e * massA) * normalB) / sum;
    const float tangentA = a.vx * (-ny) + a.vy * nx;
    const float tangentB = b.vx * (-ny) + b.vy * nx;
    a.vx = tangentA * (-ny) + newNormalA * nx;
    a.vy = tangentA * nx + newNormalA * ny;
    b.vx = tangentB * (-ny) + newNormalB * nx;
    b.vy = tangentB * nx + newNormalB * ny;
    a.x += a.vx;
    a.y += a.vy;
    a.atRest = false;
    b.x += b.vx;
    b.y += b.vy;
    b.atRest = false;
}

bool CBilliardGame::CheckPockets(CBall& ball)
{
    for (const CPocket& pocket : m_state.pockets) {
        // Captured when the distance, truncated to whole pixels, is below radius + 3. For a
        // non-negative distance that is distance < radius + 3, and since the square root is
        // correctly rounded and its argument a float, that is the same as comparing squares.
        // Nothing (not even a NaN position) is ever converted to an integer.
        // A ball 13 px or more away along either axis is out of reach: skip the arithmetic.
        const float dy = ball.y - pocket.y;
        const float dx = ball.x - pocket.x;
        const float reachPixels = static_cast<float>(pocket.radius + kPocketCaptureMargin);
        if (!(std::fabs(dy) < reachPixels && std::fabs(dx) < reachPixels)) {
            continue;
        }
        const double squared = static_cast<double>(Square(dy) + Square(dx));
        const double reach = static_cast<double>(pocket.radius + kPocketCaptureMargin);
        if (squared < reach * reach) {
            ball.onTable = false;
            ball.x = kRailStartX;
            ball.y = kRailStartY;
            StartRailRoll(ball);
            if (IsEightBall() && ball.kind == kKindEight && m_state.onEightBall) {
                m_state.eightInCalledPocket = pocket.id == m_state.calledPocket;
            }
            return true;
        }
    }
    return false;
}

CBilliardGame::CPocketFreeRows CBilliardGame::PocketFreeRows() const
{
    // Pockets above the table's middle row bound the free rows from above, the others from below;
    // the margin of 1 px covers every rounding of y - pocket.y for coordinates this small.
    constexpr float kMiddleRow = 86.5f;
    constexpr float kLargestCoordinate = 4096.0f;
    CPocketFreeRows rows;
    rows.top = -kLargestCoordinate;
    rows.bottom = kLargestCoordinate;
    rows.below = -kLargestCoordinate;
    for (const CPocket& pocket : m_state.pockets) {
        const float reach = static_cast<float>(pocket.radius + kPocketCaptureMargin);
        if (!(std::fabs(pocket.y) <= kLargestCoordinate && reach >= 0.0f && reach <= kLargestCoordinate)) {
            return CPocketFreeRows{};  // Unusual pockets: test every ball in full.
        }
        if (pocket.y < kMiddleRow) {
            rows.top = std::max(rows.top, pocket.y + reach + 1.0f);
        } else {
            rows.bottom = std::min(rows.bottom, pocket.y - reach - 1.0f);
        }
        rows.below = std::max(rows.below, pocket.y + reach + 1.0f);
    }
    return rows;
}

void CBilliardGame::StartRailRoll(CBall& ball)
{
    ball.vx = kRailStartSpeed;
    ball.vy = 0.0f;
}

namespace {

// Whether the ball lies so far inside the cushion rectangle that it cannot reach an edge with its
// 7.5 px probe and the 2 px margin of the box test, whichever way it moves (more than 10 px inside
// the free area): CollideOutline then changes nothing. Such a ball also lies inside the cushions'
// quiet area (x in 32-288, y in 32-142: every bound below is 2 px or more inside it), so neither
// the clamp nor the straight-cushion bounce acts on it either. Only for an outline without offsets;
// a NaN position is never far.
[[gnu::always_inline]] inline bool FarFromEveryEdge(const CBall& ball)
{
    constexpr float kProbeReach = 10.0f;
    constexpr float kLeft = kOutlineFreeArea.left + kProbeReach;
    constexpr float kTop = kOutlineFreeArea.top + kProbeReach;
    constexpr float kRight = kOutlineFreeArea.right - kProbeReach;
    constexpr float kBottom = kOutlineFreeArea.bottom - kProbeReach;
#if defined(__SSE2__)
    // All four bounds in one comparison: most balls are far, and this runs for every ball.
    const __m128 lower = _mm_setr_ps(kLeft, kTop, ball.x, ball.y);
    const __m128 upper = _mm_setr_ps(ball.x, ball.y, kRight, kBottom);
    return _mm_movemask_ps(_mm_cmplt_ps(lower, upper)) == 0xF;
#else
    return kLeft < ball.x && kTop < ball.y && ball.x < kRight && ball.y < kBottom;
#endif
}

inline bool HasNoOffsets(const TablePolygon& outline)
{
    return outline.offsetX == 0 && outline.offsetY == 0;
}

// Whether the ball's outline probe of this step stays strictly inside the free area, so that it
// can meet no edge: CollideOutline then changes nothing. For balls near an edge; those far from
// every edge need no probe.
[[gnu::always_inline]] inline bool ProbeStaysInFreeArea(const TablePolygon& outline, const CBall& ball)
{
    if (!HasNoOffsets(outline)) {
        return false;
    }
    const float x = ball.x;
    const float y = ball.y;
    // The probe points the way the ball moves (each component has the sign of dx or dy, or is
    // zero) and is barely longer than 7.5 px after rounding (dx and dy are multiples of the
    // spacing of floats near x and y, far from any underflow), so its box widened by the 2 px
    // margin lies within 2 px of the ball on the side it leaves and within 12 px on the side it
    // moves to. When that stays inside the free area, so does the box CollideOutline tests. A
    // zero move has no probe at all; a NaN move gives a probe box of the ball's own 2 px.
    const float dx = (ball.vx + x) - x;
    const float dy = (ball.vy + y) - y;
    if (dx == 0.0f && dy == 0.0f) {
        return true;  // No move, no probe: CollideOutline returns at its zero length.
    }
    return (dx < 0.0f ? x - 12.0f : x - 2.0f) > kOutlineFreeArea.left
        && (dx > 0.0f ? x + 12.0f : x + 2.0f) < kOutlineFreeArea.right
        && (dy < 0.0f ? y - 12.0f : y - 2.0f) > kOutlineFreeArea.top
        && (dy > 0.0f ? y + 12.0f : y + 2.0f) < kOutlineFreeArea.bottom;
}

}  // namespace

namespace {

// The boxes of the edges of the standard outline (kTableOutline without offsets), one array per
// bound, so the probe's box is tested against every edge at once.
struct CEdgeBoxes {
    alignas(16) std::array<float, kOutlineVertexCount> minX;
    alignas(16) std::array<float, kOutlineVertexCount> maxX;
    alignas(16) std::array<float, kOutlineVertexCount> minY;
    alignas(16) std::array<float, kOutlineVertexCount> maxY;
};

constexpr CEdgeBoxes MakeStandardEdgeBoxes()
{
    CEdgeBoxes boxes{};
    for (std::size_t k = 0; k < kTableOutline.size(); ++k) {
        const CTableVertex& p = kTableOutline[k];
        const CTableVertex& q = kTableOutline[(k + 1) % kTableOutline.size()];
        boxes.minX[k] = std::min(p.x, q.x);
        boxes.maxX[k] = std::max(p.x, q.x);
        boxes.minY[k] = std::min(p.y, q.y);
        boxes.maxY[k] = std::max(p.y, q.y);
    }
    return boxes;
}

constexpr CEdgeBoxes kStandardEdgeBoxes = MakeStandardEdgeBoxes();
static_assert(kOutlineVertexCount % 4 == 0 && kOutlineVertexCount <= 32);

bool IsStandardOutline(const TablePolygon& outline)
{
    return outline.offsetX == 0 && outline.offsetY == 0 && outline.vertices.size() == kTableOutline.size()
        && std::memcmp(outline.vertices.data(), kTableOutline.data(), sizeof kTableOutline) == 0;
}

// Bit k is set unless edge k of the standard outline lies wholly left of, right of, above or below
// the box: the comparisons of CollideOutline's edge test, for all edges (a NaN bound keeps all).
std::uint32_t StandardEdgesNear(float left, float right, float top, float bottom)
{
    const CEdgeBoxes& boxes = kStandardEdgeBoxes;
    std::uint32_t mask = 0;
#if defined(__SSE2__)
    const __m128 boxLeft = _mm_set1_ps(left);
    const __m128 boxRight = _mm_set1_ps(right);
    const __m128 boxTop = _mm_set1_ps(top);
    const __m128 boxBottom = _mm_set1_ps(bottom);
    for (int group = 0; group < kOutlineVertexCount / 4; ++group) {
        const __m128 apart = _mm_or_ps(
            _mm_or_ps(_mm_cmplt_ps(_mm_load_ps(boxes.maxX.data() + group * 4), boxLeft),
                      _mm_cmpgt_ps(_mm_load_ps(boxes.minX.data() + group * 4), boxRight)),
            _mm_or_ps(_mm_cmplt_ps(_mm_load_ps(boxes.maxY.data() + group * 4), boxTop),
                      _mm_cmpgt_ps(_mm_load_ps(boxes.minY.data() + group * 4), boxBottom)));
        mask |= static_cast<std::uint32_t>(~_mm_movemask_ps(apart) & 0xF) << (group * 4);
    }
#else
    for (std::size_t k = 0; k < kTableOutline.size(); ++k) {
        const bool apart = boxes.maxX[k] < left || boxes.minX[k] > right || boxes.maxY[k] < top
            || boxes.minY[k] > bottom;
        mask |= static_cast<std::uint32_t>(!apart) << k;
    }
#endif
    return mask;
}

}  // namespace

void CBilliardGame::CollideOutline(int index)
{
    const CBall& ball = m_state.balls[static_cast<std::size_t>(index)];
    const TablePolygon& outline = m_state.tableOutline;
    if ((HasNoOffsets(outline) && FarFromEveryEdge(ball)) || ProbeStaysInFreeArea(outline, ball)) {
        return;
    }
    CollideOutlineEdges(index);
}

void CBilliardGame::CollideOutlineEdges(int index)
{
    CBall& ball = m_state.balls[static_cast<std::size_t>(index)];
    const float x = ball.x;
    const float y = ball.y;
    const TablePolygon& outline = m_state.tableOutline;
    const float dx = (ball.vx + x) - x;
    const float dy = (ball.vy + y) - y;
    const float length = SqrtViaDouble(dy * dy + dx * dx);
    if (length == 0.0f) {
        return;
    }
    const float probeX = static_cast<float>(static_cast<double>(dx) * kOutlineProbeLength / static_cast<double>(length));
    const float probeY = static_cast<float>(static_cast<double>(dy) * kOutlineProbeLength / static_cast<double>(length));

    // The probe's bounding box, widened by a margin far beyond any rounding of s and t: an edge
    // whose box lies wholly outside it cannot be crossed, and skipping it changes no result.
    constexpr float kMargin = 2.0f;
    const float probeLeft = std::min(x, x + probeX) - kMargin;
    const float probeRight = std::max(x, x + probeX) + kMargin;
    const float probeTop = std::min(y, y + probeY) - kMargin;
    const float probeBottom = std::max(y, y + probeY) + kMargin;

    if (outline.offsetX == 0 && outline.offsetY == 0 && probeLeft > kOutlineFreeArea.left
        && probeRight < kOutlineFreeArea.right && probeTop > kOutlineFreeArea.top
        && probeBottom < kOutlineFreeArea.bottom) {
        return;  // Most probes, in the open table: every edge would be skipped below.
    }
    const int count = static_cast<int>(outline.vertices.size());
    const float offsetX = static_cast<float>(outline.offsetX);
    const float offsetY = static_cast<float>(outline.offsetY);
    auto testEdge = [&](int k) {
        const CTableVertex& p = outline.vertices[static_cast<std::size_t>(k)];
        const CTableVertex& q = outline.vertices[static_cast<std::size_t>(k + 1 < count ? k + 1 : 0)];
        const float px = p.x + offsetX;
        const float py = p.y + offsetY;
        const float qx = q.x + offsetX;
        const float qy = q.y + offsetY;
        if (std::max(px, qx) < probeLeft || std::min(px, qx) > probeRight || std::max(py, qy) < probeTop
            || std::min(py, qy) > probeBottom) {
            return;
        }
        const float ex = qx - px;
        const float ey = qy - py;
        const float rx = x - px;
        const float ry = y - py;
        const float den = ey * probeX - ex * probeY;
        if (den == 0.0f) {
            return;  // Parallel: the quotients below could never lie in [0, 1].
        }
        const float s = (ry * probeX - rx * probeY) / den;
        const float t = (ry * ex - rx * ey) / den;
        if (!(s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f)) {
            return;
        }
        const float inv = 1.0f / SqrtViaDouble((-ey) * (-ey) + ex * ex);
        const float nx = inv * (-ey);
        const float ny = inv * ex;
        const float dot = ball.vy * ny + ball.vx * nx;
        const float newVx = (-(dot * nx)) * 2.0f + ball.vx;
        const float newVy = (-(dot * ny)) * 2.0f + ball.vy;
        ball.vx = newVx;
        ball.vy = newVy;
        if (!m_state.groupsDecided) {
            ++m_state.breakCushionHits;
        }
        if (m_host.IsSoundOn()) {
            m_state.soundEvents.Add(kSoundCushion);
        }
        m_railTouched = true;
        ball.x += newVx;
        ball.y += newVy;
    };
    if (IsStandardOutline(outline)) {
        // The same edges in the same order, less those whose box the probe's box cannot reach
        // (found for all edges at once from the same comparisons): testEdge would skip them.
        for (std::uint32_t near = StandardEdgesNear(probeLeft, probeRight, probeTop, probeBottom); near != 0;
             near &= near - 1) {
            testEdge(std::countr_zero(near));
        }
        return;
    }
    for (int k = 0; k < count; ++k) {
        testEdge(k);
    }
}

void CBilliardGame::ClampToTable(CBall& ball)
{
    if (!ball.onTable || InsideCushionQuietArea(ball)) {
        return;
    }
    const float entryX = ball.x;
    const float entryY = ball.y;
    if (35.0f < entryY && entryY < 139.0f) {
        if (entryX + 6.0f > 295.0f) {
            ball.x = entryX - ((entryX + 6.0f) - 295.0f);
        }
        if (entryX - 6.0f < 25.0f) {
            ball.x = ((25.0f - ball.x) + 6.0f) + ball.x;
        }
    } else {
        if (entryX + 6.0f > 315.0f) {
            ball.x = entryX - ((entryX + 6.0f) - 295.0f);
        }
        if (entryX - 6.0f < 5.0f) {
            ball.x = ((25.0f - ball.x) + 6.0f) + ball.x;
        }
    }
    if ((36.0f < entryX && entryX < 145.0f) || (172.0f < entryX && entryX < 283.0f)) {
        if (entryY + 6.0f > 149.0f) {
            ball.y = entryY - ((entryY + 6.0f) - 149.0f);
        }
        if (entryY - 6.0f < 25.0f) {
            ball.y = ((25.0f - ball.y) + 6.0f) + ball.y;
        }
    } else {
        if (entryY + 6.0f > 169.0f) {
            ball.y = entryY - ((entryY + 6.0f) - 149.0f);
        }
        if (entryY - 6.0f < 5.0f) {
            ball.y = ((25.0f - ball.y) + 6.0f) + ball.y;
        }
    }
}

void CBilliardGame::BounceStraightCushions(CBall& ball)
{
    if (!ball.onTable || InsideCushionQuietArea(ball)) {
        return;
    }
    const float entryX = ball.x;
    const float entryY = ball.y;
    if (35.0f < entryY && entryY < 139.0f && (entryX + 6.0f >= 295.0f || entryX - 6.0f <= 25.0f)) {
        ball.vx = -(ball.vx * kCushionRestitution);
        ball.x = ball.vx + entryX;
        m_railTouched = true;
    }
    if (((36.0f < entryX && entryX < 145.0f) || (172.0f < entryX && entryX < 283.0f))
        && (entryY + 6.0f >= 149.0f || entryY - 6.0f <= 25.0f)) {
        ball.vy = -(ball.vy * kCushionRestitution);
        ball.y = ball.vy + ball.y;
        m_railTouched = true;
    }
}

void CBilliardGame::Step()
{
    if (!m_host.HasTableScreen()) {
        return;
    }
    ShotFrame& frame = m_frames.emplace_back();
    // Nothing in a step moves a pocket. The rows are worked out again only when a pocket's row or
    // radius differs from the last step's.
    static_assert(std::tuple_size_v<decltype(CMatchState::pockets)> == kPocketCount);
    std::array<std::uint64_t, kPocketCount> pocketKey;
    for (std::size_t id = 0; id < kPocketCount; ++id) {
        const CPocket& pocket = m_state.pockets[id];
        pocketKey[id] = std::bit_cast<std::uint32_t>(pocket.y)
            | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pocket.radius)) << 32);
    }
    if (!m_pocketRowsKnown || pocketKey != m_pocketRowsKey) {
        m_pocketRows = PocketFreeRows();
        m_pocketRowsKey = pocketKey;
        m_pocketRowsKnown = true;
    }
    const CPocketFreeRows pocketFreeRows = m_pocketRows;
    // Nothing in a step moves the outline.
    const bool plainOutline = HasNoOffsets(m_state.tableOutline);
    const bool scanPositions = m_state.ballCount <= kMaxBalls;
    CBallPositions positions;
    if (scanPositions) {
        FillBallPositions(positions);
    }
    for (int i = 0; i < m_state.ballCount; ++i) {
        CBall& ball = m_state.balls[static_cast<std::size_t>(i)];
        BallSnapshot& snapshot = frame.balls[static_cast<std::size_t>(i)];
        snapshot.x = ball.x;
        snapshot.y = ball.y;
        snapshot.orientation = ball.orientation;
        snapshot.pictures = ball.pictures;

        if (!ball.onTable && !ball.atRest
            && static_cast<double>(ball.x) + 9.0 >= static_cast<double>(m_state.railEnd)) {
            ball.Stop();
            ball.x = static_cast<float>(m_state.railEnd - 6);
            m_state.railEnd -= kRailSlot;
            if (m_host.IsSoundOn()) {
                m_state.soundEvents.Add(ball.kind == kKindCue ? kSoundCueBallOnRail : kSoundBallOnRail);
            }
        }
        RollBall(ball);
        if (!TooFastToStop(ball) && !RestsWithoutSpeed(ball)) {
            StopIfSlow(ball);
        }
        if (scanPositions) {
            // Off the table a ball meets no other; CollideBalls skips it likewise.
            if (ball.onTable) {
                const std::uint32_t candidates =
                    NearbyBalls(positions.x, positions.y, ball.x, ball.y, i + 1, m_state.ballCount)
                    & LaterBalls(i, m_state.ballCount);
                if (candidates != 0) {
                    CollideBallsFrom(i, candidates, positions);
                }
            }
        } else {
            CollideBalls(i);
        }
        if (!pocketFreeRows.Contains(ball.y) && CheckPockets(ball)) {
            if (IsEightBall()) {
                OnPocketed8Ball(ball);
            } else {
                OnPocketed9Ball(ball);
            }
        }
        if (!(plainOutline && FarFromEveryEdge(ball))) {
            if (!ProbeStaysInFreeArea(m_state.tableOutline, ball)) {
                CollideOutlineEdges(i);
            }
            // A ball the clamp leaves alone keeps its position for the bounce.
            if (ball.onTable && !InsideCushionQuietArea(ball)) {
                ClampToTable(ball);
                BounceStraightCushions(ball);
            }
        }

        // A fresh frame's lists are empty already; most balls raise nothing in a step.
        if (!m_state.soundEvents.IsEmpty()) {
            snapshot.events = m_state.soundEvents;
            m_state.soundEvents.Clear();
        }
    }
}

