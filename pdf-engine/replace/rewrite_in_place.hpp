#pragma once
// The first two attempts for text read from the page: the page's own text objects keep their
// font, size, place, colour and graphics state, and only their text changes. Each picked line's
// text goes into one lead object and the line's other objects go; where the page's font cannot
// write the new text, a new object in the closest installed font takes the lead's place in the
// drawing order. Recoloured does the same and then states every object's colours anew.

#include "engine/engine_state.hpp"
#include "fonts/text_font_choice.hpp"  // same_text_ignoring_space
#include "replace/font_fallback.hpp"
#include "replace/replace_driver.hpp"

namespace pdf_engine {

inline constexpr const char* kNoLineToFollowSentence = "There is no line to follow.";

// Follows the attempt contract of the driver; for InPlace and Recoloured.
EngineResult<app_core::EditReply> rewrite_line_in_place(EngineState& state, const AttemptRequest& request,
                                                        const TextFontChooser& choose_font);

}  // namespace pdf_engine
