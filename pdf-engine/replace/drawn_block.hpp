#pragma once
// Every attempt for a block of text read from a picture: each old line is covered in the paper
// colour of the scan and its new text drawn over it, either as real text set in an installed
// font or composed from the page's own letters. In place (and recoloured) the invisible words a recogniser
// laid over the old lines go too; covered, they stay in the file beneath.

#include <string>
#include <vector>

#include "engine/engine_state.hpp"
#include "fonts/font_index.hpp"
#include "records/picked_text.hpp"
#include "replace/replace_driver.hpp"

namespace pdf_engine {

inline constexpr const char* kPickedTextEmptySentence = "The picked text is empty.";
inline constexpr const char* kNoLayoutFontSentence = "No font on this computer to lay the letters out with.";
// The attempts for text of the page were asked to draw it as if read from a picture: a fault of
// the caller, which sends only blocks read from a picture here.
inline constexpr const char* kNotDrawnBlockSentence =
    "Text that is not read from a picture was sent to be drawn anew; it was left as it was.";

// Follows the attempt contract of the driver, for every strategy.
EngineResult<app_core::EditReply> set_drawn_block(EngineState& state, const AttemptRequest& request);

// The installed fonts to draw the block's text in, best first: the face the pick matched to the
// picture, then the fonts closest to the block's font, each file once.
std::vector<InstalledFont> drawn_block_fonts(const FontIndex& index, const app_core::Block& block);

// The note on text set in letters of the page, naming the characters (each once, in code point
// order) that the page lacked and were drawn in `font_name` instead.
std::string page_letters_note(std::u32string missing, const std::string& font_name);

}  // namespace pdf_engine
