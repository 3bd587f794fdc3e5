#pragma once
// Text runs: the engine's view of a page's text objects that a reader sees upright, with their
// text, place, size, font and colour. Everything that reads a page's real text starts here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

struct RunBox {
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
  bool operator==(const RunBox&) const = default;
};

struct TextRun {
  std::string text;      // UTF-8; empty when the library gives nothing readable
  std::string font_key;  // base font name, size with two decimals, fill colour, blank-separated
  std::size_t object = 0;  // index in the page's object list (every kind of object counts)
  RunBox box;              // upright box around the object's glyph boxes, page points
  float origin_x = 0;      // the object's origin: its matrix's e ...
  float baseline = 0;      // ... and f
  float size = 0;          // font size times the matrix's vertical scale (sign kept)
  // Where the glyphs' advances run along the baseline (x, left to right): from the first glyph's
  // origin to the end of the last one's advance; the box's sides when the library cannot tell.
  float advance_left = 0;
  float advance_right = 0;
  float space = 0;  // the advance of the font's space at this size, page points; 0 when it has none
  bool mono = false;
  bool operator==(const TextRun&) const = default;
};

// Words in a base font name that mark a monospaced font, tested in this order.
inline constexpr const char* MONO_NAME_WORDS[] = {"mono", "consol", "courier", "cascadia", "menlo", "inconsolata"};

// The runs of a loaded page in object order; no text objects give an empty list. The page's
// text is read once for all its runs. A run that a later opaque fill hides wholly (a white-out
// cover over old words) is not shown, so it is not a run.
std::vector<TextRun> collect_text_runs(const PdfiumCalls& library, FPDF_PAGE page);

// A rectangle a path object paints opaquely, page points.
struct OpaqueCover {
  std::size_t object = 0;
  RunBox box;
};

// Whether a cover drawn after the run holds the run's whole box.
bool covered_later(const TextRun& run, const std::vector<OpaqueCover>& covers);

// One run for a text object a reader sees upright (not invisible, not turned or skewed by more
// than 0.01, with bounds); none otherwise. `text_page` is the text page of the object's page.
std::optional<TextRun> text_run_from_object(const PdfiumCalls& library, std::size_t index,
                                            FPDF_PAGEOBJECT object, FPDF_TEXTPAGE text_page);

// The vertical scale (d) of the object's matrix; 0 when it cannot be read.
float object_scale(const PdfiumCalls& library, FPDF_PAGEOBJECT object);

// The object's text; empty without a text page, for unreadable UTF-16 or when the library gives
// nothing. Trailing NULs are dropped.
std::string read_object_text(const PdfiumCalls& library, FPDF_PAGEOBJECT object, FPDF_TEXTPAGE text_page);

// A font's base font name (subset tag kept); empty when the library gives none or not UTF-8.
std::string base_font_name(const PdfiumCalls& library, FPDF_FONT font);

// The size as the font key shows it: two decimals, to the nearest, minus sign kept.
std::string size_for_key(float size);

}  // namespace pdf_engine
