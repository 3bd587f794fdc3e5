/*
 * Merges what the PDF library reports about a page font with judgements of its name and embedded
 * program into one FontFacts. font_style_from_name drives the rest: it asks for the weight, both
 * names, the flags and the program bytes, then settles each style from the reported values and
 * plain words first and from the look of the face last. The name and program readers follow one
 * pattern, a call for the length and a second one for the bytes.
 */
#include "fonts/page_font_facts.hpp"

#include <vector>

#include "fonts/font_names.hpp"
#include "fonts/serif_judgement.hpp"
#include "fonts/weight_judgement.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine {
namespace {

template <class Fetch>
std::string read_name_text(Fetch&& fetch) {
  // The null call asks for the size only. A library that counts the terminator answers 4 for
  // "Foo", and the loop below cuts the NUL to leave three characters.
  const std::size_t length = fetch(nullptr, 0);
  if (length == 0) return {};
  std::vector<char> buffer(length, '\0');
  // A second answer that differs from the first means the buffer may not hold the whole name, so
  // nothing is returned rather than a part.
  if (fetch(buffer.data(), length) != length) return {};
  std::string text(buffer.data(), buffer.size());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  if (!is_valid_utf8(text)) return {};
  return text;
}

bool contains_any(const std::string& text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words)
    if (text.find(word) != std::string::npos) return true;
  return false;
}

// Bold from the weight alone; a weight that leaves the question open asks the ForceBold flag.
bool bold_from_weight(const PdfiumCalls& library, FPDF_FONT font) {
  const int weight = library.FPDFFont_GetWeight(font);
  switch (weight) {
    case 600: case 700: case 800: case 900:
      return true;
    case 100: case 200: case 300: case 400: case 500: case -1:
      return (static_cast<unsigned>(library.FPDFFont_GetFlags(font)) & FONT_FLAG_FORCE_BOLD) != 0;
    default:
      // Weights between the plain hundreds stand alone: 550 is not bold even with ForceBold set,
      // 650 is bold without it.
      return static_cast<std::uint32_t>(weight) >= 600;
  }
}

}  // namespace

std::string read_font_base_name(const PdfiumCalls& library, FPDF_FONT font) {
  return read_name_text([&](char* buffer, std::size_t length) {
    return library.FPDFFont_GetBaseFontName(font, buffer, length);
  });
}

std::string read_font_family_name(const PdfiumCalls& library, FPDF_FONT font) {
  return read_name_text([&](char* buffer, std::size_t length) {
    return library.FPDFFont_GetFamilyName(font, buffer, length);
  });
}

std::vector<std::uint8_t> read_font_program(const PdfiumCalls& library, FPDF_FONT font) {
  std::size_t needed = 0;
  if (!library.FPDFFont_GetFontData(font, nullptr, 0, &needed) || needed == 0) return {};
  std::vector<std::uint8_t> program(needed);
  // This call writes needed again, so comparing it with the buffer's size catches a length that
  // changed between the calls.
  if (!library.FPDFFont_GetFontData(font, program.data(), program.size(), &needed) || needed != program.size())
    return {};
  return program;
}

FontFacts font_style_from_name(const PdfiumCalls& library, FPDF_FONT font) {
  FontFacts facts;
  const bool heavy = bold_from_weight(library, font);
  facts.name = read_font_base_name(library, font);
  // The tag goes before the word test, so the letters of BOLDAB+Arial do not make it bold;
  // facts.name keeps the tag.
  const std::string test_name = lower_for_name_tests(strip_subset_tag(facts.name));
  facts.family = read_font_family_name(library, font);
  const auto flags = static_cast<unsigned>(library.FPDFFont_GetFlags(font));
  // Most producers leave the weight, the Italic and the Serif flag unsaid whatever the face:
  // then the name and the program tell.
  const std::vector<std::uint8_t> program = read_font_program(library, font);
  facts.bold = heavy || contains_any(test_name, {"bold", "black", "heavy"}) || looks_bold(facts.name, program);
  facts.italic = (flags & FONT_FLAG_ITALIC) != 0 || contains_any(test_name, {"italic", "oblique"}) ||
                 looks_italic(facts.name, program);
  facts.serif = (flags & FONT_FLAG_SERIF) != 0 || looks_serif(facts.name, program);
  facts.mono = (flags & FONT_FLAG_FIXED_PITCH) != 0;
  return facts;
}

}  // namespace pdf_engine
