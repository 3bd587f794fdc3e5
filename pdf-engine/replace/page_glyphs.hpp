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
  bool clipped = false;  // wholly outside the clip it is drawn in: on the page but not in sight
};

// Whether glyphs[i], a character without an advance of its own, is a later letter of a ligature
// the glyph before it draws: the library reads a ligature as its letters, the first with the whole
// advance and the others at its origin (a Unicode map of several characters) or at the end of
// its advance (a ligature character spelled out, as "ffi"). A character written with a code the
// font draws nothing for stands there too, but spells no ligature with the one before.
bool later_letter_of_ligature(const std::vector<PageGlyph>& glyphs, std::size_t i);

// Whether glyphs[i] leaves the pen where it found it: the next character in the page's order
// stands at its very origin, and is neither the same letter drawn again (a bold made so), a later
// letter of a ligature nor an accent. A character written with a code the font gives no width
// shows so, whatever box the library reads for it.
bool draws_without_advancing(const std::vector<PageGlyph>& glyphs, std::size_t i);

// The characters of a loaded page, other than white space, whose box meets the band, in the
// text page's order. Characters a later opaque fill covers wholly are left out.
std::vector<PageGlyph> read_page_glyphs(const PdfiumCalls& library, FPDF_PAGE page, const EditBand& band);

// The same for page `page` of document `id`.
EngineResult<std::vector<PageGlyph>> document_page_glyphs(EngineState& state, const std::string& id,
                                                          std::uint32_t page, const EditBand& band);

}  // namespace pdf_engine
