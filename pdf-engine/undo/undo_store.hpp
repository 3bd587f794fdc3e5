#pragma once
// A document's undo steps: whole-PDF snapshots, the newest in memory, older ones moved to
// numbered files in the document's own undo folder once memory passes its budget.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/engine_error.hpp"

namespace pdf_engine {

using PdfBytes = std::vector<unsigned char>;

struct InMemory {
  PdfBytes bytes;
};
struct OnDisk {
  std::filesystem::path file;
};
using UndoStep = std::variant<InMemory, OnDisk>;

inline constexpr uint64_t undo_step_limit = 30;
inline constexpr uint64_t undo_memory_budget = 201'326'592;  // 192 MiB

// Owned by its document; dropping it removes the document's undo folder.
struct UndoStore {
  std::deque<UndoStep> steps;  // oldest first
  std::filesystem::path folder;
  uint64_t bytes_in_memory = 0;
  uint64_t file_counter = 0;
  uint64_t max_steps = undo_step_limit;
  uint64_t memory_budget = undo_memory_budget;

  UndoStore() = default;
  explicit UndoStore(std::filesystem::path document_folder) : folder(std::move(document_folder)) {}
  UndoStore(UndoStore&& other) noexcept;
  UndoStore& operator=(UndoStore&& other) noexcept;
  UndoStore(const UndoStore&) = delete;
  UndoStore& operator=(const UndoStore&) = delete;
  ~UndoStore();
};

// Adds the newest step and gives the number of older steps lost because they could not go to
// disk. Never fails.
uint64_t push_undo_step(UndoStore& store, PdfBytes bytes);

// The newest step's bytes, nothing when the store is empty, or "Could not read the undo step {}".
// The step is used up either way.
EngineResult<std::optional<PdfBytes>> pop_undo_step(UndoStore& store);

// word is "change" or "edit".
std::string undo_room_note(uint64_t count, const std::string& word);

}  // namespace pdf_engine
