/*
 * Builds avatar pictures in steps: a black picture is allocated, stretched into, and its undrawn
 * right and bottom margins are then filled from the drawn part.
 */
#include "game/avatars/avatar_pictures.h"

#include "framework/render/surface.h"

#include <algorithm>
#include <cstring>

CSurface* NewBlankPicture(int width, int height)
{
    auto* picture = new CSurface(nullptr, CSurface::KIND_MEMORY, width, height, 3, 0);
    picture->AllocPixels();
    std::memset(picture->GetPixels(), 0, static_cast<std::size_t>(picture->GetSize()));
    return picture;
}

void RepeatEdgeOfDrawnPart(CSurface& picture, int width, int height)
{
    const int lastX = std::clamp(width, 1, picture.GetWidth()) - 1;
    const int lastY = std::clamp(height, 1, picture.GetHeight()) - 1;
    for (int y = 0; y <= lastY; ++y)
        for (int x = lastX + 1; x < picture.GetWidth(); ++x)
            picture.SetPixel(x, y, picture.GetPixel(lastX, y));
    // Runs after the columns, so that the bottom right corner copies an already extended row.
    for (int y = lastY + 1; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            picture.SetPixel(x, y, picture.GetPixel(x, lastY));
}

CSurface* StretchedAvatarPicture(int width, int height, CSurface* source, int right, int bottom)
{
    CSurface* picture = NewBlankPicture(width, height);
    picture->BltStretch(0, 0, width - 2, height - 2, source, 0, 0, right, bottom);
    // At width 39 the stretch ends at column 37, so 38 columns count as drawn and column 38
    // repeats column 37.
    RepeatEdgeOfDrawnPart(*picture, width - 1, height - 1);
    return picture;
}
