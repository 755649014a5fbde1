#include "platform/frame_view.h"

namespace {

const std::uint16_t* FrameRow(const std::uint16_t* frame, int strideBytes, int row)
{
    return reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(frame) +
                                                  static_cast<std::ptrdiff_t>(row) * strideBytes);
}

}  // namespace

void FrameViewSize(int frameWidth, int frameHeight, DWORD rotationAngle, int* viewWidth, int* viewHeight)
{
    const bool turned = rotationAngle == 90 || rotationAngle == 270;
    *viewWidth = turned ? frameHeight : frameWidth;
    *viewHeight = turned ? frameWidth : frameHeight;
}

void FrameToView(const std::uint16_t* frame, int frameWidth, int frameHeight, int frameStrideBytes, DWORD rotationAngle,
                 std::uint16_t* view)
{
    int viewWidth = 0, viewHeight = 0;
    FrameViewSize(frameWidth, frameHeight, rotationAngle, &viewWidth, &viewHeight);
    for (int y = 0; y < viewHeight; ++y) {
        std::uint16_t* out = view + static_cast<std::ptrdiff_t>(y) * viewWidth;
        if (rotationAngle == 90) {
            const std::uint16_t* column = FrameRow(frame, frameStrideBytes, 0) + y;
            for (int x = 0; x < viewWidth; ++x) {
                out[x] = *FrameRow(column, frameStrideBytes, frameHeight - 1 - x);
            }
        } else if (rotationAngle == 270) {
            for (int x = 0; x < viewWidth; ++x) {
                out[x] = FrameRow(frame, frameStrideBytes, x)[frameWidth - 1 - y];
            }
        } else {
            const std::uint16_t* row = FrameRow(frame, frameStrideBytes, y);
            for (int x = 0; x < viewWidth; ++x) {
                out[x] = row[x];
            }
        }
    }
}
