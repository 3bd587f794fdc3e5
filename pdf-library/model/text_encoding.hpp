// Setting a text object's text: Unicode characters to the codes of the object's font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/page_object.hpp"
#include "model/text_decoding.hpp"

namespace folvane_pdf::model {

// One code of a font that shows a character.
struct FontCode {
  uint32_t code = 0;
  uint8_t length = 1;  // bytes
  int cid = 0;
};

// What a font can write: for each character, the lowest code that decodes back to it (through
// the font's ToUnicode map, else its encoding's glyph names) and whose glyph the font really
// draws (see code_draws). A character without such a code cannot be written in the font.
struct FontCodes {
  std::unordered_map<char32_t, FontCode> by_char;
  uint8_t code_length = 1;  // 1 for simple fonts, 2 for Identity-H/V composite fonts
  int notdef_cid = 0;       // the cid of code 0, shown for characters the font cannot draw
  // For a font that finds its glyphs by name, the one-byte codes its dictionary's encoding names;
  // empty when every code counts.
  std::vector<bool> named;
};

// Reads the font's codes; `dict` is its dictionary (null when unknown). Handles fonts with one-byte
// codes and Identity-H/V composite fonts; other composite encodings give an empty table. Throws
// MuPDF errors: call inside fz_try.
FontCodes read_font_codes(fz_context* ctx, pdf_font_desc* font, pdf_obj* dict = nullptr);

// Whether `code` (of `length` bytes, glyph `cid`) shows `c` as every reader draws it: the font
// has a glyph for it (for Type 3, a procedure), with ink unless `c` is white space, an advance
// (a glyph that does not move the pen draws a blank as nothing and a letter over the next one),
// and, for a font that finds glyphs by name, a name in the dictionary's encoding (MuPDF also
// falls back on the program's own encoding; other readers draw nothing there).
// Throws MuPDF errors: call inside fz_try.
bool code_draws(fz_context* ctx, pdf_font_desc* font, const FontCodes& codes, uint32_t code, uint8_t length, int cid,
                char32_t c);

// A TJ gap for white space the font cannot draw, in thousandths of an em, when the object has no
// word gaps of its own to take the median of.
inline constexpr float kDefaultGapThousandths = 1000.0f / 3.0f;

// The median TJ gap between words that the show already has (adjustments that move the next glyph
// right by at least 0.18 em), in thousandths of an em; kDefaultGapThousandths without any.
float median_word_gap(const TextShow& show);
// Whether the show has such a gap.
bool has_word_gaps(const TextShow& show);

// The kerning a page's producer wrote between codes of one font: for each pair seen next to each
// other, the TJ adjustment (thousandths of an em) it wrote most often between them. Only
// adjustments well below a thin space (1/6 em) and below the font's own space count: a thin
// space, a justified gap or a move between words is no kern. A pair never seen gets none.
class PairKerning {
 public:
  // `space_thousandths`: the advance of the font's space, 0 when it has none.
  explicit PairKerning(float space_thousandths = 0);
  void learn(const TextShow& show);
  void settle();  // picks the most frequent adjustments; call after the last learn
  // The adjustment to write between `left` and `right`; 0 when the producer wrote none.
  float between(uint32_t left, uint32_t right) const;

 private:
  static constexpr float kThinSpaceThousandths = 1000.0f / 6.0f;
  static constexpr float kKernShareOfSpace = 0.8f;
  using Tally = std::vector<std::pair<float, int>>;  // adjustment, times seen
  static uint64_t key(uint32_t left, uint32_t right) { return (uint64_t{left} << 32) | right; }
  static void count(Tally& tally, float adjust);
  static float most_frequent(const Tally& tally);
  float limit_ = 0;
  std::unordered_map<uint64_t, Tally> pairs_seen_;
  std::unordered_map<uint64_t, float> pairs_;
};

// What each glyph written anew gets beyond its advance, in TJ thousandths of an em: `letter` after
// every one, `word` too after a one-byte space (code 32). It takes the object's own character and
// word spacing (Tc, Tw) off the new glyphs where the line's words were not set with it.
struct NewGlyphSpacing {
  float letter = 0;
  float word = 0;
  // The show makes its blanks by moves, not with a blank glyph: typed blanks become gaps too.
  bool blanks_by_moves = false;
};

// A new show of `text` in the font, at the place of `before` (its text matrix, position operators
// and BT). The start and end of `before` that still read the same (`before_glyphs`, as the reader
// decodes them) are kept as they were written, with their kerning and word gaps; only the changed
// middle is encoded anew, kerned as `kerning` says and spaced as `spacing` says (so is the last
// kept glyph before it). A character is written with the code `shown` gives it (the code the page
// itself shows it with), else with its code of `codes`. Characters the font cannot draw are shown
// as code 0, except white space, which becomes a gap of `gap` thousandths of an em (as it does
// when the show makes its blanks by moves); `missing` counts the characters shown as code 0.
std::shared_ptr<TextShow> encode_text(const FontCodes& codes, const std::u32string& text, const TextShow& before,
                                      const std::vector<DecodedGlyph>& before_glyphs, const PairKerning& kerning,
                                      float gap, const NewGlyphSpacing& spacing, int* missing,
                                      const std::unordered_map<char32_t, FontCode>* shown = nullptr);

bool is_white_space(char32_t c);

}  // namespace folvane_pdf::model
