#pragma once
// What the pixel count outside the band cannot see: whether an attempt's text, inside the band,
// lands where a reader can read it. New or moved characters must not print over the ink of
// other text (a neighbouring column, the next line, a kept word of the same line); a run the
// attempt pushed along must stay in sight; and every new character must leave ink where it was
// placed and read back, with its line, as the text typed.

#include <string>
#include <string_view>
#include <vector>

#include "raster/page_render.hpp"
#include "records/picked_text.hpp"
#include "replace/page_glyphs.hpp"

namespace pdf_engine {

enum class TextLanding { Sound, PrintsOverText, PushesTextOutOfSight, NotShownAsTyped };

struct TextLandingInputs {
  const app_core::Block& block;  // page coordinates
  const std::vector<std::string>& texts;
  // The new text may be a picture (letters cut from the page): only where it lands is judged.
  bool picture_text = false;
  const RegionPicture& before;
  const RegionPicture& after;
  const std::vector<PageGlyph>& glyphs_before;
  const std::vector<PageGlyph>& glyphs_after;
};

TextLanding judge_text_landing(const TextLandingInputs& inputs);

// For the log: "would print over other text on it", ...
std::string_view text_landing_reason(TextLanding landing);

// The sentence for the user when no attempt lands soundly for this reason.
const char* text_landing_sentence(TextLanding landing);

inline constexpr const char* kPrintsOverTextSentence = "The new text would print over other text on the page.";
inline constexpr const char* kPushesOutOfSightSentence =
    "The new text would push other text on its line out of sight.";
inline constexpr const char* kNotShownAsTypedSentence = "The new text would not show on the page as it was typed.";

}  // namespace pdf_engine
