/*
 * Creates filled surfaces and reads them back, either through logical coordinates with GetPixel or
 * straight from the stored rows.
 */
#include "tests/framework/support/test_surfaces.h"

#include "framework/render/pixel.h"

std::unique_ptr<CSurface> MakeSurface(int width, int height, int bytesPerPixel, COLORREF fill, int angle)
{
    auto surface = std::make_unique<CSurface>(nullptr, CSurface::KIND_MEMORY, width, height, bytesPerPixel, angle);
    surface->AllocPixels();
    for (int y = 0; y < surface->GetHeight(); ++y)
        for (int x = 0; x < surface->GetWidth(); ++x)
            surface->SetPixel(x, y, fill);
    return surface;
}

std::vector<COLORREF> Pixels(const CSurface& surface)
{
    std::vector<COLORREF> pixels;
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x)
            pixels.push_back(surface.GetPixel(x, y));
    return pixels;
}

WORD Raw16(const CSurface& surface, int bufferX, int bufferY)
{
    // Reads memory directly, so x and y are buffer positions, which the surface's angle does not
    // translate. Each pixel takes two bytes: bufferX 3 starts at byte 6 of the row.
    return kt_pixel::Load16(surface.GetRows()[bufferY] + bufferX * 2);
}
