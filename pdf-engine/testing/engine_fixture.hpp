#pragma once
// What the engine's document tests share: the real PDF library bound once, documents opened
// straight into an engine state, page pictures, and the independent command-line judges.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_state.hpp"

namespace pdf_engine::testing {

std::filesystem::path corpus_file(const std::string& relative);

// Binds the library built beside the tests; the reason when it cannot, for the test to fail with.
std::optional<std::string> bind_test_library();

// Opens the file into the state under the id, with its undo folder in `undo_root`.
Document& open_test_document(EngineState& state, const std::string& id,
                             const std::filesystem::path& file,
                             const std::filesystem::path& undo_root,
                             std::optional<std::string> password = std::nullopt);

// The page as shown, rendered by the library into RGBA rows.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};
Picture render_with_library(const Document& document, uint32_t page, int width);

// pdftoppm's rendering of one page (1-based) at 72 dots per inch: one pixel per point.
Picture render_with_poppler(const std::filesystem::path& file, int page);

// Runs a shell command; gives its exit status and standard output.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult run_command(const std::string& command);
std::string quoted(const std::filesystem::path& path);

// The document's whole content as the library would save it.
std::vector<unsigned char> document_bytes(const Document& document);

}  // namespace pdf_engine::testing
