#include "undo/snapshot.hpp"

#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

namespace {

struct MemoryWriter : FPDF_FILEWRITE {
  PdfBytes* out;
};

int append_block(FPDF_FILEWRITE* self, const void* data, unsigned long size) {
  auto* writer = static_cast<MemoryWriter*>(self);
  const auto* bytes = static_cast<const unsigned char*>(data);
  writer->out->insert(writer->out->end(), bytes, bytes + size);
  return 1;
}

}  // namespace

EngineResult<PdfBytes> take_snapshot(FPDF_DOCUMENT document) {
  PdfBytes bytes;
  MemoryWriter writer{};
  writer.version = 1;
  writer.WriteBlock = append_block;
  writer.out = &bytes;
  // The quick copy: the file's own bytes while nothing changed, else a rewrite without the
  // garbage collection and compression that saving does.
  if (!pdfium().FPDF_SaveAsCopy(document, &writer, FPDF_INCREMENTAL)) {
    return app_core::unexpected(pdf_error_message(library_error_from_code(pdfium().FPDF_GetLastError())));
  }
  return bytes;
}

}  // namespace pdf_engine
