#include "fonts/font_embedding.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/engine_error.hpp"
#include "engine/log_target.hpp"
#include "fonts/font_subset.hpp"
#include "fonts/unicode_text.hpp"

namespace pdf_engine {

namespace {

std::optional<FontBytes> read_font_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  FontBytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad() || bytes.empty()) return std::nullopt;
  return bytes;
}

FPDF_FONT load(const PdfiumCalls& library, FPDF_DOCUMENT document, const FontBytes& bytes) {
  return library.FPDFText_LoadFont(document, bytes.data(), static_cast<unsigned>(bytes.size()),
                                   FPDF_FONT_TRUETYPE, 1);
}

}  // namespace

FontCacheKey font_cache_key(const std::filesystem::path& path, std::string_view text) {
  std::u32string chars = printable_chars(utf8_code_points(text));
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  return FontCacheKey{path, std::move(chars)};
}

FPDF_FONT embed_font_for_text(const PdfiumCalls& library, Document& document,
                              const std::filesystem::path& path, std::string_view text) {
  FontCacheKey key = font_cache_key(path, text);
  if (auto cached = document.font_cache.installed.find(key); cached != document.font_cache.installed.end())
    return cached->second;
  std::optional<FontBytes> bytes = read_font_file(path);
  if (!bytes || bytes->size() > UINT32_MAX) return nullptr;

  FPDF_DOCUMENT pdf = document.pdf.handle();
  FPDF_FONT font = nullptr;
  SubsetResult subset = subset_font_for_text(*bytes, utf8_code_points(text));
  // A font that lacks a letter of the text would be rejected by the read-back anyway, and
  // loading it would only leave its whole file in the document.
  if (std::holds_alternative<FontLacksText>(subset)) return nullptr;
  if (const FontBytes* cut = std::get_if<FontBytes>(&subset)) font = load(library, pdf, *cut);
  if (!font) font = load(library, pdf, *bytes);
  if (!font) {
    const EngineError error = pdf_error_message(library_error_from_code(library.FPDF_GetLastError()));
    log_target("pdf_engine::editor")->info("PDFium could not load {}: {}", path_display_text(path), error.message);
    return nullptr;
  }
  document.pdf.keep_font(font);
  document.font_cache.installed.emplace(std::move(key), font);
  return font;
}

}  // namespace pdf_engine
