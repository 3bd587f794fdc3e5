#pragma once
// The bodies of the engine jobs that do more than call one operation. Each runs on the engine
// thread with the state lent to its job.

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "records/replies.hpp"

namespace app_core {

using pdf_engine::EngineResult;
using pdf_engine::EngineState;

// One summary per open document, in the map's order.
std::vector<DocSummary> collect_document_summaries(EngineState& state);

// Ascending by id compared as bytes (pdf_10 before pdf_2); stable.
void sort_summaries_by_id(std::vector<DocSummary>& summaries);

EngineResult<std::vector<DocSummary>> pdf_docs_job(EngineState& state);

// Closing an id that is not open is no error.
EngineResult<std::monostate> pdf_close_job(EngineState& state, const std::string& id);

// Builds the PDF into `output`, opens it under `id`, and makes it report `shown_path` as its
// own, unsaved and fresh.
EngineResult<DocSummary> pdf_from_pictures_job(EngineState& state,
                                               std::vector<std::filesystem::path> pictures,
                                               std::filesystem::path output,
                                               std::filesystem::path work_folder, std::string id,
                                               std::filesystem::path shown_path);

// The document's text: lines joined by a line feed, pages by two.
EngineResult<std::string> pdf_export_text_job(EngineState& state, const std::string& id);

EngineResult<std::vector<std::filesystem::path>> pdf_export_pictures_job(
    EngineState& state, const std::string& id, const std::string& extension,
    std::filesystem::path path, std::filesystem::path dir, float dpi);

// Lines of each page joined with one line feed, pages with two.
std::string join_block_text(const std::vector<std::vector<std::string>>& pages);

}  // namespace app_core
