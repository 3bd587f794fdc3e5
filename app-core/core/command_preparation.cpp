#include "core/command_preparation.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "editor/saving_file.hpp"
#include "engine/document_summary.hpp"

namespace app_core {

namespace {

int base64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The code point of the UTF-8 sequence at text[i] and its length, or 0 length when invalid.
std::pair<char32_t, size_t> code_point_at(std::string_view text, size_t i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) return {0, 0};
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return {cp, length};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  size_t first = 0, end = 0;
  bool seen = false;
  for (size_t i = 0; i < text.size();) {
    auto [cp, length] = code_point_at(text, i);
    bool white = length != 0 && is_white_space(cp);
    if (length == 0) length = 1;  // a stray byte is content, not white space
    if (!white) {
      if (!seen) first = i;
      seen = true;
      end = i + length;
    }
    i += length;
  }
  return seen ? text.substr(first, end - first) : std::string_view();
}

Expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
  size_t pad_start = text.find('=');
  size_t symbols = pad_start == std::string_view::npos ? text.size() : pad_start;
  for (size_t i = 0; i < symbols; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (base64_value(c) < 0) {
      return unexpected("Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(i) + ".");
    }
  }
  for (size_t i = symbols; i < text.size(); ++i) {
    if (text[i] != '=') {
      // Something after the padding: the padding itself is out of place.
      return unexpected("Invalid symbol " + std::to_string(static_cast<unsigned char>('=')) + ", offset " +
                        std::to_string(symbols) + ".");
    }
  }
  if (symbols % 4 == 1) return unexpected("Invalid input length: " + std::to_string(symbols));
  size_t pads = text.size() - symbols;
  if (pads != (4 - symbols % 4) % 4) return unexpected(std::string("Invalid padding"));

  std::vector<std::uint8_t> bytes;
  bytes.reserve(symbols / 4 * 3 + 2);
  uint32_t accumulator = 0;
  int bits = 0;
  for (size_t i = 0; i < symbols; ++i) {
    accumulator = (accumulator << 6) | static_cast<uint32_t>(base64_value(static_cast<unsigned char>(text[i])));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>((accumulator >> bits) & 0xFF));
    }
  }
  // The bits left over after the last whole byte must be zero.
  if (bits > 0 && (accumulator & ((1u << bits) - 1)) != 0) {
    size_t last = symbols - 1;
    return unexpected("Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[last])) +
                      ", offset " + std::to_string(last) + ".");
  }
  return bytes;
}

Expected<pdf_engine::PictureSource, std::string> picture_source_from(
    const std::optional<std::string>& path, const std::optional<std::string>& png) {
  if (path) return pdf_engine::PictureSource(pdf_engine::PictureFile{std::filesystem::path(*path)});
  if (!png) return unexpected(std::string("No picture was given."));
  std::string_view data = *png;
  size_t comma = data.find(',');
  if (comma != std::string_view::npos) data.remove_prefix(comma + 1);
  auto bytes = decode_base64(trim_white_space(data));
  if (!bytes) return unexpected("That picture could not be read: " + bytes.error());
  return pdf_engine::PictureSource(pdf_engine::PictureData{std::move(*bytes)});
}

std::filesystem::path shown_pdf_path(const std::filesystem::path& first_picture) {
  std::filesystem::path shown = first_picture;
  std::string name = pdf_engine::last_path_component(shown).native();
  size_t dot = name.rfind('.');
  bool has_extension = dot != std::string::npos && dot != 0;
  if (has_extension) {
    shown.replace_extension("pdf");
  } else {
    shown += ".pdf";
  }
  return shown;
}

std::filesystem::path from_pictures_folder(const std::string& document_id) {
  std::error_code ignored;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ignored);
  if (temp.empty()) temp = "/tmp";
  return temp / ("quillfold-" + std::to_string(getpid()) + "-" + document_id);
}

std::string export_picture_extension(std::string_view format) {
  auto equals_ignoring_case = [&](std::string_view word) {
    if (format.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      char c = format[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c != word[i]) return false;
    }
    return true;
  };
  return equals_ignoring_case("jpg") || equals_ignoring_case("jpeg") ? "jpg" : "png";
}

float export_picture_dpi(float dpi) {
  if (std::isnan(dpi)) return 36.0f;  // a value that is no number gets the lower bound
  return std::fmin(std::fmax(dpi, 36.0f), 600.0f);
}

std::string text_file_bytes(std::string_view text) {
  std::string bytes = "\xEF\xBB\xBF";
  bytes.reserve(text.size() + text.size() / 16 + 3);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

Expected<void, std::string> write_text_file(const std::string& path, std::string_view text) {
  auto not_written = [](const std::filesystem::path& target, int error_number) {
    return pdf_engine::EngineError("Could not write " + pdf_engine::path_display_text(target) + ": " +
                                   pdf_engine::system_error(error_number).message);
  };
  const std::string bytes = text_file_bytes(text);
  auto written = pdf_engine::write_through_saving_file(
      path,
      [&bytes](const pdf_engine::BlockSink& sink) -> pdf_engine::EngineResult<void> {
        sink(bytes.data(), bytes.size());  // a refused block is reported by the writer
        return {};
      },
      {+not_written, +not_written});
  if (!written) return unexpected(pdf_engine::error_text(written.error()));
  return {};
}

}  // namespace app_core
