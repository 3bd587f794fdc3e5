/*
 * Bounds-checks a zero-based page index before asking the library for the page, and turns either
 * failure into an error sentence that counts pages from 1.
 */
#include "editor/document_page.hpp"

#include <string>

namespace pdf_engine {

EngineResult<LoadedPage> load_document_page(const PdfiumCalls& library, FPDF_DOCUMENT document,
                                            std::uint32_t index) {
  const int count = library.FPDF_GetPageCount(document);
  if (count <= 0 || index >= static_cast<std::uint32_t>(count)) {
    // Widened before adding 1, so index 4294967295 is reported as page 4294967296 and does not
    // wrap to 0.
    return engine_failure(pdf_error_message(BindingFailure{
        "This PDF has no page " + std::to_string(static_cast<std::uint64_t>(index) + 1) + "."}));
  }
  FPDF_PAGE page = library.FPDF_LoadPage(document, static_cast<int>(index));
  if (page == nullptr) {
    return engine_failure(pdf_error_message(BindingFailure{
        "Page " + std::to_string(static_cast<std::uint64_t>(index) + 1) + " of this PDF could not be read."}));
  }
  return LoadedPage(library, page);
}

}  // namespace pdf_engine
