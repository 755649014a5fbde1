// Feeds arbitrary files to the BMP and JPEG readers: they must refuse or decode within the bytes,
// and whatever they decode must have a size inside the bounds and exactly its pixels.
#include "online/decoded_picture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(const std::optional<DecodedPicture>& picture)
{
    if (!picture) return;
    if (!IsAcceptablePictureSize(picture->width, picture->height) ||
        picture->rgb.size() != static_cast<std::size_t>(picture->width) * picture->height * 3)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    Check(DecodeBmp(file));
    Check(DecodeJpeg(file));
    // As the browse screen reads them: reduced while decoding.
    Check(DecodeBmp(file, 700));
    Check(DecodeJpeg(file, 700));
    return 0;
}
