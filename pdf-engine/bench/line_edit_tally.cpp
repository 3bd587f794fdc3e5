/*
 * Adds up line edits per kind and prints them, with rows that come straight from a run or are read
 * back from the text outputs of several. Reading keeps only the tab-separated "edit" rows, so
 * other output may stand between them. Printing goes through the known line-edit kinds, and rows
 * of other kinds are passed over.
 */
#include "line_edit_tally.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "edit_kinds.hpp"

namespace pdf_engine::bench {

namespace {

// Gives 0 for an empty whole, as when a kind has no judged line.
double percent(size_t part, size_t whole) { return whole == 0 ? 0 : 100.0 * part / whole; }

}  // namespace

void print_tally(const std::vector<LineEditRow>& rows) {
  for (const EditKind& edit : edit_kinds()) {
    if (!edit.line_edit) continue;
    size_t n = 0, judged = 0, in_place = 0, covered = 0, refused = 0, wrong = 0, unjudged_accepted = 0;
    std::map<std::string, size_t> sentences;
    std::vector<const LineEditRow*> wrongs;
    for (const LineEditRow& row : rows) {
      if (row.kind != edit.name) continue;
      ++n;
      judged += row.judged;
      // Wrong edits and refusal sentences are gathered before the judged test, so they cover all
      // edits, while the right and refused figures cover judged lines alone. With 10 edits, 8 of
      // them judged, 5 right in place and 1 covered, the line shows right 6 (75.0 %).
      if (row.verdict == "wrong") ++wrong, wrongs.push_back(&row);
      if (row.verdict == "refused") ++sentences[row.detail];
      if (!row.judged) {
        unjudged_accepted += row.verdict != "refused";
        continue;
      }
      in_place += row.verdict == "right in place";
      covered += row.verdict == "right covered";
      refused += row.verdict == "refused";
    }
    if (n == 0) continue;
    std::printf("\n%s: %zu edits, %zu on lines pdftotext reads right in the original; of those: right %zu (%.1f %%: in place "
                "%zu, covered %zu), refused %zu; wrong but accepted %zu (of all edits); accepted on lines not judged by "
                "reading %zu\n",
                edit.name, n, judged, in_place + covered, percent(in_place + covered, judged), in_place, covered, refused, wrong,
                unjudged_accepted);
    std::vector<std::pair<size_t, std::string>> by_count;
    for (const auto& [sentence, count] : sentences) by_count.emplace_back(count, sentence);
    // Sorting through reverse iterators puts the largest count first.
    std::sort(by_count.rbegin(), by_count.rend());
    for (const auto& [count, sentence] : by_count) std::printf("  refused %zu: %s\n", count, sentence.c_str());
    for (const LineEditRow* row : wrongs) std::printf("  wrong: %s (%s): %s\n", row->where.c_str(), row->judged ? "judged" : "ink only", row->detail.c_str());
  }
}

std::vector<LineEditRow> read_line_edit_rows(const std::vector<std::filesystem::path>& outputs) {
  std::vector<LineEditRow> rows;
  for (const std::filesystem::path& output : outputs) {
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("edit\t")) continue;
      std::vector<std::string> fields;
      std::stringstream parts(line);
      for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
      // Fields 1 to 7 are file, page, x, y, kind, verdict and "judged" or not. The detail in field
      // 8 is optional, since getline yields no field after a closing tab.
      if (fields.size() < 8) continue;
      rows.push_back(LineEditRow{fields[1] + " p" + fields[2] + " at " + fields[3] + "," + fields[4], fields[5], fields[6],
                                 fields.size() > 8 ? fields[8] : "", fields[7] == "judged"});
    }
  }
  return rows;
}

}  // namespace pdf_engine::bench
