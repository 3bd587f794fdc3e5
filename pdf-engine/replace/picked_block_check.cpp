#include "replace/picked_block_check.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "editor/document_page.hpp"
#include "fonts/text_font_choice.hpp"
#include "replace/block_over.hpp"
#include "replace/drawn_block.hpp"
#include "replace/replace_driver.hpp"

namespace pdf_engine {

bool block_has_its_own_lines(const app_core::Block& block) {
  if (block.lines.empty()) return false;
  std::unordered_set<std::size_t> listed;
  for (const app_core::BlockLine& line : block.lines) {
    for (std::size_t object : line.objects) {
      if (!listed.insert(object).second) return false;
    }
  }
  return true;
}

bool lines_hold_their_texts(const app_core::Block& block, const std::vector<TextRun>& page_runs) {
  std::unordered_map<std::size_t, const TextRun*> by_object;
  for (const TextRun& run : page_runs) by_object.emplace(run.object, &run);
  for (const app_core::BlockLine& line : block.lines) {
    if (line.objects.empty()) return false;
    std::string text;
    for (std::size_t object : line.objects) {
      auto found = by_object.find(object);
      if (found == by_object.end()) return false;
      text += found->second->text;
    }
    if (!same_text_ignoring_space(text, line.text)) return false;
  }
  return true;
}

EngineResult<std::vector<TextRun>> check_block_still_on_page(EngineState& state, const std::string& id,
                                                             const app_core::Block& block) {
  if (block.lines.empty()) return engine_failure(kPickedTextEmptySentence);
  auto document = document_by_id(state, id);
  if (!document) return engine_failure(std::move(document).error());
  // A block that does not fit its page: the page changed when its version moved since the pick;
  // a page still at that version never held it. (The attempts refuse any moved version.)
  const std::vector<std::uint32_t>& versions = (*document)->page_versions;
  const bool page_changed = block.page < versions.size() && versions[block.page] != block.version;
  const char* not_fitting = page_changed ? kStalePageSentence : kForeignBlockSentence;
  if (!block_has_its_own_lines(block)) return engine_failure(not_fitting);
  // Lines read from a picture have no objects; their page letters are checked by their attempt.
  if (block.drawn) return std::vector<TextRun>{};
  for (const app_core::BlockLine& line : block.lines)
    if (line.objects.empty()) return engine_failure(kEmptyLineSentence);
  const PdfiumCalls& library = pdfium();
  auto page = load_document_page(library, (*document)->pdf.handle(), block.page);
  if (!page) return engine_failure(std::move(page).error());
  std::vector<TextRun> runs = collect_text_runs(library, page->get());
  if (!lines_hold_their_texts(block, runs)) return engine_failure(not_fitting);
  return runs;
}

}  // namespace pdf_engine
