// The avatar-sized pictures made from a decoded picture: a large (68 x 50) and a small (39 x 29)
// memory picture, filled by nearest-pixel stretches (device pictures) or a plain corner copy
// (server pictures, which come in the large avatar's size).
#pragma once

#include "online/decoded_picture.h"

class CSurface;

struct PictureThumbnails {
    CSurface* large = nullptr;  // Owned by the caller.
    CSurface* small = nullptr;
};

// The decoded picture as a memory picture of its size.
CSurface* PictureToSurface(const DecodedPicture& picture);
// Both thumbnails stretched from the picture's (0, 0)-(w - 2, h - 2) onto all but their last
// column and row, which repeat the ones before them.
PictureThumbnails StretchedThumbnails(const DecodedPicture& picture);
// Large: the picture's top-left corner copied as it is; small: stretched from the large one, as
// above.
PictureThumbnails CopiedThumbnails(const DecodedPicture& picture);
// A copy of a picture of the same size, from the source point (sourceX, sourceY); the columns and
// rows the shifted source does not reach repeat the last ones it does.
CSurface* CopyPicture(CSurface* source, int width, int height, int sourceX, int sourceY);
