#pragma once
// Telling a picture's format: from its first bytes, else from its file name's extension.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace pdf_engine {

enum class PictureFormat : std::uint8_t { Png, Jpeg, Gif, Webp, Tiff, Bmp };

// How many leading bytes format_from_content looks at.
inline constexpr std::size_t PICTURE_SIGNATURE_BYTES = 12;

std::optional<PictureFormat> format_from_content(std::span<const std::uint8_t> first_bytes);
std::optional<PictureFormat> format_from_extension(const std::filesystem::path& path);

std::string_view format_name(PictureFormat format);

}  // namespace pdf_engine
