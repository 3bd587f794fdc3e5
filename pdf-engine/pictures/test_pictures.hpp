#pragma once
// Pictures and picture files for the tests, made with the codec libraries themselves.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/decoded_picture.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine::testing {

using Rgba = std::array<std::uint8_t, 4>;

// Four quadrants: red top left, green top right, blue bottom left, white bottom right.
inline constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255};
DecodedPicture quadrant_picture(std::uint32_t width, std::uint32_t height, PixelLayout layout);
DecodedPicture solid_picture(std::uint32_t width, std::uint32_t height, PixelLayout layout,
                             Rgba colour);
// The pixel at (x, y) as 8-bit RGBA.
Rgba pixel_at(const DecodedPicture& picture, std::uint32_t x, std::uint32_t y);

std::vector<std::uint8_t> png_bytes(const DecodedPicture& picture);
// A JPEG at quality 95, with an EXIF block carrying the orientation when it is not 0.
std::vector<std::uint8_t> jpeg_bytes(const DecodedPicture& picture, unsigned exif_orientation = 0);

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void write_png_file(const std::filesystem::path& path, const DecodedPicture& picture);
void write_jpeg_file(const std::filesystem::path& path, const DecodedPicture& picture,
                     unsigned exif_orientation = 0);
// Lossless WebP of an 8-bit RGB or RGBA picture.
void write_webp_file(const std::filesystem::path& path, const DecodedPicture& picture);
// Strips of the picture's own samples, with an orientation tag; `white_is_zero` stores an 8-bit
// grey picture inverted (a kind that only libtiff's RGBA reader handles).
void write_tiff_file(const std::filesystem::path& path, const DecodedPicture& picture,
                     unsigned orientation = 1, bool white_is_zero = false);
// A GIF of an 8-bit RGBA picture with up to 255 colours; pixels with alpha 0 are transparent.
void write_gif_file(const std::filesystem::path& path, const DecodedPicture& picture);
void write_bmp_file(const std::filesystem::path& path, const DecodedPicture& picture);

}  // namespace pdf_engine::testing
