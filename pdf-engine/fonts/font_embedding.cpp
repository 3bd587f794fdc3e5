#include "fonts/font_embedding.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/engine_error.hpp"
#include "engine/log_target.hpp"
#include "fonts/font_subset.hpp"
#include "fonts/unicode_text.hpp"
#include "replace/font_chars.hpp"

namespace pdf_engine {

namespace {

std::optional<FontBytes> read_font_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  FontBytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad() || bytes.empty()) return std::nullopt;
  return bytes;
}

}  // namespace

std::string font_source_name(const FontBytes& bytes) {
  char name[40];
  std::snprintf(name, sizeof name, "%016llx-%zu", static_cast<unsigned long long>(font_bytes_hash(bytes)),
                bytes.size());
  return name;
}

namespace {

const std::string& source_of(DocumentFonts& fonts, const std::filesystem::path& path, const FontBytes& bytes) {
  auto known = fonts.sources.find(path);
  if (known == fonts.sources.end()) known = fonts.sources.emplace(path, font_source_name(bytes)).first;
  return known->second;
}

bool holds(const EmbeddedFont& font, const std::u32string& chars) {
  return font.whole || std::includes(font.chars.begin(), font.chars.end(), chars.begin(), chars.end());
}

std::u32string united(const std::u32string& a, const std::u32string& b) {
  std::u32string both;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
  return both;
}

// What a subset found in the document holds: the characters its program maps, and its tag.
EmbeddedFont found_subset(const PdfiumCalls& library, FPDF_FONT font) {
  EmbeddedFont found{font, {}, false, {}, false};
  size_t needed = 0;
  if (library.FPDFFont_GetFontData(font, nullptr, 0, &needed) && needed > 0) {
    FontBytes program(needed);
    if (library.FPDFFont_GetFontData(font, program.data(), program.size(), &needed) && needed == program.size())
      found.chars = mapped_characters(program);
  }
  std::vector<char> name(library.FPDFFont_GetBaseFontName(font, nullptr, 0) + 1, '\0');
  library.FPDFFont_GetBaseFontName(font, name.data(), name.size());
  if (std::string_view(name.data()).size() > 7 && name[6] == '+') found.tag.assign(name.data(), 6);
  return found;
}

// The characters the document's text shows in the font, ascending: they must keep drawing when
// the font is cut again.
std::u32string shown_in(const PdfiumCalls& library, Document& document, FPDF_FONT font) {
  const RewritingCache& shown = document_font_chars(library, document);
  const auto found = shown.find(font_identity(library, font));
  if (found == shown.end()) return {};
  std::u32string chars = printable_chars(std::u32string(found->second.begin(), found->second.end()));
  std::sort(chars.begin(), chars.end());
  return chars;
}

FPDF_FONT load_whole(const PdfiumCalls& library, FPDF_DOCUMENT document, const FontBytes& bytes) {
  return library.FPDFText_LoadFont(document, bytes.data(), static_cast<unsigned>(bytes.size()),
                                   FPDF_FONT_TRUETYPE, 1);
}

}  // namespace

std::u32string font_chars(std::string_view text) {
  std::u32string chars = printable_chars(utf8_code_points(text));
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  return chars;
}

FPDF_FONT embed_font_for_text(const PdfiumCalls& library, Document& document,
                              const std::filesystem::path& path, std::string_view text) {
  const std::u32string wanted = font_chars(text);
  DocumentFonts& fonts = document.font_cache;
  auto held = fonts.installed.find(path);
  if (held != fonts.installed.end() && held->second.cut_here && holds(held->second, wanted)) return held->second.font;

  std::optional<FontBytes> bytes = read_font_file(path);
  if (!bytes || bytes->size() > UINT32_MAX) return nullptr;
  FPDF_DOCUMENT pdf = document.pdf.handle();
  const std::string& source = source_of(fonts, path, *bytes);
  if (held == fonts.installed.end()) {
    // A subset this document got before (an edit before an undo or a roll-back, or an earlier
    // session) is the one to grow.
    if (FPDF_FONT found = library.FolvaneText_FindSubsetFont(pdf, source.c_str())) {
      document.pdf.keep_font(found);
      held = fonts.installed.emplace(path, found_subset(library, found)).first;
      // The library hands a CFF program back without the character map of its OpenType file, so
      // what it was cut for here, and what the document's text shows in it, count too.
      std::u32string& chars = held->second.chars;
      if (auto cut = fonts.cuts.find({source, held->second.tag}); cut != fonts.cuts.end())
        chars = united(chars, cut->second);
      chars = united(chars, shown_in(library, document, found));
      // Of those, only what the installed font has can be cut again.
      const std::u32string installed = mapped_characters(*bytes);
      std::u32string both;
      std::set_intersection(chars.begin(), chars.end(), installed.begin(), installed.end(), std::back_inserter(both));
      chars = std::move(both);
    }
  }
  const bool growing = held != fonts.installed.end() && !held->second.whole;
  const std::u32string chars = growing ? united(held->second.chars, wanted) : wanted;
  SubsetResult subset = subset_font_for_text(*bytes, chars);
  // A font that lacks a letter of the text would be rejected by the read-back anyway, and
  // loading it would only leave its whole file in the document.
  if (std::holds_alternative<FontLacksText>(subset)) return nullptr;
  if (const FontBytes* cut = std::get_if<FontBytes>(&subset)) {
    const std::string tag = subset_tag(*cut);
    const auto size = static_cast<unsigned>(cut->size());
    if (growing) {
      EmbeddedFont& grown = held->second;
      if ((grown.cut_here && tag == grown.tag) ||
          library.FolvaneFont_ReplaceSubset(grown.font, cut->data(), size, tag.c_str())) {
        grown.chars = chars;
        grown.tag = tag;
        grown.cut_here = true;
        fonts.cuts.insert_or_assign({source, tag}, chars);
        return grown.font;
      }
    } else if (FPDF_FONT font = library.FolvaneText_LoadSubsetFont(pdf, cut->data(), size, tag.c_str(), source.c_str())) {
      document.pdf.keep_font(font);
      fonts.installed.insert_or_assign(path, EmbeddedFont{font, chars, false, tag, true});
      fonts.cuts.insert_or_assign({source, tag}, chars);
      return font;
    }
  }
  FPDF_FONT font = load_whole(library, pdf, *bytes);
  if (!font) {
    const EngineError error = pdf_error_message(library_error_from_code(library.FPDF_GetLastError()));
    log_target("pdf_engine::editor")->info("PDFium could not load {}: {}", path_display_text(path), error.message);
    return nullptr;
  }
  document.pdf.keep_font(font);
  fonts.installed.insert_or_assign(path, EmbeddedFont{font, {}, true, {}, true});
  return font;
}

}  // namespace pdf_engine
