#include "online/picture_thumbnails.h"

#include "framework/render/surface.h"
#include "game/avatars/avatar_store.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Repeats the last column and row of the part of the picture that was drawn (`width` x `height`
// from its top-left corner) over the rest, so that part's edge is not followed by a dark strip.
void RepeatEdgeOfDrawnPart(CSurface& picture, int width, int height)
{
    const int lastX = std::clamp(width, 1, picture.GetWidth()) - 1;
    const int lastY = std::clamp(height, 1, picture.GetHeight()) - 1;
    for (int y = 0; y <= lastY; ++y)
        for (int x = lastX + 1; x < picture.GetWidth(); ++x)
            picture.SetPixel(x, y, picture.GetPixel(lastX, y));
    for (int y = lastY + 1; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            picture.SetPixel(x, y, picture.GetPixel(x, lastY));
}

// A thumbnail of the size, its picture stretched from the source's (0, 0)-(right, bottom) onto all
// but its last column and row, which repeat the ones before them.
CSurface* StretchedThumbnail(int width, int height, CSurface* source, int right, int bottom)
{
    CSurface* thumbnail = NewMemoryPicture(width, height);
    thumbnail->BltStretch(0, 0, width - 2, height - 2, source, 0, 0, right, bottom);
    RepeatEdgeOfDrawnPart(*thumbnail, width - 1, height - 1);
    return thumbnail;
}

}  // namespace

CSurface* NewMemoryPicture(int width, int height)
{
    auto* picture = new CSurface(nullptr, CSurface::KIND_MEMORY, width, height, 3, 0);
    picture->AllocPixels();
    std::memset(picture->GetPixels(), 0, static_cast<std::size_t>(picture->GetSize()));
    return picture;
}

CSurface* PictureToSurface(const DecodedPicture& picture)
{
    CSurface* surface = NewMemoryPicture(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* pixel = picture.Pixel(x, y);
            surface->SetPixel(x, y, RGB(pixel[0], pixel[1], pixel[2]));
        }
    return surface;
}

PictureThumbnails StretchedThumbnails(const DecodedPicture& picture)
{
    std::unique_ptr<CSurface> source(PictureToSurface(picture));
    const int right = std::max(0, picture.width - 2);
    const int bottom = std::max(0, picture.height - 2);
    PictureThumbnails thumbnails;
    thumbnails.large = StretchedThumbnail(CAvatarStore::kLargeWidth, CAvatarStore::kLargeHeight, source.get(), right, bottom);
    thumbnails.small = StretchedThumbnail(CAvatarStore::kSmallWidth, CAvatarStore::kSmallHeight, source.get(), right, bottom);
    return thumbnails;
}

PictureThumbnails CopiedThumbnails(const DecodedPicture& picture)
{
    std::unique_ptr<CSurface> source(PictureToSurface(picture));
    PictureThumbnails thumbnails;
    thumbnails.large = NewMemoryPicture(CAvatarStore::kLargeWidth, CAvatarStore::kLargeHeight);
    thumbnails.large->Blt(0, 0, CAvatarStore::kLargeWidth - 1, CAvatarStore::kLargeHeight - 1, source.get(), 0, 0, 0);
    thumbnails.small = StretchedThumbnail(CAvatarStore::kSmallWidth, CAvatarStore::kSmallHeight, thumbnails.large,
                                          CAvatarStore::kLargeWidth - 2, CAvatarStore::kLargeHeight - 2);
    return thumbnails;
}

CSurface* CopyPicture(CSurface* source, int width, int height, int sourceX, int sourceY)
{
    CSurface* copy = NewMemoryPicture(width, height);
    copy->Blt(0, 0, width - 1, height - 1, source, sourceX, sourceY, 0);
    if (source != nullptr)
        RepeatEdgeOfDrawnPart(*copy, source->GetWidth() - sourceX, source->GetHeight() - sourceY);
    return copy;
}
