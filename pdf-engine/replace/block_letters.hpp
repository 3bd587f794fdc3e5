#pragma once
// The letters cut from the replaced block's own lines: the truest pictures of the block's
// letters there are. The installed face the new text is laid out in only stands in for the
// scan's: where its size or the shape of one of its glyphs differs from them, these decide.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fonts/glyph_rasteriser.hpp"
#include "ocr/page_letters.hpp"
#include "replace/letter_choice.hpp"
#include "replace/letters_layout.hpp"

namespace pdf_engine {

// Fewer characters of the new text with letters of the block than this say nothing of its size.
inline constexpr std::size_t kLeastSizingCharacters = 3;

// The factor by which the line's size must change for its glyphs to stand as tall as the
// block's own letters of the same characters in the block's ink: the median over the new
// text's characters of (median ink height of the character's block letters) / (its glyph's
// height). 1 when fewer than kLeastSizingCharacters characters have block letters, or when the
// glyphs are already within 5 % (or 1.5 pixels) of them.
float block_letter_size_factor(const GlyphRasteriser& font, std::u32string_view text, const LetterLineStyle& style,
                               std::span<const PageLetter> block_letters);

// The page's letters of other runs whose letters stand as tall as the block's own letters of
// the same characters in the block's ink (the median over at least kLeastSizingCharacters
// shared characters within 5 % or 1.5 pixels): lines of the block's size, most likely in its
// face, where a letter the block's own lines lack may stand.
std::vector<PageLetter> letters_at_block_size(std::span<const PageLetter> page_letters,
                                              std::span<const PageLetter> block_letters, const Rgb& ink);

// Below this share of common ink a block's own letter is no picture of the glyph's character:
// on scans of the producers' pages, letters cut whole and read right but drawn in another face
// than the layout's overlapped their glyph by 0.31 to 0.70, letters read as the character but
// showing another (a u read as y, half an A, a Cyrillic letter read as A) by 0.12 to 0.25.
inline constexpr float kMinBlockLetterOverlap = 0.30f;
// How far a block letter's ink height may lie from the glyph's: a descender or a comma's tail
// drawn otherwise in the layout face (up to 18 %, or 3 pixels of a comma 12 tall, on those
// scans), not another size of letter (a cut of two letters was 25 pixels taller).
inline constexpr float kBlockLetterHeightReach = 0.2f;
inline constexpr float kBlockLetterLeastReach = 3.0f;

// For a glyph none of whose page letters passed the height and shape tests (the layout face
// only stands in for the scan's, and a letter the scan shows in the block is the truest glyph
// there is): the block letter of the character in the block's ink, at its own size, whose ink
// height lies within the spread of the block's letters of that character and within
// kBlockLetterHeightReach (at least kBlockLetterLeastReach pixels) of the glyph's, and whose
// shape overlaps the glyph best, by at least kMinBlockLetterOverlap; nothing when none does.
std::optional<LetterPiece> choose_block_letter(char32_t character, const GlyphFacts& glyph, const Rgb& ink,
                                               std::span<const PageLetter> block_letters);

}  // namespace pdf_engine
