/*
 * Reads a PDF into memory, loads it with the PDF library and registers it under an id.
 * open_document drives the steps: read_whole_file, load_pdf_document, a page count check, the
 * filling of the Document record, its summary and the note about damage. The registry is touched
 * only at the end, so a failure on the way leaves the open documents as they were. The file's
 * bytes move along with the library handle, because the library goes on reading from them.
 */
#include "editor/open_document.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "engine/document_summary.hpp"
#include "undo/undo_folders.hpp"
#include "operations/engine_operations.hpp"
#include "engine/pdfium_binding.hpp"
#include "engine/regular_file.hpp"
#include "pictures/picture_codecs.hpp"

namespace pdf_engine {

// The refusal sentence spells out the limit in words, so it has to be changed together with
// PICTURE_DECODE_ALLOWANCE.
EngineResult<std::vector<unsigned char>> read_whole_file(const std::filesystem::path& path) {
  // The same size rule as pictures: MuPDF keeps the whole file in memory while it is open.
  static constexpr RegularFileRule kPdfFileRule{
      PICTURE_DECODE_ALLOWANCE, "the file is larger than the 512 MiB allowed for one PDF",
      file_read_refusal};
  return read_regular_file(path, kPdfFileRule);
}

app_core::Expected<PdfDocument, LibraryError> load_pdf_document(
    const PdfiumCalls& library, std::vector<unsigned char> bytes,
    const std::optional<std::string>& password) {
  // The library reads the bytes where they lie (they move into the document with the handle),
  // so the file is held once; a file past what FPDF_LoadMemDocument's size can say is copied.
  const char* pw = password ? password->c_str() : nullptr;
  FPDF_DOCUMENT handle = bytes.size() <= static_cast<size_t>(std::numeric_limits<int>::max())
                             ? library.FPDF_LoadMemDocument(bytes.data(), static_cast<int>(bytes.size()), pw)
                             : library.FPDF_LoadMemDocument64(bytes.data(), bytes.size(), pw);
  // The error code is read straight after the failed load, before another library call can replace
  // it.
  if (handle == nullptr) return app_core::unexpected(library_error_from_code(library.FPDF_GetLastError()));
  // Moving a vector keeps its heap buffer, so the address the library was given stays valid as
  // long as the document holds the bytes.
  PdfDocument document(std::move(bytes), handle);
  // The library keeps a pointer to this struct while the form environment exists. On the heap its
  // address survives the move into the document.
  auto info = std::make_unique<FPDF_FORMFILLINFO>();
  info->version = 2;
  FPDF_FORMHANDLE form = library.FPDFDOC_InitFormFillEnvironment(handle, info.get());
  if (form != nullptr) {
    if (library.FPDF_GetFormType(handle) == FORMTYPE_NONE) {
      // The environment is closed before info goes out of scope, since it still refers to it.
      library.FPDFDOC_ExitFormFillEnvironment(form);
    } else {
      document.keep_form(form, std::move(info));
    }
  }
  return document;
}

namespace {

// "2", "2 and 5", "2, 5 and 7": page numbers counted from 1.
std::string page_numbers(const std::vector<int>& indices) {
  std::string text;
  for (size_t i = 0; i < indices.size(); ++i) {
    // For indices 1, 4 and 6 the second number gets a comma and the last gets "and", which makes
    // "2, 5 and 7".
    if (i > 0) text += i + 1 == indices.size() ? " and " : ", ";
    text += std::to_string(indices[i] + 1);
  }
  return text;
}

}  // namespace

std::optional<std::string> opening_note(const PdfiumCalls& library, FPDF_DOCUMENT document) {
  // The first call passes no buffer and only asks for the count. A negative answer is raised to 0,
  // as it would turn into a huge size.
  std::vector<int> kept(static_cast<size_t>(std::max(library.FPDF_GetPagesKeptInPart(document, nullptr, 0), 0)));
  if (!kept.empty()) {
    // The second call fills the buffer; the clamp trims the list to what was reported and never
    // lets it grow past the space provided.
    kept.resize(static_cast<size_t>(
        std::clamp(library.FPDF_GetPagesKeptInPart(document, kept.data(), static_cast<int>(kept.size())), 0,
                   static_cast<int>(kept.size()))));
  }
  const int left_out = library.FPDF_GetPagesLeftOut(document);
  const int found = library.FPDF_GetPagesFoundOutsideTree(document);
  std::string note;
  if (kept.size() == 1) {
    note = "Page " + page_numbers(kept) + " of this PDF is damaged: what could be read of it is kept, the rest is left out.";
  } else if (kept.size() > 1) {
    note = "Pages " + page_numbers(kept) +
           " of this PDF are damaged: what could be read of them is kept, the rest is left out.";
  }
  // Each sentence adds a space only when another came before it, so any combination of the three
  // reads as one note.
  if (found > 0) {
    if (!note.empty()) note += " ";
    note += "This PDF's list of its pages is damaged: ";
    note += found == 1 ? "one page was found elsewhere in the file and put back"
                       : std::to_string(found) + " pages were found elsewhere in the file and put back";
    note += ", in an order that may differ from the original.";
  }
  if (left_out > 0) {
    if (!note.empty()) note += " ";
    note += left_out == 1 ? "One page of this PDF could not be read at all and is left out."
                          : std::to_string(left_out) + " pages of this PDF could not be read at all and are left out.";
  }
  if (note.empty()) return std::nullopt;
  return note;
}

EngineResult<app_core::DocSummary> open_document(EngineState& state, std::string id,
                                                 std::filesystem::path path,
                                                 std::optional<std::string> password) {
  auto bytes = read_whole_file(path);
  if (!bytes) return engine_failure(std::move(bytes).error());
  // An empty password counts as none, so a locked file is reported as locked rather than as a
  // wrong password, and the locked flag stays 0.
  if (password && password->empty()) password.reset();
  if (state.library == nullptr) return engine_failure("The PDF engine is not running.");
  const PdfiumCalls& library = *state.library;

  auto loaded = load_pdf_document(library, std::move(bytes).value(), password);
  if (!loaded) return engine_failure(open_error_message(password.has_value(), loaded.error()));
  const int pages = library.FPDF_GetPageCount(loaded->handle());
  if (pages <= 0) return engine_failure("This PDF has no pages.");

  Document document;
  document.pdf = std::move(loaded).value();
  document.id = id;
  document.path = std::move(path);
  document.undo = UndoStore(document_undo_folder(id));
  document.page_versions.assign(static_cast<size_t>(pages), 0);
  // Records that a password was given, not that the file needed one: an unprotected PDF opened
  // with some text is marked as locked too.
  document.locked = password.has_value() ? 1 : 0;
  app_core::DocSummary summary =
      state.operations ? state.operations->document_summary(document) : document_summary(document);
  summary.note = opening_note(library, document.pdf.handle());
  // Must stay last: id and document are moved from here, and the summary and note above still need
  // the document.
  state.documents.insert_or_assign(std::move(id), std::move(document));
  return summary;
}

}  // namespace pdf_engine
