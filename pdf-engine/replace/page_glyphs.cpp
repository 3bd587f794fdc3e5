/*
 * Reads the characters that meet a band across a page, each with its box, origin and size, and
 * judges from their positions how a character was drawn. The two judging functions work on the
 * finished list and rely on its order, because they compare a glyph with its neighbours. Both take
 * positions as equal within a fiftieth of the font size.
 */
#include "replace/page_glyphs.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "editor/document_page.hpp"
#include "fonts/unicode_text.hpp"

namespace pdf_engine {

namespace {

// Written as a negated comparison, so a NaN width also counts as no advance.
bool no_advance(const PageGlyph& g) { return !(g.box.right - g.box.left > 0.05f); }

// The letters of the ligature characters a font may draw as one glyph (ff, fi, fl, ffi, ffl, st).
bool spells_a_ligature(std::u32string_view letters) {
  // The last entry starts with a long s (U+017F), which a font may join to a t just as it joins a
  // plain s.
  static constexpr std::u32string_view kLigatures[] = {U"ff", U"fi", U"fl", U"ffi", U"ffl", U"st", U"\u017ft"};
  return std::any_of(std::begin(kLigatures), std::end(kLigatures), [&](std::u32string_view l) { return l == letters; }) ||
         std::any_of(std::begin(kLigatures), std::end(kLigatures), [&](std::u32string_view l) { return l.starts_with(letters); });
}

}  // namespace

// For "ffi" read as f with the whole advance, then f and i without one, asking about the i walks
// back to the first f and tests the letters "ffi"; asking about the second f tests only "ff".
bool later_letter_of_ligature(const std::vector<PageGlyph>& glyphs, std::size_t i) {
  if (i == 0 || i >= glyphs.size() || !no_advance(glyphs[i])) return false;
  std::size_t first = i;
  while (first > 0 && no_advance(glyphs[first - 1])) --first;
  // The characters without an advance start the list, so no drawn glyph stands before them to be
  // their ligature.
  if (first == 0) return false;
  const PageGlyph& drawn = glyphs[first - 1];
  const PageGlyph& part = glyphs[i];
  // At size 12 this allows 0.24 points; sizes below 1 are taken as 1, so the tolerance never
  // shrinks to nothing.
  const float near = 0.02f * std::max(std::fabs(drawn.size), 1.0f);
  if (std::fabs(part.origin_y - drawn.origin_y) > near) return false;
  if (std::fabs(part.origin_x - drawn.origin_x) <= near) return true;  // a map of several characters
  // The end of the advance is the side lying in the part's direction: the right edge when the part
  // stands at or after the drawn origin, otherwise the left edge.
  const float end = drawn.box.right - drawn.box.left > 0 ? (drawn.origin_x <= part.origin_x ? drawn.box.right : drawn.box.left)
                                                         : drawn.origin_x;
  if (std::fabs(part.origin_x - end) > near) return false;
  std::u32string letters(1, drawn.c);
  for (std::size_t k = first; k <= i; ++k) letters.push_back(glyphs[k].c);
  return spells_a_ligature(letters);
}

// With 12-point text, an m at 118.68 followed by an a at 118.70 counts, being within 0.24; an a at
// 124 does not. The last glyph has no successor to compare with and gives false.
bool draws_without_advancing(const std::vector<PageGlyph>& glyphs, std::size_t i) {
  if (i + 1 >= glyphs.size()) return false;
  const PageGlyph& g = glyphs[i];
  const PageGlyph& next = glyphs[i + 1];
  if (no_advance(g)) return false;  // judged by its own box
  const float near = 0.02f * std::max(std::fabs(g.size), 1.0f);
  if (std::fabs(next.origin_y - g.origin_y) > near || std::fabs(next.origin_x - g.origin_x) > near) return false;
  const auto kind = u_charType(static_cast<UChar32>(next.c));
  if (next.c == g.c || kind == U_NON_SPACING_MARK || kind == U_ENCLOSING_MARK || kind == U_MODIFIER_SYMBOL) return false;
  return !later_letter_of_ligature(glyphs, i + 1);
}

// A text page that cannot be loaded gives an empty list, the same result as a band without
// characters.
std::vector<PageGlyph> read_page_glyphs(const PdfiumCalls& library, FPDF_PAGE page, const EditBand& band) {
  std::vector<PageGlyph> glyphs;
  FPDF_TEXTPAGE text_page = library.FPDFText_LoadPage(page);
  if (text_page == nullptr) return glyphs;
  const int count = library.FPDFText_CountChars(text_page);
  for (int i = 0; i < count; ++i) {
    const auto c = static_cast<char32_t>(library.FPDFText_GetUnicode(text_page, i));
    // Control characters count too: a font whose glyph names are numbers reads as them.
    if (c == 0 || is_unicode_white_space(c)) continue;
    // Covered characters are dropped, but clipped ones stay in the list with a flag, so a caller
    // can still tell that they are there.
    const int hiding = library.FolvaneText_GetCharHiding(text_page, i);
    if (hiding == FOLVANE_CHAR_COVERED) continue;
    FS_RECTF rect{};
    double x = 0, y = 0;
    if (!library.FPDFText_GetLooseCharBox(text_page, i, &rect) || !library.FPDFText_GetCharOrigin(text_page, i, &x, &y)) {
      continue;
    }
    PageGlyph glyph;
    glyph.c = c;
    // The edges are put in order whichever way the library gives them, since the band test and the
    // advance width both need left below right and bottom below top.
    glyph.box = PageRect{std::fmin(rect.left, rect.right), std::fmin(rect.bottom, rect.top),
                         std::fmax(rect.left, rect.right), std::fmax(rect.bottom, rect.top)};
    if (!(glyph.box.top >= band.low && glyph.box.bottom <= band.high)) continue;  // NaN falls out too
    glyph.origin_x = static_cast<float>(x);
    glyph.origin_y = static_cast<float>(y);
    glyph.size = static_cast<float>(library.FPDFText_GetFontSize(text_page, i));
    glyph.clipped = hiding == FOLVANE_CHAR_CLIPPED;
    glyphs.push_back(glyph);
  }
  // The loop has no early return, so a loaded text page is closed on every path.
  library.FPDFText_ClosePage(text_page);
  return glyphs;
}

EngineResult<std::vector<PageGlyph>> document_page_glyphs(EngineState& state, const std::string& id,
                                                          std::uint32_t page_index, const EditBand& band) {
  auto document = document_by_id(state, id);
  if (!document) return engine_failure(std::move(document).error());
  if (state.library == nullptr) return engine_failure("The PDF engine is not running.");
  auto page = load_document_page(*state.library, (*document)->pdf.handle(), page_index);
  if (!page) return engine_failure(std::move(page).error());
  return read_page_glyphs(*state.library, page->get(), band);
}

}  // namespace pdf_engine
