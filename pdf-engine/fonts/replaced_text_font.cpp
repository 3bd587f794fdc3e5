/*
 * Puts text on a page in the first installed font that proves able to write it, either in the
 * likeness of an old text object or at a placement given by the caller. For an old object its look
 * is read first and the finder turns its font facts into candidates. Each candidate is embedded
 * and tried on the page: no font or a rejected trial moves on to the next, while an error ends the
 * search. The name and character helpers serve the wording of the note and of the failure
 * sentence.
 */
#include "fonts/replaced_text_font.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "fonts/font_embedding.hpp"
#include "fonts/font_names.hpp"
#include "fonts/glyph_rasteriser.hpp"
#include "fonts/font_subset.hpp"
#include "fonts/page_font_facts.hpp"
#include "fonts/unicode_text.hpp"

namespace pdf_engine {

namespace {

// The look copied to the new text. The defaults stand where the library gives no usable answer,
// and painting stays empty unless the render mode is from 0 to 7.
struct OldObject {
  FontFacts facts;
  PlacementMatrix matrix;
  float size = 0;
  FillColor color{0, 0, 0, 255};
  std::optional<TextPainting> painting;
};

// Only a missing matrix is an error, since without it the new text has no place; font, size and
// colours fall back to defaults.
EngineResult<OldObject> read_old_object(const PdfiumCalls& library, FPDF_PAGEOBJECT object) {
  OldObject old;
  FS_MATRIX m{};
  if (!library.FPDFPageObj_GetMatrix(object, &m))
    return app_core::unexpected(pdf_error_message(library_error_from_code(library.FPDF_GetLastError())));
  old.matrix = {m.a, m.b, m.c, m.d, m.e, m.f};
  if (FPDF_FONT font = library.FPDFTextObj_GetFont(object)) old.facts = font_style_from_name(library, font);
  // An installed font set at the size the old text shows (a Type 3 font's Tf says little of it).
  if (!library.FolvaneTextObj_GetShownSize(object, &old.size) && !library.FPDFTextObj_GetFontSize(object, &old.size))
    old.size = 0;
  unsigned r = 0, g = 0, b = 0, a = 0;
  // Channels arrive as wider integers, and one above 255 would wrap in the cast to a byte (256 to
  // 0), so such a colour is dropped and opaque black stays.
  if (library.FPDFPageObj_GetFillColor(object, &r, &g, &b, &a) && r <= 255 && g <= 255 && b <= 255 && a <= 255)
    old.color = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a)};
  const int mode = library.FPDFTextObj_GetTextRenderMode(object);
  if (mode >= 0 && mode <= 7) {
    TextPainting painting;
    painting.render_mode = mode;
    if (library.FPDFPageObj_GetStrokeColor(object, &r, &g, &b, &a) && r <= 255 && g <= 255 && b <= 255 && a <= 255)
      painting.stroke_color = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                               static_cast<uint8_t>(a)};
    // -1 marks a width the library did not give, to tell it from a real width of 0.
    if (!library.FolvanePageObj_GetShownStrokeWidth(object, &painting.stroke_width)) painting.stroke_width = -1;
    old.painting = painting;
  }
  return old;
}

// The page font as the user knows it: its family, else its base name without the subset tag,
// written as an installed font found for it writes the same letters ("Liberation Serif").
std::string display_name(const FontFacts& facts, const std::vector<InstalledFont>& candidates) {
  const std::string name = facts.family.empty() ? std::string(strip_subset_tag(facts.name)) : facts.family;
  return display_family(name, candidates);
}

// "No font on this computer writes that text in {font} (some of: {characters}).", leaving out
// the font when it has no name and the characters when each of them has a font.
std::string no_font_sentence(const std::string& page_font, const std::u32string& unwritten) {
  std::string sentence = "No font on this computer writes that text";
  if (!page_font.empty()) sentence += " in " + page_font;
  // At most five characters, cut by code point before the conversion so that no UTF-8 sequence is
  // split.
  if (!unwritten.empty()) sentence += " (some of: " + utf8_from_code_points(unwritten.substr(0, 5)) + ")";
  return sentence + ".";
}

// An empty start matches any text: with an empty page key every candidate counts as the page
// font's own family and no note is written.
bool begins_with(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && text.substr(0, start.size()) == start;
}

// The text's characters the installed font has no glyph for, each once, in the text's order.
std::u32string characters_lacking(const InstalledFont& font, std::string_view text) {
  std::unique_ptr<GlyphRasteriser> program = GlyphRasteriser::read(font.path);
  if (!program) return {};
  // Glyph 0 is a font's missing-glyph shape, so an id of 0 means the character cannot be written.
  std::u32string lacking;
  for (char32_t c : text_char_set(text))
    if (program->glyph_id(c) == 0) lacking += c;
  return lacking;
}

// The text's characters, blanks aside, that neither the page font's own program nor any
// candidate has: the only ones worth naming when no font writes the text.
std::u32string unwritten_chars(const PdfiumCalls& library, FPDF_PAGEOBJECT object, std::string_view text,
                               const std::vector<InstalledFont>& candidates) {
  std::u32string unwritten = text_char_set(text);
  if (FPDF_FONT font = library.FPDFTextObj_GetFont(object)) {
    const std::u32string mapped = mapped_characters(read_font_program(library, font));
    // The binary search relies on mapped_characters giving its code points in ascending order.
    std::erase_if(unwritten, [&](char32_t c) { return std::binary_search(mapped.begin(), mapped.end(), c); });
  }
  for (const InstalledFont& installed : candidates) {
    // Each candidate strikes out what it can write, so characters covered by different fonts can
    // empty the list although no single font writes the whole text; then no further font files are
    // read.
    if (unwritten.empty()) break;
    std::unique_ptr<GlyphRasteriser> program = GlyphRasteriser::read(installed.path);
    if (program) std::erase_if(unwritten, [&](char32_t c) { return program->glyph_id(c) != 0; });
  }
  return unwritten;
}

}  // namespace

