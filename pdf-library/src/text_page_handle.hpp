// FPDF_TEXTPAGE: the characters of one page in reading order.
// Loading one walks nothing: most callers only hand it to FPDFTextObj_GetText, which reads the
// object itself. The page's content is walked when its characters are first asked for, under
// the same time and memory budgets as drawing; a walk that ran over them leaves the text page
// failed (FPDFText_CountChars answers -1 and the last error says why). Once read, the text is a
// plain copy that stays readable after its page changes. `page` is valid only while that page
// is open.
#pragma once

#include <vector>

#include "page_handle.hpp"

namespace folvane_pdf {

// Where one character of the text page stands, in page space (PDF user space, y up).
struct CharPlace {
  bool placed = false;  // false for the "\r\n" between lines
  float origin_x = 0, origin_y = 0;
  float size = 0;
  float left = 0, bottom = 0, right = 0, top = 0;  // advance by descender to ascender
};

struct TextPageHandle {
  enum class Read { kNotYet, kDone, kFailed };

  PageHandle* page = nullptr;
  Read read = Read::kNotYet;
  unsigned long failure = 0;        // the last error a failed walk set
  std::vector<unsigned int> chars;  // Unicode code points in reading order, "\r\n" between lines
  std::vector<CharPlace> places;    // one for each of `chars`
  std::vector<unsigned char> hiding;  // FOLVANE_CHAR_* for each of `chars`
};

inline TextPageHandle* from_handle(FPDF_TEXTPAGE text_page) {
  return reinterpret_cast<TextPageHandle*>(text_page);
}
inline FPDF_TEXTPAGE to_handle(TextPageHandle* text_page) {
  return reinterpret_cast<FPDF_TEXTPAGE>(text_page);
}

}  // namespace folvane_pdf
