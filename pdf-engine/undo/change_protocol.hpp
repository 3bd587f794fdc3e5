#pragma once
// How every change of a document is made undoable: a snapshot before it, an undo step after
// it, and the snapshot back in place when it fails. Also undo itself.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "records/replies.hpp"
#include "undo/undo_store.hpp"

namespace pdf_engine {

using DocumentMap = std::unordered_map<std::string, Document>;

// Reloads an open document from PDF bytes (without a password) in place of its content.
// Nothing else of the document changes. The bytes are consumed.
EngineResult<void> replace_document_bytes(DocumentMap& documents, const std::string& id,
                                          PdfBytes bytes);

// Takes back a change whose counters were raised already.
EngineResult<void> roll_back_change(DocumentMap& documents, const std::string& id,
                                    uint32_t page, bool earlier_dirty, PdfBytes snapshot);

// The body of pdf_undo.
EngineResult<app_core::DocSummary> undo_last_step(EngineState& state, const std::string& id);

// What a change remembers before it touches the document.
struct ChangeStart {
  bool earlier_dirty = false;
  PdfBytes snapshot;
};

// Remembers the dirty flag and takes the snapshot.
EngineResult<ChangeStart> start_change(Document& document);

// A change that failed after start_change: the snapshot goes back in place and the dirty flag
// is as before. Gives the error to answer with: the first failure, or the restore's own.
EngineError take_back_failed_change(DocumentMap& documents, const std::string& id,
                                    ChangeStart start, EngineError first_failure);

struct FinishedChange {
  Document* document;
  uint64_t lost;  // older undo steps lost for lack of disk room
};

// A change that succeeded: its snapshot becomes an undo step, edits rise by one, dirty is set.
// Page versions and caches are the caller's.
EngineResult<FinishedChange> finish_change(DocumentMap& documents, const std::string& id,
                                           PdfBytes snapshot);

// One change of one page, as a mark or a placed picture makes it: the document looked up, the
// edit run between the snapshot and the undo step (and taken back when it fails), the page's
// version raised and its caches forgotten.
EngineResult<app_core::EditReply> change_one_page(
    EngineState& state, const std::string& id, uint32_t page,
    const std::function<EngineResult<void>(Document&)>& edit);

// The caches a change makes stale; the one place that forgets them. A changed page leaves the
// rewriting facts valid (they only ever grow stale towards characters a font still has).
void forget_page_caches(Document& document, uint32_t page);   // one page changed
void forget_all_page_caches(Document& document);              // the set or order of pages changed
void forget_content_caches(Document& document);               // the whole content was replaced
// After an undo (edits already counted down): when it went back past a change of the set or
// order of pages, the caches kept by page index.
void forget_caches_of_undone_page_order(Document& document);

// The operation's own note, then the undo-room note when steps were lost.
std::optional<std::string> change_note(std::optional<std::string> own_note, uint64_t lost,
                                       const std::string& word = "change");

}  // namespace pdf_engine
