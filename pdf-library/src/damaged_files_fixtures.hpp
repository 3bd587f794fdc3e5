// Small damaged files written by hand for the damaged-files tests, and the independent judges of
// what the library saves from them.
#pragma once

#include <string>
#include <vector>

#include "test_support.hpp"

namespace folvane_pdf::testing {

using DamagedFiles = LibraryTest;

constexpr const char* kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

inline std::string text_stream(const std::string& text) {
  const std::string content = "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

inline std::string page(int contents) {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(contents) +
         " 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
}

// Two pages reading "Page one" and "Page two"; `pages` is object 2, the page tree's root.
inline std::vector<std::string> two_pages(const std::string& pages) {
  return {"<< /Type /Catalog /Pages 2 0 R >>", pages, page(4), text_stream("Page one"), kFont, page(7),
          text_stream("Page two")};
}

// Replaces the cross-reference line of object `num` (object lines are 20 bytes each).
inline std::vector<unsigned char> with_xref_line(std::vector<unsigned char> bytes, int num, const std::string& line) {
  const std::string text(bytes.begin(), bytes.end());
  const size_t table = text.rfind("xref\n0 ");
  const size_t first = text.find('\n', text.find('\n', table) + 1) + 1;
  std::copy(line.begin(), line.end(), bytes.begin() + static_cast<std::ptrdiff_t>(first + 20 * num));
  return bytes;
}

struct SavedCheck {
  bool qpdf_ok = false;
  std::string qpdf_output;
  std::string text;  // pdftotext of the saved file
};

inline SavedCheck check_saved(const std::vector<unsigned char>& saved) {
  TempDir dir;
  const std::string out = dir.file("saved.pdf");
  write_file(out, saved);
  SavedCheck check;
  check.qpdf_ok = run_command("qpdf --check '" + out + "' 2>&1", &check.qpdf_output) == 0;
  run_command("pdftotext -q '" + out + "' - 2>/dev/null", &check.text);
  return check;
}

// Saved in full, the two-page document passes qpdf --check and pdftotext reads both pages in order.
inline void expect_saved_as_both_pages(FPDF_DOCUMENT document) {
  bool ok = false;
  const SavedCheck check = check_saved(save_to_memory(document, &ok));
  ASSERT_TRUE(ok);
  EXPECT_TRUE(check.qpdf_ok) << check.qpdf_output;
  EXPECT_EQ(check.text, "Page one\n\n\fPage two\n\n\f");
}

}  // namespace folvane_pdf::testing
