#pragma once
// Whether a page font is bold or italic when its descriptor does not say so. pdfTeX and many
// other producers write no FontWeight and no ForceBold, and no Italic flag for a slanted face, so
// NimbusRomNo9L-Medi or CMBX12 would read as regular and the words set beside them in an installed
// font would come out in the wrong face. The font's name is asked (its style words and TeX's
// short forms), then its program (OS/2 weight and selection, the head table's style, a Type 1 or
// CFF font's Weight and ItalicAngle), and for the weight last the width of its stems.

#include <cstdint>
#include <span>
#include <string_view>

namespace pdf_engine {

enum class StyleAnswer { Yes, No, Unknown };

// From the words of a font name (subset tag removed or not): Bold, Bd, Medi, Demi, Black, Heavy,
// Semibold, TeX's BX; Italic, Ital, It, Oblique, Slanted, TeX's TI and SL.
StyleAnswer bold_from_name_words(std::string_view name);
StyleAnswer italic_from_name_words(std::string_view name);

// From the program's own tables; Unknown for a program that says nothing about it.
StyleAnswer bold_from_program(std::span<const std::uint8_t> program);
StyleAnswer italic_from_program(std::span<const std::uint8_t> program);

// From the outlines of stem letters (l I h): a stem wider than a regular face's, for its
// height, is bold. Unknown when the program has none of them.
StyleAnswer bold_from_stems(std::span<const std::uint8_t> program);

// The name, then the program, then (for the weight) the stems.
bool looks_bold(std::string_view name, std::span<const std::uint8_t> program);
bool looks_italic(std::string_view name, std::span<const std::uint8_t> program);

}  // namespace pdf_engine
