#pragma once
// One round of what a user does with a document, as the engine runs it: open, render the first
// page, one change (chosen by `choice`), render again, the text commands (text_round.hpp), save,
// undo. Shared by the whole-document
// fuzzer and the damaged-files run (scripts/damaged-files-run.py).

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/text_round.hpp"

namespace pdf_engine {

struct DocumentRound {
  bool opened = false;
  int pages = 0;          // pages listed on opening
  bool changed = false;
  bool saved = false;
  int saved_pages = 0;    // pages listed after the change
  TextCommands text;
  CommandLog log;         // the first sentence a command answered with, the slowest command
  // With every page asked for: the pages drawn, and picked (text found, or none there), right
  // after opening; the 1-based numbers of the others.
  int drawn_pages = 0;
  int picked_pages = 0;
  std::string undrawn;
  std::string unpicked;
};

// Binds the library at `library_path`; false with the reason printed when it cannot.
bool bind_round_library(const char* library_path);

// `output` receives the saved file; the undo folder goes under `work_folder`. The engine's own
// operations unless others are given (text_fuzz_operations for a fuzzer). With `every_page`, each
// page is drawn and picked (a box over the whole page) before the change.
DocumentRound run_document_round(const std::filesystem::path& input,
                                 const std::filesystem::path& output,
                                 const std::filesystem::path& work_folder, std::uint8_t choice,
                                 const EngineOperations* operations = nullptr, bool every_page = false);

}  // namespace pdf_engine
