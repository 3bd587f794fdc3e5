#pragma once
// The characters a page shows inside a strip across it, each with where it stands: what the
// check after a replacement compares between the page before and after.

#include <cstdint>
#include <string>
#include <vector>

#include "editor/page_geometry.hpp"
#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "replace/edit_band.hpp"

namespace pdf_engine {

struct PageGlyph {
  char32_t c = 0;
  PageRect box;  // its advance, from the font's descender to its ascender, page points
  float origin_x = 0;
  float origin_y = 0;  // on the baseline
  float size = 0;
};

// The characters of a loaded page, other than white space, whose box meets the band, in the
// text page's order.
std::vector<PageGlyph> read_page_glyphs(const PdfiumCalls& library, FPDF_PAGE page, const EditBand& band);

// The same for page `page` of document `id`.
EngineResult<std::vector<PageGlyph>> document_page_glyphs(EngineState& state, const std::string& id,
                                                          std::uint32_t page, const EditBand& band);

}  // namespace pdf_engine
