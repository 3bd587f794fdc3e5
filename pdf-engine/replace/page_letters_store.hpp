#pragma once
// The letters of a whole page, for drawing new text in letters of that page: the page rendered
// at 4 pixels a point, read by the recogniser once, and every recognised run of words cut into
// one picture per letter. Kept in the document by page and shared with every replacement there.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/engine_error.hpp"
#include "editor/page_geometry.hpp"
#include "engine/engine_state.hpp"
#include "ocr/page_letters.hpp"

namespace pdf_engine {

struct PageLetters {
  // Recognised lines in the recogniser's order, runs and words left to right, letters left to right.
  std::vector<PageLetter> letters;
  // Scale (pixels per point) of the render the letters come from.
  float scale = 4;
  // The page point at that rendering's top-left pixel corner.
  float box_left = 0;
  float box_top = 0;
  // Every character the page's recognition read, once each in the order first read, whether or
  // not a letter of it could be cut: what a note may honestly say the page has.
  std::u32string characters_read;
};

// Whether the letter stands in `box` (page points): its middle column across, its baseline
// between the box's top and bottom.
bool letter_within(const PageLetters& letters, const PageLetter& letter, const PageRect& box);

// Copies of the letters that stand in one of `boxes`, in the letters' order.
std::vector<PageLetter> letters_within(const PageLetters& letters, std::span<const PageRect> boxes);

// The page's stored letters, or built now and stored (replacing any entry) when it has none.
EngineResult<std::shared_ptr<const PageLetters>> page_letters_for(const PdfiumCalls& library, Document& document,
                                                                  std::uint32_t page);

// A line about to be replaced: its box on the page and the text the recogniser read there.
struct ReadLineBox {
  PageRect box;
  std::string text;
};

// The page's letters (built now when it has none), with letters of `lines` added where the page's
// reading cut no letter of a character that a line's own reading shows from within that line's
// box: read as a whole, the page can lose a line (text inside a framed box) or read a character
// otherwise (a comma as a full stop) than the line read alone. Such a line is rendered and read
// alone, and its letters of those characters are stored with the page's. Where the line cannot
// be drawn or read alone, the page's letters stand; only building the page's letters can fail.
EngineResult<std::shared_ptr<const PageLetters>> page_letters_with_lines(const PdfiumCalls& library, Document& document,
                                                                         std::uint32_t page,
                                                                         std::span<const ReadLineBox> lines);

// Renders and reads the page. A page without readable text gives no letters, which is no
// failure; rendering and recognition failures give their sentences.
EngineResult<PageLetters> build_page_letters(const PdfiumCalls& library, const Document& document,
                                             std::uint32_t page);

}  // namespace pdf_engine
