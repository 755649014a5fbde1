// The match's two ways of drawing balls: from their live state, and from one recorded step of a
// shot. Both paint straight into a 24-bit canvas through its row table, clipped to it.
#pragma once

#include "engine/ball.h"
#include "engine/cue_stick.h"
#include "engine/pixel_rows.h"
#include "engine/shot_frame.h"

#include <span>

class CKtCanvas;
class CSurface;

// The rows of a 24-bit, unturned memory surface; empty rows (nothing is drawn) for any other.
PixelRows RowsOf(const CSurface& surface);
PixelRows RowsOf(const CKtCanvas& canvas);

// The pictures a ball was given, as the ghost ball of the aiming guide uses them.
BallArt ArtOf(const CBallPictures& pictures);

// Draws one ball of radius 6 centred at (x, y): its 12 x 12 box starts at ((int)(x - 6), (int)(y - 6)).
void DrawBall(const PixelRows& canvas, float x, float y, const std::array<float, 4>& orientation,
    const CBallPictures& pictures);

// Every ball, on the table or lying on the return rail below it.
void DrawBalls(const PixelRows& canvas, std::span<const CBall> balls);
void DrawFrame(const PixelRows& canvas, const ShotFrame& frame, int ballCount);
