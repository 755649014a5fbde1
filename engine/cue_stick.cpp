/*
 * Holds the cue stick's geometry and draws it. Placement lays the stick flat to the left of the
 * cue ball, SetAngle turns it about the ball's centre and traces the guide, and Draw paints the
 * result from the stored tip, angle and guide ends. Turning works on the current tip and butt, so
 * the stick has to be placed afresh before each new angle. The two free drawing functions at the
 * end know nothing of the stick and work on plain pixel rows.
 */
#include "engine/cue_stick.h"

#include "engine/ball_renderer.h"
#include "engine/line_clip.h"
#include "engine/vector_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

constexpr float kTipGap = 5.0f;           // Between the ball's surface and the tip.
constexpr float kBallRadius = 6.0f;
constexpr float kStickLength = 50.0f;
// The factor is negative because the tip lies behind the ball: an offset of (-11, 0) becomes (440,
// 0), on the side the shot goes to.
constexpr double kGuideScale = -40.0;     // The guide runs 40 tip offsets (440 px) along the aim.
constexpr ClipRect kGuideArea {31, 31, 289, 143};  // Where a ball's centre can be on the table.
// One less than the 12 px at which two balls of radius 6 touch, so a path that passes a ball
// between 11 and 12 px from its centre does not end the guide.
constexpr float kGuideHitRadius = 11.0f;
constexpr int kStickRows = 193;           // The stick never draws over the panel below the table.
constexpr std::uint8_t kDotBlue = 155;
constexpr std::uint8_t kDotGreen = 200;
constexpr std::uint8_t kDotRed = 155;
constexpr std::array<std::uint8_t, 3> kGhostKey {40, 100, 0};  // Blue, green, red of 0x286400.
constexpr int kGhostAlphaPercent = 60;
constexpr int kGhostSize = 12;
constexpr int kGhostCanvasSize = 16;

// The corners may come in either order and the edges count as inside. For a point already on the
// line, this tells whether it lies between the two ends.
bool WithinBox(WholePoint p, WholePoint a, WholePoint b)
{
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y)
        && p.y <= std::max(a.y, b.y);
}

WholePoint Truncate(const Point3D& p) { return {static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y)}; }

std::int64_t WholeDistanceSquared(WholePoint a, WholePoint b)
{
    const std::int64_t dx = a.x - b.x;
    const std::int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

void PutPixel(const PixelRows& canvas, int x, int y, std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    // Pixels outside the canvas are dropped here, so callers may pass positions beyond its edges.
    if (!canvas.Contains(x, y)) return;
    std::uint8_t* pixel = canvas.At(x, y);
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
}

}  // namespace

void CCueStick::PlaceAtCueBall()
{
    // For a centre of (100, 80) the tip goes to (89, 80) and the butt to (39, 80). The stored
    // angle is not changed.
    m_tipX = m_centreX - kBallRadius - kTipGap;
    m_tipY = m_centreY;
    m_buttX = m_tipX - kStickLength;
    m_buttY = m_centreY;
}

// Expects an unturned stick; a second call without placing it again would add the new turn to the
// old one.
void CCueStick::SetAngle(float angleRad, std::span<const ShotBall> balls)
{
    m_angle = angleRad;
    float s = 0.0f;
    float c = 0.0f;
    SinCos(angleRad, s, c);
    const Transform2D turn {c, s, -s, c, 0.0f, 0.0f};
    const float tipOffsetX = m_tipX - m_centreX;
    const float tipOffsetY = m_tipY - m_centreY;
    const Point2D tip = TransformPoint2D({tipOffsetX, tipOffsetY}, turn);
    const Point2D butt = TransformPoint2D({m_buttX - m_centreX, m_buttY - m_centreY}, turn);
    // The turned offsets are cut to whole pixels towards zero. At 45 degrees each part of the 11
    // px tip offset is about 7.78 and becomes 7.
    m_tipX = m_centreX + static_cast<float>(static_cast<std::int32_t>(tip.x));
    m_tipY = m_centreY + static_cast<float>(static_cast<std::int32_t>(tip.y));
    m_buttX = m_centreX + static_cast<float>(static_cast<std::int32_t>(butt.x));
    m_buttY = m_centreY + static_cast<float>(static_cast<std::int32_t>(butt.y));
    TraceGuide(tipOffsetX, tipOffsetY, balls);
}

