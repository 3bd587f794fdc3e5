#pragma once
// The dispatcher's own work around some document commands: the picture of pdf_add_picture,
// the work folder of pdf_from_pictures, the export settings and the exported text file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/picture_source.hpp"
#include "records/expected.hpp"

namespace app_core {

// Standard base64 with canonical padding; the decoder's message on failure.
Expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

// `path` wins; else `png` (after its first comma, trimmed, base64); else "No picture was given.".
Expected<pdf_engine::PictureSource, std::string> picture_source_from(
    const std::optional<std::string>& path, const std::optional<std::string>& png);

// The first picture's path with the extension "pdf".
std::filesystem::path shown_pdf_path(const std::filesystem::path& first_picture);

// The temporary folder "quillfold-<pid>-<id>" for a PDF made from pictures.
std::filesystem::path from_pictures_folder(const std::string& document_id);

// "jpg" for jpg or jpeg in any letter case, else "png".
std::string export_picture_extension(std::string_view format);

// Clamped to 36..600 dots per inch.
float export_picture_dpi(float dpi);

// UTF-8 with a byte order mark, every line feed written as CR LF.
std::string text_file_bytes(std::string_view text);

// Writes the file whole beside it and puts it in place by a rename, as a PDF is saved, so a
// failed or killed write never spoils the file it replaces. The failure is "Could not write {}: {}".
Expected<void, std::string> write_text_file(const std::string& path, std::string_view text);

// Trims Unicode white space at both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);

}  // namespace app_core
