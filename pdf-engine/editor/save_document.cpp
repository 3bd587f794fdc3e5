/*
 * Finds the open document by id, settles the destination, and streams the copy PDFium serialises,
 * block by block, into a file that takes the destination's place once complete. The document's
 * fields change only after that has succeeded, so each failure returns with them as they were.
 */
#include "editor/save_document.hpp"

#include "editor/saving_file.hpp"
#include "engine/document_summary.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

namespace {

struct SinkWriter : FPDF_FILEWRITE {
  const BlockSink* sink;
};

// PDFium passes back the pointer it was given, so the cast reaches the sink; returning 0 makes
// FPDF_SaveAsCopy fail.
int write_block(FPDF_FILEWRITE* self, const void* data, unsigned long size) {
  return (*static_cast<SinkWriter*>(self)->sink)(data, size) ? 1 : 0;
}

}  // namespace

EngineResult<app_core::DocSummary> save_document(EngineState& state, const std::string& id,
                                                 std::optional<std::filesystem::path> target) {
  auto found = document_by_id(state, id);
  if (!found) return app_core::unexpected(std::move(found).error());
  Document& document = **found;

  std::filesystem::path destination = target             ? *target
                                      : document.saved_to ? *document.saved_to
                                                          : default_save_path(document.path);
  FPDF_DOCUMENT pdf = document.pdf.handle();
  auto saved = save_through_saving_file(destination, [pdf](const BlockSink& sink) -> EngineResult<void> {
    SinkWriter writer{};
    writer.version = 1;
    writer.WriteBlock = write_block;
    writer.sink = &sink;
    if (!pdfium().FPDF_SaveAsCopy(pdf, &writer, 0)) {
      return app_core::unexpected(pdf_error_message(library_error_from_code(pdfium().FPDF_GetLastError())));
    }
    return {};
  });
  if (!saved) return app_core::unexpected(std::move(saved).error());

  // Keeps the next save without a target on this file; a new search would find "a (edited).pdf"
  // taken and choose "a (edited 2).pdf".
  document.saved_to = destination;
  document.dirty = 0;
  return document_summary(document);
}

}  // namespace pdf_engine