void CCueStick::TraceGuide(float tipOffsetX, float tipOffsetY, std::span<const ShotBall> balls)
{
    const double angle = static_cast<double>(m_angle);
    const double gx = static_cast<double>(tipOffsetX) * kGuideScale;
    const double gy = static_cast<double>(tipOffsetY) * kGuideScale;
    const double turnedX = std::cos(angle) * gx - std::sin(angle) * gy;
    const double turnedY = std::sin(angle) * gx + std::cos(angle) * gy;
    WholePoint start {static_cast<std::int32_t>(m_centreX), static_cast<std::int32_t>(m_centreY)};
    WholePoint end {static_cast<std::int32_t>(static_cast<double>(m_centreX) + turnedX),
        static_cast<std::int32_t>(static_cast<double>(m_centreY) + turnedY)};
    // A guide wholly outside the table area shrinks to its start.
    if (!ClipLineToRect(start, end, kGuideArea)) end = start;

    // Nearest object ball first; a stable sort keeps record order among equal distances.
    std::vector<std::size_t> order(balls.size() > 1 ? balls.size() - 1 : 0);
    // Indices begin at 1 to leave out the cue ball, which would otherwise be the nearest obstacle
    // to itself.
    std::iota(order.begin(), order.end(), std::size_t {1});
    auto distance = [&](std::size_t i) { return DistanceSquared(balls[i].x, balls[i].y, m_centreX, m_centreY); };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return distance(a) < distance(b); });

    const Point3D from {static_cast<float>(start.x), static_cast<float>(start.y), 0.0f};
    const Point3D to {static_cast<float>(end.x), static_cast<float>(end.y), 0.0f};
    for (std::size_t i : order) {
        const ShotBall& ball = balls[i];
        if (!ball.onTable) continue;
        const LineSphereHits hits = IntersectLineSphere(from, to, {ball.x, ball.y, 0.0f}, kGuideHitRadius);
        if (hits.count == 0) continue;
        WholePoint hit = Truncate(hits.points[0]);
        // Of two crossings, the one nearer the start is where the cue ball arrives first. From
        // (100, 80) towards a ball at (200, 80) they are at x 189 and 211, and 189 is kept.
        if (hits.count == 2) {
            const WholePoint other = Truncate(hits.points[1]);
            if (WholeDistanceSquared(other, start) < WholeDistanceSquared(hit, start)) hit = other;
        }
        // A crossing behind the cue ball or past the clipped end is ignored and the next ball is
        // tried. The first one accepted ends the search.
        if (WithinBox(hit, start, end)) {
            end = hit;
            break;
        }
    }
    m_guideX1 = static_cast<float>(start.x);
    m_guideY1 = static_cast<float>(start.y);
    m_guideX2 = static_cast<float>(end.x);
    m_guideY2 = static_cast<float>(end.y);
}

float CCueStick::AngleTo(WholePoint point) const
{
    const float ux = m_tipX - m_centreX;
    const float uy = m_tipY - m_centreY;
    const float wx = static_cast<float>(point.x) - m_centreX;
    const float wy = static_cast<float>(point.y) - m_centreY;
    const float lengthU = Distance(m_tipX, m_tipY, m_centreX, m_centreY);
    const float lengthW = Distance(static_cast<float>(point.x), static_cast<float>(point.y), m_centreX, m_centreY);
    // No direction to measure against: keep aiming where the stick aims.
    if (lengthU == 0.0f || lengthW == 0.0f) return m_angle;
    // The cosine comes from the dot product over both lengths. Rounding can push it slightly past
    // 1 or -1, where acos would give no number, hence the clamp.
    const double cosine = static_cast<double>(wx * ux + wy * uy)
        / (static_cast<double>(lengthW) * static_cast<double>(lengthU));
    const float angle = static_cast<float>(std::acos(std::clamp(cosine, -1.0, 1.0)));
    // acos yields only 0 to pi, so the sign carries the side. With an unturned stick, a point
    // straight above the centre gives pi/2 and one straight below gives -pi/2.
    return static_cast<float>(point.y) <= m_centreY ? angle : -angle;
}

// Moves along x only, so it belongs between placing and turning the stick. From the placed 11 px,
// n of 1, 2 and 3 pull back 3, 7 and 11 px, as the division drops the fraction. A repeated call
// measures from the tip already drawn back.
void CCueStick::DrawBack(int n)
{
    const int distance = static_cast<int>(m_centreX - m_tipX);
    const float back = static_cast<float>(distance * n / 3);
    m_tipX -= back;
    m_buttX -= back;
}