std::u32string text_char_set(std::string_view text) {
  std::u32string set;
  for (char32_t c : utf8_code_points(text))
    if (!is_unicode_white_space(c) && set.find(c) == std::u32string::npos) set += c;
  return set;
}

std::string loose_font_key(std::string_view name) {
  icu::UnicodeString lower = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  lower.toLower(icu::Locale::getRoot());
  std::string key;
  lower.toUTF8String(key);
  std::string loose;
  for (char c : key)
    if (c != ' ' && c != '-' && c != '_') loose += c;
  return loose;
}

EngineResult<ChosenTextFont> choose_text_font(const PdfiumCalls& library, Document& document, FPDF_PAGE page,
                                              int old_index, std::string_view text, float baseline,
                                              const CandidateFinder& finder) {
  const int count = library.FPDFPage_CountObjects(page);
  // An index out of range is not passed to the library; it ends in the same error as a null
  // object.
  FPDF_PAGEOBJECT object = old_index >= 0 && old_index < count ? library.FPDFPage_GetObject(page, old_index) : nullptr;
  if (object == nullptr)
    return app_core::unexpected(pdf_error_message(BindingFailure{"The page has no object at that place."}));
  if (library.FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_TEXT) return engine_failure("The page changed while it was edited.");
  auto old = read_old_object(library, object);
  if (!old) return app_core::unexpected(std::move(old).error());
  PlacementMatrix matrix = old->matrix;
  // NaN is the caller's sign to keep the old baseline; slant, scale and x stay in either case.
  if (!std::isnan(baseline)) matrix.f = baseline;
  const std::vector<InstalledFont> candidates = finder(old->facts);
  const std::string page_font = display_name(old->facts, candidates);

  // display_name cuts the tag only from a base name, so one in a family name goes here. Keys
  // compare loosely: "DejaVu Sans" becomes dejavusans, and an installed family needs only to begin
  // with it.
  const std::string page_key = loose_font_key(strip_subset_tag(page_font));
  // The page font's own family, when this computer has it but it did not write the text.
  std::optional<InstalledFont> own_family_refused;
  for (const InstalledFont& installed : candidates) {
    const bool own_family = begins_with(loose_font_key(installed.family), page_key);
    FPDF_FONT font = embed_font_for_text(library, document, installed.path, text);
    if (font == nullptr) {
      // Only the first refused font of the own family is kept; as candidates come best first, that
      // is the nearest one, and the note names the characters it lacks.
      if (own_family && !own_family_refused) own_family_refused = installed;
      continue;
    }
    auto trial = try_text_font(library, document.pdf.handle(), page, font, text, old->size, matrix, old->color,
                               old->painting);
    if (!trial) return app_core::unexpected(std::move(trial).error());
    if (*trial == FontTrial::Rejected) {
      if (own_family && !own_family_refused) own_family_refused = installed;
      continue;
    }
    ChosenTextFont chosen;
    // An accepted trial leaves the new object last on the page: with 5 objects before and 6 now,
    // the index is 5.
    chosen.index = library.FPDFPage_CountObjects(page) - 1;
    if (own_family) return chosen;
    const std::u32string lacking = own_family_refused ? characters_lacking(*own_family_refused, text) : U"";
    if (!lacking.empty())
      chosen.note = page_font + " on this computer has no " + utf8_from_code_points(lacking) +
                    ", so the new text is set in " + installed.family + ", the closest font that has " +
                    (lacking.size() == 1 ? "it." : "them.");
    else
      chosen.note = "This computer does not have " + page_font + ", so the new text is set in " + installed.family +
                    ", the closest font it has.";
    return chosen;
  }
  return engine_failure(no_font_sentence(page_font, unwritten_chars(library, object, text, candidates)));
}

EngineResult<ChosenInstalledFont> choose_installed_font(const PdfiumCalls& library, Document& document,
                                                        FPDF_PAGE page, std::string_view text,
                                                        const std::vector<InstalledFont>& fonts,
                                                        const InstalledPlacement& placement) {
  // The scale acts on x only, so the text keeps its height: 1.2 makes it a fifth wider at the same
  // size.
  const PlacementMatrix matrix{placement.horizontal_scale, 0, 0, 1, placement.x, placement.y};
  for (const InstalledFont& installed : fonts) {
    FPDF_FONT font = embed_font_for_text(library, document, installed.path, text);
    if (font == nullptr) continue;
    auto trial = try_text_font(library, document.pdf.handle(), page, font, text, placement.size, matrix,
                               placement.color);
    if (!trial) return app_core::unexpected(std::move(trial).error());
    if (*trial == FontTrial::Accepted)
      return ChosenInstalledFont{library.FPDFPage_CountObjects(page) - 1, installed.family};
  }
  return engine_failure("No font on this computer writes that text.");
}

}  // namespace pdf_engine
