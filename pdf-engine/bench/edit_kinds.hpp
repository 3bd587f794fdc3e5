#pragma once
// The edits the replace harness makes to a picked line, and the text helpers they share with its
// judging: words split on blanks, letters without blanks, NFKC.

#include <string>
#include <string_view>
#include <vector>

namespace pdf_engine::bench {

// An edit the harness makes. A block edit changes every line of the picked block; a line edit only
// the line clicked, and is judged right, refused or wrong.
struct EditKind {
  const char* name;
  bool line_edit;
  std::string (*edit)(const std::string&);
};

// in-font, lacking, lacking-fit (block edits); reversed, foreign-word (line edits).
const std::vector<EditKind>& edit_kinds();
const EditKind* edit_kind(std::string_view name);

// Letters without white space, for comparing what pdftotext reads.
std::string squeezed(std::string_view text);

// Text as pdftotext and the pick may both spell it: compatibility-composed (NFKC).
std::string comparable(std::string_view text);

// The words of a line, each without a trailing hyphen (pdftotext joins a word broken at the line's
// end with its rest on the next line).
std::vector<std::string> words_of(const std::string& line);

}  // namespace pdf_engine::bench
