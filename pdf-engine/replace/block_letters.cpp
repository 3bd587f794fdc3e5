/*
 * Lets the letters cut from a block decide the size and shapes of its replacement text. Their ink
 * heights are compared with rasterised glyphs to correct the line size, and with other runs of the
 * page to find more letters of the same size; for a single glyph, the best overlapping cut is
 * chosen. Letters are matched by character and near ink, and heights are judged by medians, so a
 * few bad cuts do not sway the result. With too little evidence the answer is 1, an empty list or
 * nothing.
 */
#include "replace/block_letters.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "fonts/unicode_text.hpp"

namespace pdf_engine {

namespace {

// The middle value; the mean of the two middle ones for an even count. Not empty.
float median_of(std::vector<float> values) {
  const std::size_t middle = values.size() / 2;
  // nth_element leaves nothing larger before the middle, so the largest of that front part is the
  // lower central value: 4, 1, 3, 2 gives 3 and 2, hence 2.5.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  const float upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  return 0.5f * (upper + *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle)));
}

std::vector<float> ink_heights_of(char32_t character, const Rgb& ink, std::span<const PageLetter> letters) {
  std::vector<float> heights;
  for (const PageLetter& letter : letters) {
    if (letter.character == character && ink_is_near(letter.colour, ink)) {
      heights.push_back(static_cast<float>(letter.ink_height));
    }
  }
  return heights;
}

}  // namespace

float block_letter_size_factor(const GlyphRasteriser& font, std::u32string_view text, const LetterLineStyle& style,
                               std::span<const PageLetter> block_letters) {
  if (block_letters.empty()) return 1.0f;
  const float pixel_height = layout_pixel_height(font, style);
  if (!(pixel_height > 0)) return 1.0f;
  std::u32string seen;
  std::vector<float> ratios;
  std::vector<float> glyph_heights;
  for (const char32_t character : text) {
    // Each distinct character votes once, however often the text repeats it: "note home" offers
    // six.
    if (is_unicode_white_space(character) || seen.find(character) != std::u32string::npos) continue;
    seen.push_back(character);
    const std::vector<float> heights = ink_heights_of(character, style.ink, block_letters);
    if (heights.empty()) continue;
    const std::optional<GlyphCoverage> glyph =
        font.rasterise(font.glyph_id(character), pixel_height, style.stretch, 0.0f, 0.0f);
    if (!glyph || glyph->height == 0) continue;
    const auto m = static_cast<float>(glyph->height);
    ratios.push_back(median_of(heights) / m);
    glyph_heights.push_back(m);
  }
  // One misread or miscut letter cannot steer the median.
  if (ratios.size() < kLeastSizingCharacters) return 1.0f;
  const float factor = median_of(ratios);
  const float typical = median_of(glyph_heights);
  // The deviation is turned into pixels at the typical glyph height. For glyphs 20 tall the limit
  // is 1.5 pixels: a factor of 1.06 is off by 1.2 and yields 1, while 0.8 is off by 4 and is
  // returned. Above 30 pixels the 5 % share is the wider limit.
  if (std::fabs(factor - 1.0f) * typical <= std::max(0.05f * typical, 1.5f)) return 1.0f;
  return factor;
}

std::vector<PageLetter> letters_at_block_size(std::span<const PageLetter> page_letters,
                                              std::span<const PageLetter> block_letters, const Rgb& ink) {
  std::set<std::uint32_t> block_runs;
  std::u32string block_characters;
  for (const PageLetter& letter : block_letters) {
    block_runs.insert(letter.run);
    if (block_characters.find(letter.character) == std::u32string::npos) block_characters.push_back(letter.character);
  }
  // Holds pointers into page_letters, which must stay in place until the copies are made. The
  // block's own runs are left out so that its letters do not come back as another line's.
  std::map<std::uint32_t, std::vector<const PageLetter*>> runs;
  for (const PageLetter& letter : page_letters) {
    if (!block_runs.contains(letter.run) && ink_is_near(letter.colour, ink)) runs[letter.run].push_back(&letter);
  }
  std::vector<PageLetter> out;
  for (const auto& [run, letters] : runs) {
    std::vector<float> ratios;
    std::vector<float> heights;
    for (const char32_t character : block_characters) {
      std::vector<float> here;
      for (const PageLetter* letter : letters) {
        if (letter->character == character) here.push_back(static_cast<float>(letter->ink_height));
      }
      if (here.empty()) continue;
      const float block_height = median_of(ink_heights_of(character, ink, block_letters));
      if (!(block_height > 0)) continue;
      ratios.push_back(median_of(here) / block_height);
      heights.push_back(block_height);
    }
    if (ratios.size() < kLeastSizingCharacters) continue;
    const float typical = median_of(heights);
    if (std::fabs(median_of(ratios) - 1.0f) * typical > std::max(0.05f * typical, 1.5f)) continue;
    // The shared characters only vouch for the size; the run's other letters in this ink, such as
    // a comma the block lacks, are copied with them.
    for (const PageLetter* letter : letters) out.push_back(*letter);
  }
  return out;
}

std::optional<LetterPiece> choose_block_letter(char32_t character, const GlyphFacts& glyph, const Rgb& ink,
                                               std::span<const PageLetter> block_letters) {
  const std::vector<float> heights = ink_heights_of(character, ink, block_letters);
  if (heights.empty()) return std::nullopt;
  // A cut far from the usual height of the character's letters in the block took in too much
  // or too little ink.
  const float usual = median_of(heights);
  // With heights 20, 20 and 16 the usual one is 20 and the spread 2.4, so the 16 is passed over.
  // Below 12.5 pixels the 1.5 floor rules.
  const float spread = std::max(0.12f * usual, 1.5f);
  // Another face's glyph differs from the scan's letter in a descender or a comma's tail, not
  // by a whole size.
  const float m = glyph.height();
  const float reach = std::max(kBlockLetterHeightReach * m, kBlockLetterLeastReach);
  const PageLetter* best = nullptr;
  float best_overlap = 0;
  for (const PageLetter& letter : block_letters) {
    if (letter.character != character || !ink_is_near(letter.colour, ink)) continue;
    const auto height = static_cast<float>(letter.ink_height);
    if (std::fabs(height - usual) > spread || std::fabs(height - m) > reach) continue;
    const float overlap = shape_overlap(glyph, letter, 1.0f);
    if (overlap < kMinBlockLetterOverlap) continue;
    if (best == nullptr || overlap >= best_overlap) best = &letter, best_overlap = overlap;
  }
  if (best == nullptr) return std::nullopt;
  // The piece points at the chosen element of block_letters, so that storage must outlive it.
  return place_letter(glyph, *best, 1.0f);
}

}  // namespace pdf_engine
