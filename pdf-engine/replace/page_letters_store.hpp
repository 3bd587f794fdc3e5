#pragma once
// The letters of a whole page, for drawing new text in letters of that page: the page rendered
// at 4 pixels a point, read by the recogniser once, and every recognised run of words cut into
// one picture per letter. Kept in the document by page and shared with every replacement there.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "ocr/page_letters.hpp"

namespace pdf_engine {

struct PageLetters {
  // Recognised lines in the recogniser's order, runs and words left to right, letters left to right.
  std::vector<PageLetter> letters;
  // Pixels per point of the rendering they were cut from.
  float scale = 4;
};

// The page's stored letters, or built now and stored (replacing any entry) when it has none.
EngineResult<std::shared_ptr<const PageLetters>> page_letters_for(const PdfiumCalls& library, Document& document,
                                                                  std::uint32_t page);

// Renders and reads the page. A page without readable text gives no letters, which is no
// failure; rendering and recognition failures give their sentences.
EngineResult<PageLetters> build_page_letters(const PdfiumCalls& library, const Document& document,
                                             std::uint32_t page);

}  // namespace pdf_engine