void CCueStick::ShiftSideways(int n)
{
    // The first step to either side shows no shift: 1, 0 and -1 give 0, while 3 gives 2 and -3
    // gives -2.
    const int k = n >= 1 ? n - 1 : (n < 0 ? n + 1 : 0);
    const double angle = static_cast<double>(m_angle);
    // The shift is at right angles to the stored angle, so it follows SetAngle. At angle 0 a k of
    // 2 moves tip and butt 2 px down; the guide stays where it was.
    const double across = k * std::sin(angle);
    const double along = k * std::cos(angle);
    m_tipX = static_cast<float>(static_cast<double>(m_tipX) - across);
    m_buttX = static_cast<float>(static_cast<double>(m_buttX) - across);
    m_tipY = static_cast<float>(static_cast<double>(m_tipY) + along);
    m_buttY = static_cast<float>(static_cast<double>(m_buttY) + along);
}

void CCueStick::Draw(const PixelRows& canvas, const PixelRows& stickPicture, EGuide guide, const BallArt& cueBall) const
{
    if (!m_visible) return;
    if (guide == EGuide::Shown) DrawGuide(canvas, cueBall);
    // This view shares the canvas's pixels and only lowers the height, so the stick is cut off at
    // the panel while the guide above used the full canvas.
    const PixelRows table {canvas.rows, canvas.width, std::min(canvas.height, kStickRows)};
    // The image function turns the opposite way on screen from SetAngle, so the angle is taken
    // from a full circle. An angle of 1 radian becomes 302 whole degrees.
    const int degrees = static_cast<int>((6.2831855f - m_angle) * 57.29578f);
    // The pivot lies near the right end of the picture, on its middle row, and is put on the tip;
    // the rest of the picture reaches back towards the butt.
    DrawRotatedImage(table, stickPicture, degrees, static_cast<int>(m_tipX), static_cast<int>(m_tipY),
        stickPicture.width - 2, stickPicture.height / 2);
}

void CCueStick::DrawGuide(const PixelRows& canvas, const BallArt& cueBall) const
{
    // The ghost ball is rendered on a key-coloured square, then laid over the table translucently.
    std::vector<std::uint8_t> ghostPixels(3 * kGhostCanvasSize * kGhostCanvasSize, 0);
    std::array<std::uint8_t*, kGhostCanvasSize> ghostRows {};
    for (int y = 0; y < kGhostCanvasSize; ++y)
        ghostRows[static_cast<std::size_t>(y)] = ghostPixels.data() + 3 * kGhostCanvasSize * y;
    const PixelRows ghost {ghostRows.data(), kGhostCanvasSize, kGhostCanvasSize};
    for (int y = 0; y <= kGhostSize; ++y)
        for (int x = 0; x <= kGhostSize; ++x)
            PutPixel(ghost, x, y, kGhostKey[0], kGhostKey[1], kGhostKey[2]);
    RenderBall(ghost, cueBall.textureRows, cueBall.textureHeight, 6, 0, 0, 1, 1, 1, cueBall.lightingRows);

    const WholePoint start = GuideStart();
    const WholePoint end = GuideEnd();
    // The dots go down before the ghost ball, so the ball is blended over them.
    DrawDottedLine(start.x, start.y, end.x, end.y, 10, canvas);

    const int left = static_cast<int>(m_guideX2 - 6.0f);
    const int top = static_cast<int>(m_guideY2 - 6.0f);
    for (int y = 0; y < kGhostSize; ++y) {
        for (int x = 0; x < kGhostSize; ++x) {
            const std::uint8_t* from = ghost.At(x, y);
            // Pixels still in the key colour were not painted by the ball and must leave the table
            // as it is.
            if (from[0] == kGhostKey[0] && from[1] == kGhostKey[1] && from[2] == kGhostKey[2]) continue;
            if (!canvas.Contains(left + x, top + y)) continue;
            std::uint8_t* to = canvas.At(left + x, top + y);
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<std::uint8_t>(
                    (from[c] * kGhostAlphaPercent + to[c] * (100 - kGhostAlphaPercent)) / 100);
        }
    }
}

