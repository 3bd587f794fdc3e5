// FPDF_TEXTPAGE: the characters of one page as read when it was loaded.
// It keeps a plain copy of the text, so it stays readable after its page changes; `page` is
// for calls that take both (FPDFTextObj_GetText) and is valid only while that page is open.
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
  PageHandle* page = nullptr;
  std::vector<unsigned int> chars;  // Unicode code points in reading order, "\r\n" between lines
  std::vector<CharPlace> places;    // one for each of `chars`
};

inline TextPageHandle* from_handle(FPDF_TEXTPAGE text_page) {
  return reinterpret_cast<TextPageHandle*>(text_page);
}
inline FPDF_TEXTPAGE to_handle(TextPageHandle* text_page) {
  return reinterpret_cast<FPDF_TEXTPAGE>(text_page);
}

}  // namespace folvane_pdf
