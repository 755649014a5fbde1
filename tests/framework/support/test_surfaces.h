// Small in-memory surfaces for the renderer's tests.
#pragma once

#include "framework/render/surface.h"

#include <memory>
#include <vector>

// A memory surface with its pixels allocated and every pixel set to the colour.
std::unique_ptr<CSurface> MakeSurface(int width, int height, int bytesPerPixel, COLORREF fill, int angle = 1);

// Every logical pixel of a 24-bit surface, row by row.
std::vector<COLORREF> Pixels(const CSurface& surface);

// The raw 16-bit value of a buffer pixel of a 16-bit surface.
WORD Raw16(const CSurface& surface, int bufferX, int bufferY);
