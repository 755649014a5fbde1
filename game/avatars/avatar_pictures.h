// How avatar pictures are filled from another picture. The stretches that make them cover all but
// their last column and row, and a shifted copy leaves out what its source does not reach; those
// parts repeat the drawn part's last column and row, so an avatar never has a dark edge.
#pragma once

class CSurface;

// A new 24-bit memory picture of the size, all black. Owned by the caller.
CSurface* NewBlankPicture(int width, int height);

// Repeats the last column and row of the part of the picture that was drawn (`width` x `height`
// from its top-left corner) over the rest of the picture.
void RepeatEdgeOfDrawnPart(CSurface& picture, int width, int height);

// A new picture of the size, filled by a nearest-pixel stretch of the source's
// (0, 0)-(right, bottom) onto its (0, 0)-(width - 2, height - 2), the last column and row
// repeating the ones before them. Owned by the caller.
CSurface* StretchedAvatarPicture(int width, int height, CSurface* source, int right, int bottom);
