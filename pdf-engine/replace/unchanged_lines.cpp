/*
 * Compares the texts sent back for a picked block with the texts its lines were picked with, index
 * by index, and narrows the block and its band to what differs. The whole-block answer, the
 * reduced block and the band all rest on the same per-line test, so they agree on which lines
 * count as changed. Texts past the block's last line are judged apart and matter only when not
 * blank.
 */
#include "replace/unchanged_lines.hpp"

#include <algorithm>

#include "replace/block_over.hpp"

namespace pdf_engine {

namespace {

bool sets_text_below(const app_core::Block& block, const std::vector<std::string>& texts) {
  for (std::size_t i = block.lines.size(); i < texts.size(); ++i)
    if (!is_blank_text(line_text(texts, i))) return true;
  return false;
}

}  // namespace

bool line_left_as_it_was(const app_core::Block& block, const std::vector<std::string>& texts, std::size_t i) {
  if (i >= block.lines.size()) return false;
  // The picked text goes through line_text as well, in a list of one, so both sides are trimmed
  // alike before they are compared.
  const std::vector<std::string> picked{block.lines[i].text};
  return line_text(texts, i) == line_text(picked, 0);
}

bool block_left_as_it_was(const app_core::Block& block, const std::vector<std::string>& texts) {
  for (std::size_t i = 0; i < block.lines.size(); ++i)
    if (!line_left_as_it_was(block, texts, i)) return false;
  return !sets_text_below(block, texts);
}

app_core::Block changed_lines_of(const app_core::Block& block, const std::vector<std::string>& texts) {
  app_core::Block changed = block;
  changed.lines.clear();
  for (std::size_t i = 0; i < block.lines.size(); ++i)
    if (!line_left_as_it_was(block, texts, i)) changed.lines.push_back(block.lines[i]);
  return changed;
}

EditBand edit_band_for_changes(const app_core::Block& block, const std::vector<std::string>& texts) {
  app_core::Block changed = changed_lines_of(block, texts);
  const bool below = !block.lines.empty() && sets_text_below(block, texts);
  // No line changes and nothing is set below: the band stays the whole block's.
  if (changed.lines.size() == block.lines.size() || (changed.lines.empty() && !below))
    return edit_band_for(block, texts.size());
  if (!below) return edit_band_for(changed, changed.lines.size());
  // The texts below are set under the last line, whether it changes or not.
  if (line_left_as_it_was(block, texts, block.lines.size() - 1)) changed.lines.push_back(block.lines.back());
  EditBand band = edit_band_for(changed, changed.lines.size());
  // The top comes from the changed lines, the bottom from the whole block with its added texts:
  // with lines at 700, 680 and 660 and only a fourth text new, the band starts below 680.
  band.low = std::min(band.low, edit_band_for(block, texts.size()).low);
  return band;
}

}  // namespace pdf_engine
