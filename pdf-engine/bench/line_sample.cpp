/*
 * Picks points on text lines and carries them through a sample file. line_points chooses them on
 * one page, sample_rows writes them as tab-separated rows for the first pages of a document, and
 * read_sample turns such rows back into points grouped by file. Writer and reader have to agree on
 * the order of the columns and on pages counted from 0.
 */
#include "line_sample.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "edit_kinds.hpp"
#include "editor/document_page.hpp"
#include "text/text_lines.hpp"
#include "text/text_runs.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine::bench {

namespace fs = std::filesystem;

std::vector<PagePoint> line_points(EngineState& state, const std::string& id, std::uint32_t page_index, std::size_t wanted) {
  std::vector<PagePoint> points;
  auto doc = document_by_id(state, id);
  if (!doc) return points;
  auto page = load_document_page(pdfium(), (*doc)->pdf.handle(), page_index);
  if (!page) return points;
  const PageGeometry g = page_geometry(pdfium(), page->get());
  if (g.rotation != 0) return points;
  std::vector<TextLine> lines;
  for (auto& line : group_runs_into_lines(collect_text_runs(pdfium(), page->get()))) {
    // Short lines go before the picking, so the spread below is over usable lines alone.
    if (squeezed(line.text).size() >= 3) lines.push_back(std::move(line));
  }
  for (std::size_t k = 0; k < wanted && k < lines.size(); ++k) {
    // Spreads the picks evenly from the first line on: of 10 lines with 3 wanted it takes 0, 3 and
    // 6; of 2 lines with 3 wanted, both.
    const TextLine& line = lines[k * lines.size() / std::min(wanted, lines.size())];
    for (const TextRun& run : line.runs) {
      if (is_blank(run.text)) continue;
      // The middle of the first run that shows something, moved from page coordinates to the
      // visible box by taking off its left and bottom edges. One point per line is enough.
      points.push_back({(run.box.left + run.box.right) / 2 - g.left, (run.box.bottom + run.box.top) / 2 - g.bottom});
      break;
    }
  }
  return points;
}

std::vector<std::string> sample_rows(EngineState& state, const std::string& id, const std::string& name, int max_pages,
                                     std::size_t lines_per_page) {
  std::vector<std::string> rows;
  auto doc = document_by_id(state, id);
  if (!doc) return rows;
  const int count = pdfium().FPDF_GetPageCount((*doc)->pdf.handle());
  for (int page = 0; page < std::min(count, max_pages); ++page) {
    for (const PagePoint& at : line_points(state, id, static_cast<std::uint32_t>(page), lines_per_page)) {
      char row[64];
      // The name is joined on afterwards, so its length is not bound by this buffer.
      std::snprintf(row, sizeof row, "\t%d\t%.2f\t%.2f", page, at.x, at.y);
      rows.push_back(name + row);
    }
  }
  return rows;
}

// Both lines start with "#", which read_sample skips.
std::string sample_heading(int max_pages, std::size_t lines_per_page) {
  return "# The lines of the viewer corpus the harness edits: file, page (from 0), x and y of a point on the\n"
         "# line (visible-box points). Made by --write-sample with --pages " +
         std::to_string(max_pages) + " --lines " + std::to_string(lines_per_page) + ".\n";
}

std::vector<SampledFile> read_sample(const fs::path& list, const fs::path& root) {
  std::vector<SampledFile> files;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream parts(line);
    std::string name;
    int page = 0;
    PagePoint at;
    // The name runs up to the first tab and may contain blanks. A row whose numbers do not parse
    // is left out.
    if (!std::getline(parts, name, '\t') || !(parts >> page >> at.x >> at.y)) continue;
    const fs::path pdf = root / name;
    // Only the last group is compared, so a file's rows have to stand together; rows further down
    // would open a second group for the same file.
    if (files.empty() || files.back().pdf != pdf) files.push_back(SampledFile{pdf, {}});
    files.back().lines.emplace_back(page, at);
  }
  return files;
}

}  // namespace pdf_engine::bench
