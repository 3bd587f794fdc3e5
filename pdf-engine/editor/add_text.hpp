#pragma once
// New text on a page: each line that is not blank becomes one text object, upright as the page is
// shown, in the chosen family's standard font or an installed font that writes it.

#include <cstdint>
#include <string>
#include <vector>

#include "editor/page_geometry.hpp"
#include "engine/engine_error.hpp"
#include "fonts/text_font_choice.hpp"
#include "records/new_text.hpp"
#include "records/replies.hpp"

namespace pdf_engine {

struct EngineState;

// The lines of the text: carriage returns removed, cut at every line feed (an empty last piece
// after a final line feed counts).
std::vector<std::string> new_text_lines(const std::string& text);

// A line that is empty or only white space.
bool is_blank_line(const std::string& line);

// The size used: 2 to 400 points.
float clamp_text_size(float size);

// Sizes below this (and sizes that are no number) are refused rather than raised to 2 points:
// no one asks for text that small, and it would add an edit that shows nothing.
inline constexpr float kSmallestTextSizeAsked = 1.0f;
inline constexpr const char* kTextSizeSentence = "The text size must be at least 1 point.";
inline constexpr const char* kTextColorSentence =
    "The text colour must be # and three or six hexadecimal digits, such as #1a2b3c.";

// Line i's placement: its baseline y_i = y - 1.2 i size (as shown), turned with the page.
PlacementMatrix new_text_matrix(const PageGeometry& page, float x, float y, uint32_t line, float size);

// The body of pdf_add_text: one undoable change. The note names the installed font the last
// line set in one was written in.
EngineResult<app_core::EditReply> add_text(EngineState& state, const std::string& id, uint32_t page,
                                           app_core::NewText text);

}  // namespace pdf_engine
