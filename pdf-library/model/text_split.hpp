// Cutting a text show in two at a glyph, each part drawing its glyphs where the whole show drew
// them: so that part of an object's text can be set anew while the rest stays as it was written.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "model/page_object.hpp"
#include "model/text_decoding.hpp"

namespace folvane_pdf::model {

struct ShowHalves {
  std::shared_ptr<TextShow> before;
  std::shared_ptr<TextShow> after;
};

// `first` lies between 1 and the glyph count - 1. `before` keeps the glyphs before `first`, with
// the adjustments written before and between them, the show's position operators and its BT.
// `after` shows the glyphs from `first` on with the adjustments between them, from the text
// matrix moved `pen` along the baseline (glyph_origin of `first`).
ShowHalves split_show(const TextShow& show, size_t first, float pen);

// The glyph before which a show's text (object_text, counted in UTF-16 units) is cut at `unit`:
// the first glyph that reads at or after it, where the space a wide gap reads as belongs to no
// glyph. None when `unit` falls inside a glyph's characters or leaves nothing on either side.
std::optional<size_t> glyph_at_text_unit(const std::vector<DecodedGlyph>& glyphs, size_t unit);

}  // namespace folvane_pdf::model
