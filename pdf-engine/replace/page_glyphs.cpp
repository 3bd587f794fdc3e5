#include "replace/page_glyphs.hpp"

#include <algorithm>
#include <cmath>

#include "editor/document_page.hpp"
#include "fonts/unicode_text.hpp"

namespace pdf_engine {

std::vector<PageGlyph> read_page_glyphs(const PdfiumCalls& library, FPDF_PAGE page, const EditBand& band) {
  std::vector<PageGlyph> glyphs;
  FPDF_TEXTPAGE text_page = library.FPDFText_LoadPage(page);
  if (text_page == nullptr) return glyphs;
  const int count = library.FPDFText_CountChars(text_page);
  for (int i = 0; i < count; ++i) {
    const auto c = static_cast<char32_t>(library.FPDFText_GetUnicode(text_page, i));
    if (c == 0 || c < 0x20 || is_unicode_white_space(c)) continue;
    FS_RECTF rect{};
    double x = 0, y = 0;
    if (!library.FPDFText_GetLooseCharBox(text_page, i, &rect) || !library.FPDFText_GetCharOrigin(text_page, i, &x, &y)) {
      continue;
    }
    PageGlyph glyph;
    glyph.c = c;
    glyph.box = PageRect{std::fmin(rect.left, rect.right), std::fmin(rect.bottom, rect.top),
                         std::fmax(rect.left, rect.right), std::fmax(rect.bottom, rect.top)};
    if (!(glyph.box.top >= band.low && glyph.box.bottom <= band.high)) continue;  // NaN falls out too
    glyph.origin_x = static_cast<float>(x);
    glyph.origin_y = static_cast<float>(y);
    glyph.size = static_cast<float>(library.FPDFText_GetFontSize(text_page, i));
    glyphs.push_back(glyph);
  }
  library.FPDFText_ClosePage(text_page);
  return glyphs;
}

EngineResult<std::vector<PageGlyph>> document_page_glyphs(EngineState& state, const std::string& id,
                                                          std::uint32_t page_index, const EditBand& band) {
  auto document = document_by_id(state, id);
  if (!document) return engine_failure(std::move(document).error());
  if (state.library == nullptr) return engine_failure("The PDF engine is not running.");
  auto page = load_document_page(*state.library, (*document)->pdf.handle(), page_index);
  if (!page) return engine_failure(std::move(page).error());
  return read_page_glyphs(*state.library, page->get(), band);
}

}  // namespace pdf_engine
