/*
 * Turns surfaces, live balls and recorded steps into the plain rows and values the ball renderer
 * takes. Both drawing loops end in DrawBall, so a replayed ball looks like a live one.
 */
#include "engine/drawing/ball_drawing.h"

#include "engine/ball_renderer.h"
#include "framework/canvas/canvas.h"
#include "framework/render/surface.h"

#include <algorithm>

namespace {

constexpr int kBallRadius = 6;

}  // namespace

PixelRows RowsOf(const CSurface& surface)
{
    // Upright is angle 1 (a surface made with 0 keeps 1); every surface the game draws balls on is.
    const bool upright = surface.GetAngle() == 1 || surface.GetAngle() == 0;
    // The renderer is given 24-bit rows, so other formats yield empty rows. The result borrows the
    // surface's row table and must not outlive it.
    if (surface.GetBytesPerPixel() != 3 || !upright || surface.GetRows() == nullptr) return {};
    return {surface.GetRows(), surface.GetBufferWidth(), surface.GetBufferHeight()};
}

PixelRows RowsOf(const CKtCanvas& canvas)
{
    return canvas.GetSurface() != nullptr ? RowsOf(*canvas.GetSurface()) : PixelRows {};
}

BallArt ArtOf(const CBallPictures& pictures)
{
    // Only pointers are passed on; the row tables stay with their owner.
    return {pictures.textureRows, pictures.textureHeight, pictures.lightingRows};
}

void DrawBall(const PixelRows& canvas, float x, float y, const std::array<float, 4>& orientation,
    const CBallPictures& pictures)
{
    // The orientation's second and third components swap places on the way to the renderer.
    RenderBall(canvas, pictures.textureRows, pictures.textureHeight, kBallRadius,
        static_cast<int>(x - static_cast<float>(kBallRadius)), static_cast<int>(y - static_cast<float>(kBallRadius)),
        static_cast<int>(orientation[0]), static_cast<int>(orientation[2]), static_cast<int>(orientation[1]),
        pictures.lightingRows);
}

void DrawBalls(const PixelRows& canvas, std::span<const CBall> balls)
{
    for (const CBall& ball : balls)
        DrawBall(canvas, ball.x, ball.y, ball.orientation, ball.pictures);
}

void DrawFrame(const PixelRows& canvas, const ShotFrame& frame, int ballCount)
{
    // The limit keeps the index inside the recorded array; a negative count draws nothing.
    const int count = std::clamp(ballCount, 0, kMaxBalls);
    for (int i = 0; i < count; ++i) {
        const BallSnapshot& ball = frame.balls[static_cast<std::size_t>(i)];
        DrawBall(canvas, ball.x, ball.y, ball.orientation, ball.pictures);
    }
}
