#pragma once
// Opening a PDF file into the engine's registry.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "records/replies.hpp"

namespace pdf_engine {

// The whole file, read once; failure: "Could not read {path}" with the system error.
EngineResult<std::vector<unsigned char>> read_whole_file(const std::filesystem::path& path);

// Loads PDF bytes (which move into the document) with an optional password, keeping a form
// environment when the document has a form. Failure: the library's error code.
app_core::Expected<PdfDocument, LibraryError> load_pdf_document(
    const PdfiumCalls& library, std::vector<unsigned char> bytes,
    const std::optional<std::string>& password);

// What opening had to leave out of a damaged file, as a note for the user: pages read only in
// part, and pages that could not be read at all. None when the file read whole.
std::optional<std::string> opening_note(const PdfiumCalls& library, FPDF_DOCUMENT document);

// Reads and loads the file, registers it under `id` (replacing a document of that id) and
// answers its summary, with the opening note when there is one.
EngineResult<app_core::DocSummary> open_document(EngineState& state, std::string id,
                                                 std::filesystem::path path,
                                                 std::optional<std::string> password);

}  // namespace pdf_engine