void DrawDottedLine(int x1, int y1, int x2, int y2, int step, const PixelRows& canvas)
{
    if (step <= 0) return;
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    if (x2 != x1) {
        const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        // One dot fewer than the steps in the length keeps the end free: 40 px at step 10 gives
        // dots at 10, 20 and 30. The position is kept in fractions so that cutting to pixels does
        // not add up along the line.
        const double dots = length / step - 1.0;
        const double stepX = step * dx / length;
        const double stepY = step * dy / length;
        double x = x1;
        double y = y1;
        for (int k = 1; k - 1 < dots; ++k) {
            x += stepX;
            y += stepY;
            PutPixel(canvas, static_cast<int>(x), static_cast<int>(y), kDotBlue, kDotGreen, kDotRed);
        }
        return;
    }
    const int reach = std::abs(dy);
    // Vertical lines count in whole pixels. An upward line stops 2 px sooner: over 42 px at step
    // 10, downward gives four dots and upward three. Equal ends draw nothing.
    if (y2 > y1) {
        for (int k = 1; k * step < reach; ++k)
            PutPixel(canvas, x1, y1 + k * step, kDotBlue, kDotGreen, kDotRed);
    } else {
        for (int k = 1; k * step < reach - 2; ++k)
            PutPixel(canvas, x1, y1 - k * step, kDotBlue, kDotGreen, kDotRed);
    }
}

// Works backwards, from each destination pixel in the box to the source position it shows, so the
// turned picture has no holes.
void DrawRotatedImage(const PixelRows& destination, const PixelRows& source, int degrees, int x, int y, int pivotX,
    int pivotY, const std::uint8_t* const* mask)
{
    if (source.rows == nullptr || destination.rows == nullptr || source.width <= 0 || source.height <= 0) return;
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const int c = static_cast<int>(std::cos(radians) * 1024.0);
    const int s = static_cast<int>(std::sin(radians) * 1024.0);

    // The turned corners give the box to fill: a source offset (u, v) from the pivot lands at
    // (u c + v s, -u s + v c) / 1024 from (x, y).
    int minX = destination.width;
    int minY = destination.height;
    int maxX = -1;
    int maxY = -1;
    for (const auto& [u, v] : {std::pair {0, 0}, {source.width, 0}, {0, source.height}, {source.width, source.height}}) {
        const int ou = u - pivotX;
        const int ov = v - pivotY;
        const int tx = x + (ou * c + ov * s) / 1024;
        const int ty = y + (-ou * s + ov * c) / 1024;
        // The extra pixel on each side makes up for the fraction lost in the divisions.
        minX = std::min(minX, tx - 1);
        maxX = std::max(maxX, tx + 1);
        minY = std::min(minY, ty - 1);
        maxY = std::max(maxY, ty + 1);
    }
    minX = std::max(minX, 0);
    minY = std::max(minY, 0);
    maxX = std::min(maxX, destination.width - 1);
    maxY = std::min(maxY, destination.height - 1);

    for (int py = minY; py <= maxY; ++py) {
        for (int px = minX; px <= maxX; ++px) {
            const int ox = px - x;
            const int oy = py - y;
            const int sxf = ox * c - oy * s + pivotX * 1024;
            const int syf = ox * s + oy * c + pivotY * 1024;
            // The shift rounds down for negative values too, and the mask below gives the matching
            // fraction: 2560 is column 2 plus 512/1024, and -512 is column -1 plus 512/1024.
            const int sx = sxf >> 10;
            const int sy = syf >> 10;
            const int fx = sxf & 1023;
            const int fy = syf & 1023;
            std::uint8_t* to = destination.At(px, py);
            const struct { int x, y, weight; } neighbours[4] = {
                {sx, sy, (1024 - fx) * (1024 - fy) / 1024},
                {sx + 1, sy, fx * (1024 - fy) / 1024},
                {sx, sy + 1, (1024 - fx) * fy / 1024},
                {sx + 1, sy + 1, fx * fy / 1024},
            };
            int colour[3] = {0, 0, 0};
            int alphaSum = 0;
            bool anyInside = false;
            for (const auto& n : neighbours) {
                // A neighbour outside the source counts as the destination's own colour, which
                // softens the picture's edge into the background.
                const std::uint8_t* from = to;
                int alpha = 255;
                if (source.Contains(n.x, n.y)) {
                    anyInside = true;
                    from = source.At(n.x, n.y);
                    if (mask != nullptr) alpha = mask[n.y][n.x];
                }
                alphaSum += alpha;
                for (int k = 0; k < 3; ++k)
                    colour[k] += n.weight * from[k];
            }
            if (!anyInside) continue;
            // The alpha is the plain mean of the four neighbours, not weighted by distance.
            // Without a mask it is 255, and a colour of 200 ends as 200 * 255 / 256 = 199.
            const int a = alphaSum / 4;
            for (int k = 0; k < 3; ++k)
                to[k] = static_cast<std::uint8_t>((colour[k] / 1024 * a + to[k] * (255 - a)) / 256);
        }
    }
}
