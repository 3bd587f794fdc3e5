/*
 * Judges the weight of ink by its stroke width, held against the same text drawn in a known face.
 * The drawn text is laid out, composed and thresholded into a mask like the ink's own, so one
 * stroke measure serves both. One comparison divides strokes by ink height and needs no matching
 * size; the other compares widths directly, so its setting must match the ink's scale. Where a
 * measure is missing the result is empty, and the weight decision then keeps the line's own
 * weight.
 */
#include "replace/word_weight.hpp"

#include <algorithm>
#include <cmath>

#include "fonts/ink_measures.hpp"
#include "replace/letters_layout.hpp"

namespace pdf_engine {

namespace {

// The changed words are of the other weight when their boldness differs from the kept words'
// by this much (regular 0, bold 1) and lies on the other weight's side of the middle.
constexpr float kWeightStep = 0.5f;

// Rows that hold ink, top to bottom: the ink's own height.
std::uint64_t ink_rows(const InkMask& ink) {
  // With no ink, first stays at the height and last at 0, which gives 0. Blank rows between inked
  // ones count: ink in rows 3 and 9 alone gives 10 - 3 = 7.
  std::uint64_t first = ink.height, last = 0;
  for (std::uint64_t y = 0; y < ink.height; ++y) {
    for (std::uint64_t x = 0; x < ink.width; ++x) {
      if (ink.at(x, y) == 0) continue;
      first = std::min(first, y);
      last = y + 1;
      break;
    }
  }
  return last > first ? last - first : 0;
}

// Dividing by height cancels the scale: a stroke of 4 over 40 rows and one of 8 over 80 both give
// 0.1.
std::optional<float> stroke_over_height(const InkMask& ink) {
  const std::uint64_t height = ink_rows(ink);
  const auto stroke = stroke_width(ink);
  if (height == 0 || !stroke) return std::nullopt;
  return *stroke / static_cast<float>(height);
}

// The text set in the face as ink.
std::optional<InkMask> face_ink(const GlyphRasteriser& face, std::u32string_view text, float size, float stretch,
                                float pixels_per_point) {
  LetterLineStyle style;
  style.size = size;
  style.stretch = stretch;
  style.pixels_per_point = pixels_per_point;
  auto laid_out = lay_out_in_letters(face, text, style, {});
  if (!laid_out) return std::nullopt;
  auto composed = compose_line_picture(laid_out->pieces, Rgb{0, 0, 0});
  if (!composed) return std::nullopt;
  const DecodedPicture& picture = composed->picture;
  InkMask ink{std::vector<std::uint8_t>(static_cast<std::size_t>(picture.width) * picture.height, 0), picture.width,
              picture.height};
  // The shape is read from alpha, the fourth byte of each pixel; half coverage or more counts as
  // ink.
  for (std::size_t i = 0; i < ink.pixels.size(); ++i) ink.pixels[i] = picture.pixels[i * 4 + 3] >= 128 ? 1 : 0;
  return ink;
}

// The text set in the face, large enough that whole pixels do not blur its strokes.
std::optional<float> face_stroke_over_height(const GlyphRasteriser& face, std::u32string_view text) {
  const auto ink = face_ink(face, text, 24, 1, 4);
  if (!ink) return std::nullopt;
  return stroke_over_height(*ink);
}

}  // namespace

std::optional<float> boldness(const InkMask& ink, std::u32string_view text, const GlyphRasteriser& regular,
                              const GlyphRasteriser& bold) {
  const auto seen = stroke_over_height(ink);
  const auto light = face_stroke_over_height(regular, text);
  const auto heavy = face_stroke_over_height(bold, text);
  // Faces whose strokes differ by 5% or less give no usable scale: the divisor below would be near
  // zero or negative.
  if (!seen || !light || !heavy || *heavy <= *light * 1.05f) return std::nullopt;
  // Logarithms make equal ratios equal steps: with 0.10 regular and 0.16 bold, ink at 0.1265 gives
  // about 0.5. The result is not clamped, so ink thinner than the regular face goes below 0.
  return std::log(*seen / *light) / std::log(*heavy / *light);
}

std::optional<float> stroke_against_face(const InkMask& ink, std::u32string_view text, const GlyphRasteriser& face,
                                         const FaceSetting& setting) {
  const auto seen = stroke_width(ink);
  const auto drawn = face_ink(face, text, setting.size, setting.stretch, setting.pixels_per_point);
  if (!seen || !drawn) return std::nullopt;
  const auto drawn_stroke = stroke_width(*drawn);
  if (!drawn_stroke || !(*drawn_stroke > 0)) return std::nullopt;
  return *seen / *drawn_stroke;
}

float em_width(const GlyphRasteriser& face, std::u32string_view text) {
  std::int64_t units = 0;
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t glyph = face.glyph_id(text[i]);
    if (i > 0) units += face.kerning(previous, glyph);
    // A glyph without an advance adds nothing. Advances of 600 and 500 with kerning of -50 make
    // 1050 units, or 1.05 ems at 1000 units per em.
    units += face.advance(glyph).value_or(0);
    previous = glyph;
  }
  return face.units_per_em() > 0 ? static_cast<float>(units) / static_cast<float>(face.units_per_em()) : 0.0f;
}

bool changed_words_bold(bool line_bold, std::optional<float> changed, std::optional<float> kept) {
  if (!changed || !kept) return line_bold;
  // Both tests must hold: 0.9 against 0.1 turns bold, but 0.45 against -0.2 stays regular, being
  // under the middle despite the wide step.
  if (!line_bold && *changed - *kept >= kWeightStep && *changed >= 0.5f) return true;
  if (line_bold && *kept - *changed >= kWeightStep && *changed <= 0.5f) return false;
  return line_bold;
}

InkMask masks_side_by_side(const std::vector<const InkMask*>& masks) {
  InkMask out;
  for (const InkMask* mask : masks) {
    out.height = std::max(out.height, mask->height);
    // The extra column follows the last mask too, so widths 10 and 6 make 18; the copy below must
    // advance by the same step.
    out.width += mask->width + 1;
  }
  out.pixels.assign(out.width * out.height, 0);
  std::uint64_t left = 0;
  for (const InkMask* mask : masks) {
    for (std::uint64_t y = 0; y < mask->height; ++y) {
      for (std::uint64_t x = 0; x < mask->width; ++x) out.pixels[y * out.width + left + x] = mask->at(x, y);
    }
    left += mask->width + 1;
  }
  return out;
}

}  // namespace pdf_engine
