#pragma once
// What the engine thread owns and lends to one job at a time: the bound library, the open
// documents by id, and the operations the jobs call.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/pdf_document.hpp"
#include "fonts/font_cache.hpp"
#include "fonts/font_index.hpp"
#include "undo/undo_store.hpp"

namespace pdf_engine {

class PdfiumCalls;
struct EngineOperations;

// The characters the document's text objects show in each of its fonts, over all its pages,
// keyed by the font's identity (its base name and its program). It tells the in-place rewrite
// whether an embedded subset font can still write a text.
using RewritingCache = std::unordered_map<std::string, std::unordered_set<char32_t>>;

// One open PDF.
// The letters cut from one page for drawing new text in them (replace/page_letters_store.hpp).
struct PageLetters;

struct Document {
  PdfDocument pdf;
  std::string id;
  // The file the document reports as its own.
  std::filesystem::path path;
  // Its undo steps; dropping the document removes its undo folder.
  UndoStore undo;
  // One version per page, raised by every change of the page.
  std::vector<uint32_t> page_versions;
  std::optional<std::filesystem::path> saved_to;
  // Built by the first in-place rewrite; dropped when the content is replaced or pages change.
  std::optional<RewritingCache> rewriting_cache;
  // By page index; built by the first replacement in letters of that page.
  std::map<uint32_t, std::shared_ptr<const PageLetters>> page_letters;
  // The `edits` count after each change of the set or order of pages, oldest first: an undo
  // back past one of them brings back another order of pages.
  std::vector<uint32_t> page_order_changes;
  uint32_t edits = 0;
  // 1 from the first change until the next save.
  uint8_t dirty = 0;
  // Opened with a non-empty password.
  uint8_t locked = 0;
  // Made from pictures and not saved yet.
  uint8_t fresh = 0;
  // Fonts loaded for new text into the current library document; emptied whenever that document
  // is replaced (undo, roll-back), as its handles close with it.
  DocumentFonts font_cache;
};

struct EngineState {
  // The bound library; absent only when a test runs the engine without one.
  const PdfiumCalls* library = nullptr;
  std::unordered_map<std::string, Document> documents;
  std::shared_ptr<const EngineOperations> operations;
  // The installed fonts, indexed by the first operation that needs them and kept, never
  // refreshed, for the life of the engine thread (fonts installed later need a restart).
  std::optional<FontIndex> font_index;
};

// The engine's installed-font index, built on first use.
const FontIndex& engine_font_index(EngineState& state);

// The open document with that id, or "That PDF is not open any more.".
EngineResult<Document*> document_by_id(EngineState& state, const std::string& id);

// Hands the heap's free memory back to the system: a closed document's pages, snapshots and
// file bytes leave holes the allocator would otherwise keep for the life of the process.
void give_back_free_memory();

// How many open documents have unsaved changes.
uint64_t count_unsaved_documents(const EngineState& state);

}  // namespace pdf_engine
