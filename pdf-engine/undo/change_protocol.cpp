/*
 * Carries a change to an open PDF through from snapshot to undo step, and puts the old bytes back
 * when it fails. A change starts with a snapshot; success pushes that snapshot on the undo stack,
 * and failure loads it in place of the current document. Undo pops a snapshot and loads it the
 * same way. Replacing the library document makes cached content stale, so it is followed by
 * dropping those caches. The edit count, the unsaved mark and the page versions are kept in step
 * by each path itself.
 */
#include "undo/change_protocol.hpp"

#include <algorithm>

#include "editor/open_document.hpp"
#include "engine/document_summary.hpp"
#include "engine/pdfium_binding.hpp"
#include "undo/snapshot.hpp"

namespace pdf_engine {

namespace {

// The pointer leads into the map's own entry, so changes made through it are changes to the open
// document.
EngineResult<Document*> find_document(DocumentMap& documents, const std::string& id) {
  auto found = documents.find(id);
  if (found == documents.end()) return engine_failure("That PDF is not open any more.");
  return &found->second;
}

// A document without a library handle counts as having no pages.
int page_count(const Document& document) {
  return document.pdf.handle() == nullptr ? 0 : pdfium().FPDF_GetPageCount(document.pdf.handle());
}

}  // namespace

// The new bytes are loaded before the entry is touched, so bytes that do not load leave the old
// document in place. Edit count, unsaved mark and page versions are left to the caller.
EngineResult<void> replace_document_bytes(DocumentMap& documents, const std::string& id,
                                          PdfBytes bytes) {
  auto document = find_document(documents, id);
  if (!document) return app_core::unexpected(std::move(document).error());
  auto loaded = load_pdf_document(pdfium(), std::move(bytes), std::nullopt);
  if (!loaded) return app_core::unexpected(pdf_error_message(loaded.error()));
  // Moving in closes the old library document.
  (*document)->pdf = std::move(loaded).value();
  // Comes after the swap because the cached fonts hold handles of the document just closed.
  forget_content_caches(**document);
  return {};
}

// Takes back the bookkeeping of a finished one-page change as well as its bytes: one edit, one
// version of the page and the earlier unsaved mark.
EngineResult<void> roll_back_change(DocumentMap& documents, const std::string& id, uint32_t page,
                                    bool earlier_dirty, PdfBytes snapshot) {
  auto replaced = replace_document_bytes(documents, id, std::move(snapshot));
  if (!replaced) return replaced;
  auto document = find_document(documents, id);
  if (!document) return app_core::unexpected(std::move(document).error());
  Document& doc = **document;
  // The counters stop at zero; an unsigned one would otherwise wrap to a huge number.
  if (doc.edits > 0) doc.edits -= 1;
  doc.dirty = earlier_dirty;
  if (page < doc.page_versions.size() && doc.page_versions[page] > 0) doc.page_versions[page] -= 1;
  return {};
}

EngineResult<app_core::DocSummary> undo_last_step(EngineState& state, const std::string& id) {
  auto document = find_document(state.documents, id);
  if (!document) return app_core::unexpected(std::move(document).error());
  Document& doc = **document;

  auto popped = pop_undo_step(doc.undo);
  if (!popped) return app_core::unexpected(std::move(popped).error());
  // An empty result means an empty stack, which is told apart from a step that could not be read.
  if (!popped.value()) return engine_failure("There is nothing to undo.");

  // Has to be counted before the swap, since the old document is gone after it.
  const int pages_before = page_count(doc);
  auto loaded = load_pdf_document(pdfium(), std::move(*popped.value()), std::nullopt);
  if (!loaded) return app_core::unexpected(pdf_error_message(loaded.error()));
  doc.pdf = std::move(loaded).value();
  forget_content_caches(doc);

  if (doc.edits > 0) doc.edits -= 1;
  // Must follow the lowering of the edit count, which it compares with the recorded page order
  // changes.
  forget_caches_of_undone_page_order(doc);
  doc.dirty = 1;
  const int pages_after = page_count(doc);
  if (pages_after != pages_before) {
    // Every page is new to the interface, and none may repeat a version an earlier page had.
    uint32_t newest = 0;
    for (uint32_t version : doc.page_versions) newest = std::max(newest, version);
    // With versions 3, 5 and 1 and a fourth page coming back, all four pages get 6. Adding one to
    // each would not do, as pages may have moved to other indexes.
    doc.page_versions.assign(static_cast<size_t>(std::max(pages_after, 0)), newest + 1);
  } else {
    // The step holds only bytes and not which page it changed, so each page counts as changed.
    for (uint32_t& version : doc.page_versions) version += 1;
  }
  return document_summary(doc);
}

// Reads the document without altering its bookkeeping, so a failure here needs nothing taken back.
EngineResult<ChangeStart> start_change(Document& document) {
  ChangeStart start;
  start.earlier_dirty = document.dirty != 0;
  auto snapshot = take_snapshot(document.pdf.handle());
  if (!snapshot) return app_core::unexpected(std::move(snapshot).error());
  start.snapshot = std::move(snapshot).value();
  return start;
}

// Returns the error to show. The library's last error is read before the snapshot is loaded,
// because loading sets it anew, and a budget error found there replaces the one passed in.
EngineError take_back_failed_change(DocumentMap& documents, const std::string& id,
                                    ChangeStart start, EngineError first_failure) {
  // A change that went over one of the library's budgets says so, whatever step noticed it
  // first. The snapshot at the start left the last error clear; restoring it sets it again.
  const unsigned long code = pdfium().FPDF_GetLastError();
  if (code == FPDF_ERR_CHANGE_TIME_BUDGET || code == FPDF_ERR_MEMORY_BUDGET)
    first_failure = pdf_error_message(library_error_from_code(code));
  auto restored = replace_document_bytes(documents, id, std::move(start.snapshot));
  auto document = find_document(documents, id);
  if (!restored) {
    // Part of the change may have stayed in the document: it no longer matches any saved file.
    if (document) (*document)->dirty = 1;
    // The failure to restore is reported instead of the first one, as it leaves the document in
    // doubt.
    return std::move(restored).error();
  }
  if (!document) return std::move(document).error();
  (*document)->dirty = start.earlier_dirty;
  return first_failure;
}

EngineResult<FinishedChange> finish_change(DocumentMap& documents, const std::string& id,
                                           PdfBytes snapshot) {
  auto document = find_document(documents, id);
  if (!document) return app_core::unexpected(std::move(document).error());
  Document& doc = **document;
  // The count returned is passed on so that change_note can tell the user about it.
  uint64_t lost = push_undo_step(doc.undo, std::move(snapshot));
  doc.edits += 1;
  doc.dirty = 1;
  return FinishedChange{&doc, lost};
}

void forget_page_caches(Document& document, uint32_t page) { document.page_letters.erase(page); }
// Records the current edit count as the mark of a page order change. It belongs after
// finish_change: a change that made the count 5 is marked 5, and undo lowers the count to 4 and
// finds the mark above it. Marked before, it would be 4 and undo would miss it.
void forget_all_page_caches(Document& document) {
  document.rewriting_cache.reset();
  document.page_letters.clear();
  document.page_order_changes.push_back(document.edits);
}

void forget_caches_of_undone_page_order(Document& document) {
  bool undone = false;
  // Marks are added as the count grows, so the newest is at the back. With marks 2 and 5 and a
  // count of 4, the 5 goes and the 2 stays.
  while (!document.page_order_changes.empty() && document.page_order_changes.back() > document.edits) {
    document.page_order_changes.pop_back();
    undone = true;
  }
  // Letters stored under an index may have been cut from a page now elsewhere or gone.
  if (undone) document.page_letters.clear();
}

void forget_content_caches(Document& document) {
  document.rewriting_cache.reset();
  document.font_cache.clear();  // its handles closed with the replaced library document
}

// The change's own note comes first and the undo note after it; with nothing lost, the own note is
// returned as it is, even if empty.
std::optional<std::string> change_note(std::optional<std::string> own_note, uint64_t lost,
                                       const std::string& word) {
  if (lost == 0) return own_note;
  std::string room = undo_room_note(lost, word);
  if (!own_note) return room;
  return *own_note + " " + room;
}

// Runs the whole protocol around one edit. The edit may fail halfway, since its work is then
// undone from the snapshot. The page's version and letters are touched only after success.
EngineResult<app_core::EditReply> change_one_page(
    EngineState& state, const std::string& id, uint32_t page,
    const std::function<EngineResult<void>(Document&)>& edit) {
  auto document = document_by_id(state, id);
  if (!document) return app_core::unexpected(std::move(document).error());
  auto start = start_change(**document);
  if (!start) return app_core::unexpected(std::move(start).error());

  auto edited = edit(**document);
  if (!edited) {
    return app_core::unexpected(
        take_back_failed_change(state.documents, id, std::move(start).value(), std::move(edited).error()));
  }

  // On this path the snapshot has not been used yet, so it can be moved on to become the undo
  // step.
  auto finished = finish_change(state.documents, id, std::move(start->snapshot));
  if (!finished) return app_core::unexpected(std::move(finished).error());
  Document& doc = *finished->document;
  // A page index beyond the list is passed over without an error.
  if (page < doc.page_versions.size()) doc.page_versions[page] += 1;
  forget_page_caches(doc, page);
  return app_core::EditReply{document_summary(doc), change_note(std::nullopt, finished->lost)};
}

}  // namespace pdf_engine
