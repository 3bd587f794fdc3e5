/*
 * Binds each entry of the operations table to the function that does the work. Where the
 * signatures match, the function is stored directly; the lambdas adapt the others by adding
 * arguments the jobs do not know about, such as the PDFium library or the page recogniser.
 * Building the table runs none of the operations.
 */
#include "operations/engine_operations.hpp"

#include "editor/add_text.hpp"
#include "editor/open_document.hpp"
#include "editor/marks.hpp"
#include "editor/picture_placing.hpp"
#include "editor/page_tools.hpp"
#include "editor/save_document.hpp"
#include "engine/document_summary.hpp"
#include "export/text_export.hpp"
#include "pictures/pdf_from_pictures.hpp"
#include "pictures/picture_export.hpp"
#include "undo/change_protocol.hpp"
#include "raster/page_render.hpp"
#include "replace/replace_driver.hpp"
#include "ocr/picture_pick.hpp"
#include "text/pick.hpp"

namespace pdf_engine {

EngineOperations default_engine_operations() {
  EngineOperations ops;
  ops.open_document = open_document;
  ops.document_summary = document_summary;
  ops.render_page = render_page;
  ops.render_page_pixels = shown_page_pixels;
  // Adds pick_from_picture as the last argument, which ties picking to the text recognition
  // without the caller naming it.
  ops.pick = [](EngineState& state, const std::string& id, std::uint32_t page, app_core::Area area) {
    return pick(state, id, page, std::move(area), pick_from_picture);
  };
  ops.undo_last_step = undo_last_step;
  ops.save_document = save_document;
  ops.build_pdf_from_pictures = [](EngineState& state, std::vector<Path> pictures, Path output,
                                   Path work_folder, const CancelToken&) -> EngineResult<void> {
    // The library pointer is dereferenced just below, so a state without a running library has to
    // end here with an error.
    if (state.library == nullptr) return engine_failure("The PDF engine is not running.");
    return build_pdf_from_pictures(*state.library, pictures, output, work_folder);
  };
  ops.add_picture = add_picture;
  ops.replace = [](EngineState& state, const std::string& id, app_core::Block block,
                   std::vector<std::string> texts, app_core::Align align) {
    return replace(state, id, std::move(block), std::move(texts), align);
  };
  ops.apply_page_tool = apply_page_tool;
  ops.add_mark = add_mark;
  ops.add_text = add_text;
  // pdfium() and the recogniser are fetched at each call, not when the table is built, so the
  // table can be made before either is needed.
  ops.read_page_lines = [](Document& document, const CancelToken&) {
    return read_page_lines(pdfium(), document, default_page_recognizer());
  };
  ops.export_pictures = [](Document& document, const std::string& extension, float dpi, Path path,
                           Path dir, const CancelToken&) {
    return export_pictures(pdfium(), document, extension, dpi, path, dir);
  };
  return ops;
}

}  // namespace pdf_engine
