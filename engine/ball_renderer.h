// The textured, lit sphere renderer that paints a ball straight into a 24-bit picture, in integer
// arithmetic only (10-bit fixed point, integer sine and arcsine tables), so that the inner loop
// has no floating point.
#pragma once

#include "engine/pixel_rows.h"

#include <cstdint>

struct SphereAngles {
    int first = 0;   // Whole degrees.
    int second = 0;
};

// sin(degrees) * 1024, truncated toward zero, for 0 to 449 degrees (so cos a is entry a + 90).
int SineTable(int degrees);
// asin(index / 1024) in whole degrees, truncated toward zero, for index -1024 to 1024; indices
// beyond that range answer the nearest end.
int ArcSineTable(int index);

// The two drawing angles of an orientation given as three whole numbers.
SphereAngles OrientationToAngles(int p, int q, int r);

// Paints a sphere of the given radius whose 2r x 2r box has its top-left at (left, top). The
// texture acts as a vertical colour strip: only each row's first pixel is read. With lighting rows
// (a 2r x 2r picture: brightness in the first byte, rim alpha in the third) the colour is lit and
// the rim blended with the background. Pixels outside the destination are skipped.
void RenderSphere(const PixelRows& destination, const std::uint8_t* const* textureRows, int textureHeight,
    int radius, int left, int top, int firstAngle, int secondAngle, const std::uint8_t* const* lightingRows);

// OrientationToAngles, then RenderSphere with the second angle of the orientation first.
void RenderBall(const PixelRows& destination, const std::uint8_t* const* textureRows, int textureHeight, int radius,
    int left, int top, int p, int q, int r, const std::uint8_t* const* lightingRows);

// Writes the rim alpha (128 inside, falling to 0 across the outermost pixel ring, 0 outside) into
// the third byte of every pixel of the 2r x 2r lighting picture.
void BuildRimMask(std::uint8_t* const* lightingRows, int radius);

// Blits a small 24-bit picture (rows padded to a multiple of 4 pixels) with its top-left at (x, y),
// skipping key pixels and softening pixels near the key by blending them with the destination.
void SoftKeyBlit(std::uint8_t* destination, int destinationWidth, int destinationHeight, const std::uint8_t* source,
    int sourceWidth, int sourceHeight, int x, int y, std::uint32_t colourKey, int radius);
