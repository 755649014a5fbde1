/*
 * Builds picture files in memory from a function that gives each pixel's colour, and writes
 * finished bytes to disk. The BMP is laid out by hand and keeps the colours exactly, while libjpeg
 * encodes the JPEG, whose colours may come back slightly changed. Both makers return a whole file,
 * ready for the writer.
 */
#include "tests/game/support/picture_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <jpeglib.h>

std::vector<std::uint8_t> MakeBmp24(int width, int height, const PicturePixels& pixel)
{
    // BMP rows are padded to a multiple of four bytes: width 3 needs 9 and takes 12.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const auto size = static_cast<std::uint32_t>(54 + stride * height);
    std::vector<std::uint8_t> bytes(size, 0);
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const PictureColour c = pixel(x, y);
            // Rows are stored bottom up because the height is positive: with height 2, y 0 goes to
            // the second stored row.
            std::uint8_t* out = bytes.data() + 54 + static_cast<std::size_t>(height - 1 - y) * stride + x * 3;
            out[0] = c[2];
            out[1] = c[1];
            out[2] = c[0];
        }
    return bytes;
}

std::vector<std::uint8_t> MakeJpeg(int width, int height, const PicturePixels& pixel)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr error {};
    // The error handler must be in place before the compressor is created, since creation can
    // already report errors.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // A null buffer makes libjpeg allocate and grow its own, which stays ours to free.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const PictureColour c = pixel(x, y);
            std::copy(c.begin(), c.end(), row.begin() + x * 3);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The size and pointer are final once compression has finished, so the copy waits until then.
    std::vector<std::uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

void WriteHostFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}
