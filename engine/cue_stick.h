// The cue stick: where it lies around the cue ball, the aim angle, the aiming guide to the first
// object ball, the stroke motions of the cue animation, and its drawing as a turned picture.
#pragma once

#include "engine/pixel_rows.h"
#include "engine/shot_geometry.h"

#include <cstdint>
#include <span>

// The pictures the guide's ghost ball is drawn with (the cue ball's).
struct BallArt {
    const std::uint8_t* const* textureRows = nullptr;
    int textureHeight = 0;
    const std::uint8_t* const* lightingRows = nullptr;
};

enum class EGuide {
    Hidden,
    Shown,
};

class CCueStick {
public:
    CCueStick() = default;
    virtual ~CCueStick() = default;

    // The unturned stick: horizontal, left of the cue ball, its tip 11 px from the centre, 50 px long.
    void PlaceAtCueBall();
    // Turns the placed stick about the cue-ball centre and traces the guide against the balls
    // (record 0 the cue ball, which is never an obstacle).
    void SetAngle(float angleRad, std::span<const ShotBall> balls);
    // The angle between the stick and the direction to a point; positive when the point is not
    // below the centre. A point on the centre itself, or a stick not placed, keeps the angle.
    float AngleTo(WholePoint point) const;
    // The stroke animation: pulls a placed stick back by n thirds of the tip's distance.
    void DrawBack(int n);
    // The stroke animation: shifts the stick sideways to show side spin.
    void ShiftSideways(int n);

    // Draws the stick turned by its angle into rows 0 to 192 of the canvas; with the guide shown,
    // the dotted guide and the ghost ball first.
    void Draw(const PixelRows& canvas, const PixelRows& stickPicture, EGuide guide, const BallArt& cueBall) const;
    void DrawGuide(const PixelRows& canvas, const BallArt& cueBall) const;

    void SetCueBallCentre(float x, float y)
    {
        m_centreX = x;
        m_centreY = y;
    }
    void SetTip(float x, float y)
    {
        m_tipX = x;
        m_tipY = y;
    }
    void SetVisible(bool visible) { m_visible = visible; }
    void SetStylusAiming(bool aiming) { m_stylusAiming = aiming; }
    // Sets the angle alone, without turning the stick or tracing the guide (a received state).
    void StoreAngle(float angleRad) { m_angle = angleRad; }

    float TipX() const { return m_tipX; }
    float TipY() const { return m_tipY; }
    float ButtX() const { return m_buttX; }
    float ButtY() const { return m_buttY; }
    float Angle() const { return m_angle; }
    bool IsVisible() const { return m_visible; }
    bool IsStylusAiming() const { return m_stylusAiming; }
    WholePoint GuideStart() const { return {static_cast<std::int32_t>(m_guideX1), static_cast<std::int32_t>(m_guideY1)}; }
    WholePoint GuideEnd() const { return {static_cast<std::int32_t>(m_guideX2), static_cast<std::int32_t>(m_guideY2)}; }

private:
    void TraceGuide(float tipOffsetX, float tipOffsetY, std::span<const ShotBall> balls);

    float m_tipX = 0.0f;
    float m_buttX = 0.0f;
    float m_tipY = 0.0f;
    float m_buttY = 0.0f;
    float m_guideX1 = 0.0f;  // Whole numbers: the guide from the cue ball's centre to its end.
    float m_guideY1 = 0.0f;
    float m_guideX2 = 0.0f;
    float m_guideY2 = 0.0f;
    float m_centreX = 0.0f;  // The point the stick is placed and turned around: the cue ball.
    float m_centreY = 0.0f;
    float m_angle = 0.0f;    // Aim direction, radians, screen coordinates (y grows downward).
    bool m_visible = false;  // Also the flag that a shot is allowed.
    bool m_stylusAiming = false;
};

// Single pixels every `step` px along the line, the first one step from the start.
void DrawDottedLine(int x1, int y1, int x2, int y2, int step, const PixelRows& canvas);

// Copies the source turned by whole degrees about its pivot, the pivot placed at (x, y), with
// bilinear filtering in 10-bit fixed point; an optional 8-bit mask gives each source pixel's alpha.
void DrawRotatedImage(const PixelRows& destination, const PixelRows& source, int degrees, int x, int y, int pivotX,
    int pivotY, const std::uint8_t* const* mask = nullptr);
