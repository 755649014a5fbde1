// Colour-key copies whose edges are softened, for pictures laid over the table: the frame
// animations' blend by the number of key neighbours, and the boxes' blend by colour distance.
#pragma once

#include "engine/pixel_rows.h"
#include "platform/base/types.h"

// Copies the source onto the destination with its top-left at (x, y), clipped to the destination.
// Key pixels are skipped; a pixel with key pixels (or the source's border) within `radius` is
// blended with the destination by how many there are, over ((2r + 1)^2 / 2) / 4. Radius 0 is a
// plain colour-key copy.
void BlitSoftColorKey(const PixelRows& destination, const PixelRows& source, int x, int y, COLORREF colourKey,
    int radius);

// Copies the source onto the destination at (x, y), clipped to it. Key pixels are skipped; an edge
// pixel (a key pixel or the source's border within `radius`) keeps part of the destination the
// closer its colour is to the key: A = ((W - d) * (1024 / W) * 128) / 1024, at most 128, d the
// summed channel distance to the key.
void SoftBackdropCopy(const PixelRows& destination, const PixelRows& source, int x, int y, COLORREF colourKey,
    int radius, int weight);
