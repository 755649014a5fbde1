/*
 * Decodes a JPEG held in memory into packed RGB, scaled down on the way by the factor
 * ReductionToFit gives. Decode does the libjpeg work and turns its fatal errors into false;
 * DecodeJpeg hands out the picture only after a complete run, so a half-filled buffer does not
 * reach the caller.
 */
#include "online/decoded_picture.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

struct ErrorTrap {
    // Must stay the first member: OnJpegError casts the jpeg_error_mgr pointer back to the whole
    // trap.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr info)
{
    // libjpeg requires that error_exit does not return, so control jumps back to the setjmp in
    // Decode.
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}

// The libjpeg part, free of objects with destructors between setjmp and longjmp.
bool Decode(std::span<const std::uint8_t> file, int fitSide, DecodedPicture* picture)
{
    jpeg_decompress_struct info {};
    ErrorTrap trap {};
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = OnJpegError;
    trap.manager.emit_message = OnJpegMessage;
    // The zeroed info lets this destroy call work even when jpeg_create_decompress itself fails.
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // A progressive file keeps all its coefficients until the last scan, whatever the scale it is
    // decoded at: past this much libjpeg stops with an error instead of growing further.
    info.mem->max_memory_to_use = kMaxJpegMemoryBytes;
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(ReductionToFit(info.image_width, info.image_height, fitSide));
    // Sizes round up: 1601 x 1200 at a quarter gives 401 x 300. They are checked before the buffer
    // is allocated.
    jpeg_calc_output_dimensions(&info);
    if (!IsAcceptablePictureSize(info.output_width, info.output_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    picture->width = static_cast<int>(info.output_width);
    picture->height = static_cast<int>(info.output_height);
    picture->rgb.resize(static_cast<std::size_t>(info.output_width) * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
        // libjpeg advances output_scanline itself. At width 400, row 2 starts at byte 2 * 400 * 3
        // = 2400.
        JSAMPROW row = picture->rgb.data() + static_cast<std::size_t>(info.output_scanline) * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

std::optional<DecodedPicture> DecodeJpeg(std::span<const std::uint8_t> file, int fitSide)
{
    if (file.empty()) return std::nullopt;
    DecodedPicture picture;
    if (!Decode(file, fitSide, &picture)) return std::nullopt;
    return picture;
}
