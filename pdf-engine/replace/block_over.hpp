#pragma once
// The third attempt for text read from the page: every picked line is covered in the colour of
// the paper around it and its new text set over it as a new text object; the old words stay in
// the file, beneath.

#include "engine/engine_state.hpp"
#include "replace/font_fallback.hpp"
#include "replace/replace_driver.hpp"

namespace pdf_engine {

inline constexpr const char* kCoverNote =
    "To keep the rest of this page exactly as it was, the old words are covered and the new ones "
    "set over them (the old ones stay in the file, beneath).";

inline constexpr const char* kEmptyLineSentence = "The picked line is empty.";

// Follows the attempt contract of the driver.
EngineResult<app_core::EditReply> set_block_over(EngineState& state, const AttemptRequest& request,
                                                 const TextFontChooser& choose_font);

// A line's new text: `texts[i]` without its trailing white space, or empty past the end.
std::string line_text(const std::vector<std::string>& texts, std::size_t i);

// True when the text is empty or white space only.
bool is_blank_text(const std::string& text);

// A text beyond the block's last line, set on its own baseline below it.
struct ExtraText {
  std::string text;  // without its trailing white space
  float baseline = 0;
};

// The texts past the block's lines that are not blank, each one line spacing
// (extra_line_spacing) below the one before, from the last line's baseline; blank ones move
// nothing. None for a block without lines.
std::vector<ExtraText> extra_texts_below(const app_core::Block& block, const std::vector<std::string>& texts);

}  // namespace pdf_engine
