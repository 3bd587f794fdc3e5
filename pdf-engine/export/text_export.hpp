#pragma once
// Reading the text of every page of a document, line by line, for the text export.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/geometry.hpp"

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "export/page_recognizer.hpp"

namespace pdf_engine {

// Pixels per point of the picture that a page without text is recognised from.
inline constexpr float TEXT_RECOGNITION_SCALE = 3.0f;

// One list of lines per page read, in page order. A line is trimmed and holds something visible.
// Reading stops quietly at the first page that does not load. A page without lines is read by
// `recognizer` (when there is one); its failures leave the page empty.
EngineResult<std::vector<std::vector<std::string>>> read_page_lines(const PdfiumCalls& library,
                                                                    Document& document,
                                                                    const PageRecognizer& recognizer);

// Unicode White_Space.
bool is_white_space(char32_t c);

// The lines of one page's characters as the library reports them (CR and LF end lines).
std::vector<std::string> lines_from_characters(const std::vector<char32_t>& characters);

// One line of a page's text as the library reports it: the characters that show, the box of
// those that are not blank, and the box of its characters a later opaque fill hides.
struct ShownLine {
  std::u32string text;
  std::optional<app_core::Rect> shown;
  std::optional<app_core::Rect> covered;
};

// The lines in the order a reader meets them: a line drawn later over another line's covered
// words (new words set over a white-out) comes where those words stood, not where it was drawn.
// Every other line keeps the library's order.
std::vector<ShownLine> in_reading_order(std::vector<ShownLine> lines);

}  // namespace pdf_engine
