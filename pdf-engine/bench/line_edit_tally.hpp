#pragma once
// The line edits of one or several harness runs added up per edit kind: right in place or
// covered, refused by sentence, wrong but accepted; right counted among the lines pdftotext -bbox
// reads right in the original.

#include <filesystem>
#include <string>
#include <vector>

namespace pdf_engine::bench {

// One line edit as a run reports it (its "edit" row).
struct LineEditRow {
  std::string where;  // file, page, point
  std::string kind, verdict, detail;  // detail: the refusal's sentence or why it is wrong
  bool judged = false;  // pdftotext -bbox read the original line right
};

// Prints the figures of every line-edit kind present, the refusals by sentence and every wrong one.
void print_tally(const std::vector<LineEditRow>& rows);

// The "edit" rows of earlier runs' outputs.
std::vector<LineEditRow> read_line_edit_rows(const std::vector<std::filesystem::path>& outputs);

}  // namespace pdf_engine::bench
