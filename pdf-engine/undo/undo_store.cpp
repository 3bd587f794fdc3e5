/*
 * Keeps undo snapshots in a deque whose back is the newest step. A push adds its bytes in memory,
 * trims to the step limit, then moves the oldest in-memory steps to files until the memory budget
 * is met. A pop takes from the back, out of memory or from the step's file. Both keep
 * bytes_in_memory equal to the total size of the steps held in memory, so a change that adds,
 * moves or removes a step must adjust it too.
 */
#include "undo/undo_store.hpp"

#include <unistd.h>

#include <algorithm>

#include "undo/private_files.hpp"
#include "undo/undo_folders.hpp"
#include "undo/undo_log.hpp"

namespace pdf_engine {

namespace fs = std::filesystem;

UndoStore::UndoStore(UndoStore&& other) noexcept
    : steps(std::move(other.steps)),
      folder(std::move(other.folder)),
      bytes_in_memory(other.bytes_in_memory),
      file_counter(other.file_counter),
      max_steps(other.max_steps),
      memory_budget(other.memory_budget) {
  other.steps.clear();
  // The destructor drops whatever folder names, so a path left behind here would remove files that
  // now belong to the new store.
  other.folder.clear();
  other.bytes_in_memory = 0;
}

UndoStore& UndoStore::operator=(UndoStore&& other) noexcept {
  // Without this check, assigning a store to itself would drop its own live folder.
  if (this != &other) {
    drop_undo_folder(folder);
    steps = std::move(other.steps);
    folder = std::move(other.folder);
    bytes_in_memory = other.bytes_in_memory;
    file_counter = other.file_counter;
    max_steps = other.max_steps;
    memory_budget = other.memory_budget;
    other.steps.clear();
    other.folder.clear();
    other.bytes_in_memory = 0;
  }
  return *this;
}

UndoStore::~UndoStore() { drop_undo_folder(folder); }

namespace {

// Releases what the step holds, its counted bytes or its file; the caller still has to remove the
// deque entry.
void discard_step(UndoStore& store, UndoStep& step) {
  if (auto* held = std::get_if<InMemory>(&step)) {
    store.bytes_in_memory -= held->bytes.size();
  } else {
    ::unlink(std::get<OnDisk>(step).file.c_str());
  }
}

// Writes the bytes as the next numbered file; the counter rises even when the write fails.
EngineResult<fs::path> write_step_file(UndoStore& store, const PdfBytes& bytes) {
  auto made = make_private_folders(store.folder);
  if (!made) return app_core::unexpected(std::move(made).error());
  store.file_counter += 1;
  fs::path file = store.folder / (std::to_string(store.file_counter) + ".pdf");
  auto written = write_private_file(file, bytes);
  if (!written) return app_core::unexpected(std::move(written).error());
  return file;
}

}  // namespace

uint64_t push_undo_step(UndoStore& store, PdfBytes bytes) {
  store.bytes_in_memory += bytes.size();
  store.steps.push_back(InMemory{std::move(bytes)});

  // The limit comes before the budget, so a step about to be dropped is not first written to disk.
  // Steps dropped here are not counted as lost.
  while (store.steps.size() > store.max_steps) {
    discard_step(store, store.steps.front());
    store.steps.pop_front();
  }

  uint64_t lost = 0;
  while (store.bytes_in_memory > store.memory_budget && !store.steps.empty()) {
    auto oldest = std::find_if(store.steps.begin(), store.steps.end(),
                               [](const UndoStep& step) { return std::holds_alternative<InMemory>(step); });
    if (oldest == store.steps.end()) break;
    // The bytes leave both the step and the count before the write, so the path that keeps the
    // step has to put both back.
    PdfBytes taken = std::move(std::get<InMemory>(*oldest).bytes);
    store.bytes_in_memory -= taken.size();

    auto file = write_step_file(store, taken);
    if (file) {
      *oldest = OnDisk{std::move(file).value()};
      continue;
    }
    // An older step is given up when its write fails, but the newest is kept even over the budget,
    // so the latest change can still be undone.
    bool newest = std::next(oldest) == store.steps.end();
    if (!newest) {
      log_undo_warning("An undo step could not go to disk, so it is dropped: " +
                       error_text(file.error()));
      store.steps.erase(oldest);
      lost += 1;
      continue;
    }
    log_undo_warning("The last undo step could not go to disk, so it stays in memory: " +
                     error_text(file.error()));
    store.bytes_in_memory += taken.size();
    std::get<InMemory>(*oldest).bytes = std::move(taken);
    // Another round would pick this same step and try the disk again, without end while writes
    // fail.
    break;
  }
  return lost;
}

EngineResult<std::optional<PdfBytes>> pop_undo_step(UndoStore& store) {
  if (store.steps.empty()) return std::optional<PdfBytes>();
  // The step leaves the store before its file is read, so a failed read does not block the older
  // steps beneath it.
  UndoStep step = std::move(store.steps.back());
  store.steps.pop_back();
  if (auto* held = std::get_if<InMemory>(&step)) {
    store.bytes_in_memory -= held->bytes.size();
    return std::optional<PdfBytes>(std::move(held->bytes));
  }
  const fs::path& file = std::get<OnDisk>(step).file;
  // The result is checked only after the unlink, so the file is removed whether or not it could be
  // read.
  auto read = read_file_no_follow(file);
  ::unlink(file.c_str());
  if (!read) return app_core::unexpected(read_undo_step_error(file, read.error()));
  return std::optional<PdfBytes>(std::move(read).value());
}

std::string undo_room_note(uint64_t count, const std::string& word) {
  return "There was no room on the disk for older undo steps, so Undo now reaches back " +
         std::to_string(count) + " " + word + (count == 1 ? "" : "s") + " less.";
}

}  // namespace pdf_engine
