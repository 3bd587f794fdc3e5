#include "model/type3_em.hpp"

#include <algorithm>
#include <array>

namespace folvane_pdf::model {

namespace {

constexpr float kTallLetterEm = 0.7f;  // ascender or capital above the baseline
constexpr float kLetterSpanEm = 0.91f;  // from the descender to the ascender

}  // namespace

float type3_em(fz_context* ctx, fz_font* font) {
  if (font == nullptr || font->t3procs == nullptr) return 1;
  // A glyph's top and bottom in text space; the highest and lowest tenth are left out, where
  // brackets, accents and signs reach beyond the letters.
  std::array<float, 256> tops{}, bottoms{};
  int count = 0;
  for (int code = 0; code < 256; ++code) {
    if (font->t3procs[code] == nullptr) continue;
    const fz_rect box = fz_bound_glyph(ctx, font, code, fz_identity);
    if (fz_is_empty_rect(box) || fz_is_infinite_rect(box) || !(box.y1 > box.y0)) continue;
    tops[count] = box.y1;
    bottoms[count] = box.y0;
    ++count;
  }
  if (count == 0) return 1;
  std::sort(tops.begin(), tops.begin() + count);
  std::sort(bottoms.begin(), bottoms.begin() + count);
  const int tenth = (count - 1) / 10;
  const float top = tops[count - 1 - tenth];
  const float bottom = std::min(0.0f, bottoms[tenth]);
  const float em = std::max(top / kTallLetterEm, (top - bottom) / kLetterSpanEm);
  return em > 0 && em < 1e6f ? em : 1;
}

}  // namespace folvane_pdf::model
