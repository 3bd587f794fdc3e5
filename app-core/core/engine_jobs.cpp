#include "core/engine_jobs.hpp"

#include <algorithm>

#include "engine/cancel_token.hpp"
#include "operations/engine_operations.hpp"

namespace app_core {

std::vector<DocSummary> collect_document_summaries(EngineState& state) {
  std::vector<DocSummary> summaries;
  summaries.reserve(state.documents.size());
  for (const auto& entry : state.documents) {
    summaries.push_back(state.operations->document_summary(entry.second));
  }
  return summaries;
}

void sort_summaries_by_id(std::vector<DocSummary>& summaries) {
  // std::string compares its bytes as unsigned char, a prefix first.
  std::stable_sort(summaries.begin(), summaries.end(),
                   [](const DocSummary& a, const DocSummary& b) { return a.id < b.id; });
}

EngineResult<std::vector<DocSummary>> pdf_docs_job(EngineState& state) {
  std::vector<DocSummary> summaries = collect_document_summaries(state);
  if (summaries.size() >= 2) sort_summaries_by_id(summaries);
  return summaries;
}

EngineResult<std::monostate> pdf_close_job(EngineState& state, const std::string& id) {
  // Dropping the document closes it in the library and removes its undo folder.
  if (state.documents.erase(id) > 0) pdf_engine::give_back_free_memory();
  return std::monostate{};
}

EngineResult<DocSummary> pdf_from_pictures_job(EngineState& state,
                                               std::vector<std::filesystem::path> pictures,
                                               std::filesystem::path output,
                                               std::filesystem::path work_folder, std::string id,
                                               std::filesystem::path shown_path) {
  const pdf_engine::EngineOperations& ops = *state.operations;
  {
    pdf_engine::CancelToken token;
    auto built = ops.build_pdf_from_pictures(state, std::move(pictures), output, std::move(work_folder), token);
    if (!built) return pdf_engine::engine_failure(std::move(built).error());
  }
  auto opened = ops.open_document(state, std::move(id), std::move(output), std::nullopt);
  if (!opened) return pdf_engine::engine_failure(std::move(opened).error());
  auto document = pdf_engine::document_by_id(state, opened->id);
  if (!document) return pdf_engine::engine_failure(std::move(document).error());
  pdf_engine::Document& made = **document;
  made.path = std::move(shown_path);
  made.fresh = 1;
  made.dirty = 1;
  return ops.document_summary(made);
}

std::string join_block_text(const std::vector<std::vector<std::string>>& pages) {
  std::string text;
  for (size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) text += "\n\n";
    for (size_t l = 0; l < pages[p].size(); ++l) {
      if (l > 0) text += '\n';
      text += pages[p][l];
    }
  }
  return text;
}

EngineResult<std::string> pdf_export_text_job(EngineState& state, const std::string& id) {
  auto document = pdf_engine::document_by_id(state, id);
  if (!document) return pdf_engine::engine_failure(std::move(document).error());
  pdf_engine::CancelToken token;
  auto pages = state.operations->read_page_lines(**document, token);
  if (!pages) return pdf_engine::engine_failure(std::move(pages).error());
  return join_block_text(*pages);
}

EngineResult<std::vector<std::filesystem::path>> pdf_export_pictures_job(
    EngineState& state, const std::string& id, const std::string& extension,
    std::filesystem::path path, std::filesystem::path dir, float dpi) {
  auto document = pdf_engine::document_by_id(state, id);
  if (!document) return pdf_engine::engine_failure(std::move(document).error());
  pdf_engine::CancelToken token;
  return state.operations->export_pictures(**document, extension, dpi, std::move(path), std::move(dir), token);
}

}  // namespace app_core
