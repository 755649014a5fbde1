// Picture files made in the tests: 24-bit BMP and JPEG of a given pattern, and a way to place
// them on the device.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using PictureColour = std::array<std::uint8_t, 3>;  // Red, green, blue.
using PicturePixels = std::function<PictureColour(int x, int y)>;

std::vector<std::uint8_t> MakeBmp24(int width, int height, const PicturePixels& pixel);
std::vector<std::uint8_t> MakeJpeg(int width, int height, const PicturePixels& pixel);
// Writes a host file, creating its folders.
void WriteHostFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
