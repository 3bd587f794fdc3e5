// What setting text in a font learns from one of the page's shows in that font, kept per show on
// the page's font (PageFont) while the show and its state stand: decoding every show of a font
// on each change of its text would cost a page's worth of work per edit.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "model/text_decoding.hpp"
#include "model/text_encoding.hpp"

namespace folvane_pdf::model {

struct ShowLearning {
  // What it was learned from: a show is never changed in place, only replaced, and so is a state.
  std::weak_ptr<const TextShow> show;
  std::weak_ptr<const AbsoluteState> state;
  std::vector<DecodedGlyph> glyphs;  // as a reader decodes them
  // Each character the show draws with one code, with the first such code that really draws it.
  std::vector<std::pair<char32_t, FontCode>> codes;
  bool blanks_by_moves = false;  // a word gap of a TJ move reads as a blank
  bool blank_glyphs = false;     // a glyph reads as a blank
  bool read = false;             // false when reading the show failed

  bool learned_from(const PageObject& object) const {
    return !show.expired() && show.lock() == object.text && !state.expired() && state.lock() == object.state;
  }
};

}  // namespace folvane_pdf::model
