/*
 * Builds avatar-sized surfaces from decoded pictures, either by stretching the whole picture or by
 * copying its corner. Both ways first make a full-size surface, which is freed on return, while
 * the thumbnails are handed out as raw pointers that the caller must free.
 */
#include "online/picture_thumbnails.h"

#include "framework/render/surface.h"
#include "game/avatars/avatar_pictures.h"
#include "game/avatars/avatar_store.h"

#include <algorithm>
#include <memory>

CSurface* PictureToSurface(const DecodedPicture& picture)
{
    CSurface* surface = NewBlankPicture(picture.width, picture.height);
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
    // The last source column and row used, counted from 0: a width of 68 gives 66. A picture one
    // pixel wide would give -1, so the value is held at 0.
    const int right = std::max(0, picture.width - 2);
    const int bottom = std::max(0, picture.height - 2);
    PictureThumbnails thumbnails;
    thumbnails.large =
        StretchedAvatarPicture(CAvatarStore::kLargeWidth, CAvatarStore::kLargeHeight, source.get(), right, bottom);
    thumbnails.small =
        StretchedAvatarPicture(CAvatarStore::kSmallWidth, CAvatarStore::kSmallHeight, source.get(), right, bottom);
    return thumbnails;
}

PictureThumbnails CopiedThumbnails(const DecodedPicture& picture)
{
    std::unique_ptr<CSurface> source(PictureToSurface(picture));
    PictureThumbnails thumbnails;
    thumbnails.large = NewBlankPicture(CAvatarStore::kLargeWidth, CAvatarStore::kLargeHeight);
    thumbnails.large->Blt(0, 0, CAvatarStore::kLargeWidth - 1, CAvatarStore::kLargeHeight - 1, source.get(), 0, 0, 0);
    // The small picture is made from the large one, so the large one has to be filled first.
    thumbnails.small = StretchedAvatarPicture(CAvatarStore::kSmallWidth, CAvatarStore::kSmallHeight, thumbnails.large,
                                              CAvatarStore::kLargeWidth - 2, CAvatarStore::kLargeHeight - 2);
    return thumbnails;
}

CSurface* CopyPicture(CSurface* source, int width, int height, int sourceX, int sourceY)
{
    CSurface* copy = NewBlankPicture(width, height);
    copy->Blt(0, 0, width - 1, height - 1, source, sourceX, sourceY, 0);
    // A 68 wide source shifted by 1 reaches only 67 columns, so column 67 repeats column 66.
    if (source != nullptr)
        RepeatEdgeOfDrawnPart(*copy, source->GetWidth() - sourceX, source->GetHeight() - sourceY);
    return copy;
}
