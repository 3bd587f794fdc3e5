#include "export/text_export.hpp"

#include <algorithm>
#include <cmath>

#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "fonts/unicode_text.hpp"

namespace pdf_engine {

namespace {

// The visible box rendered and handed to the recognizer; every failure leaves no lines.
std::vector<std::string> recognise_page(const PdfiumCalls& library, FPDF_PAGE page,
                                        FPDF_FORMHANDLE form, const PageRecognizer& recognizer) {
  const PageGeometry geometry = page_geometry(library, page);
  const float x0 = std::fmin(geometry.left, geometry.left + geometry.width);
  const float x1 = std::fmax(geometry.left, geometry.left + geometry.width);
  const float y0 = std::fmin(geometry.bottom, geometry.bottom + geometry.height);
  const float y1 = std::fmax(geometry.bottom, geometry.bottom + geometry.height);
  auto region = render_page_region(library, page, form, x0, y0, x1, y1, TEXT_RECOGNITION_SCALE);
  if (!region) return {};
  auto lines = recognizer(*region);
  if (!lines) return {};
  std::vector<std::string> kept;
  for (auto& line : *lines) {
    if (!line.empty()) kept.push_back(std::move(line));
  }
  return kept;
}

// A page whose text cannot be read: the budget's sentence when the walk ran over one.
EngineError text_read_failure(const PdfiumCalls& library, int index) {
  const unsigned long code = library.FPDF_GetLastError();
  if (code == FPDF_ERR_TEXT_TIME_BUDGET || code == FPDF_ERR_MEMORY_BUDGET) {
    return pdf_error_message(library_error_from_code(code));
  }
  return pdf_error_message(BindingFailure{"The text of page " + std::to_string(index + 1) + " could not be read."});
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::vector<std::string> lines_from_characters(const std::vector<char32_t>& characters) {
  std::vector<std::string> lines;
  std::u32string current;
  std::size_t visible = 0;
  const auto end_line = [&] {
    if (visible > 0) {
      const auto first = std::find_if_not(current.begin(), current.end(), is_white_space);
      const auto last = std::find_if_not(current.rbegin(), current.rend(), is_white_space).base();
      lines.push_back(
          utf8_from_code_points(std::u32string_view(&*first, static_cast<std::size_t>(last - first))));
    }
    current.clear();
    visible = 0;
  };
  for (const char32_t c : characters) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) continue;  // not a scalar value
    if (c == U'\r' || c == U'\n') {
      end_line();
      continue;
    }
    current += c;
    if (!is_white_space(c)) ++visible;
  }
  end_line();
  return lines;
}

namespace {

void widen(std::optional<app_core::Rect>& box, const FS_RECTF& add) {
  const app_core::Rect r{std::fmin(add.left, add.right), std::fmin(add.bottom, add.top), std::fmax(add.left, add.right),
                         std::fmax(add.bottom, add.top)};
  if (!box) {
    box = r;
    return;
  }
  box->left = std::fmin(box->left, r.left);
  box->bottom = std::fmin(box->bottom, r.bottom);
  box->right = std::fmax(box->right, r.right);
  box->top = std::fmax(box->top, r.top);
}

// Words stand over a covered place when their middle height lies within it and they share some
// of its width.
bool stands_over(const app_core::Rect& words, const app_core::Rect& covered) {
  const float middle = (words.bottom + words.top) / 2;
  return middle >= covered.bottom && middle <= covered.top && words.left < covered.right &&
         words.right > covered.left;
}

// The page's characters as lines, without those that do not show. Boxes are read only on a page
// where something is covered: only there can a line move.
std::vector<ShownLine> shown_lines(const PdfiumCalls& library, FPDF_TEXTPAGE text_page, int count) {
  std::vector<int> hiding(static_cast<std::size_t>(count));
  bool any_covered = false;
  for (int i = 0; i < count; ++i) {
    hiding[i] = library.FolvaneText_GetCharHiding(text_page, i);
    any_covered = any_covered || hiding[i] == FOLVANE_CHAR_COVERED;
  }
  std::vector<ShownLine> lines(1);
  for (int i = 0; i < count; ++i) {
    const char32_t c = library.FPDFText_GetUnicode(text_page, i);
    if (c == U'\r' || c == U'\n') {
      if (!lines.back().text.empty() || lines.back().covered) lines.emplace_back();
      continue;
    }
    if (hiding[i] == FOLVANE_CHAR_CLIPPED) continue;
    FS_RECTF box{};
    const bool placed = any_covered && !is_white_space(c) && library.FPDFText_GetLooseCharBox(text_page, i, &box);
    if (hiding[i] == FOLVANE_CHAR_COVERED) {
      if (placed) widen(lines.back().covered, box);
      continue;
    }
    lines.back().text += c;
    if (placed) widen(lines.back().shown, box);
  }
  return lines;
}

}  // namespace

std::vector<ShownLine> in_reading_order(std::vector<ShownLine> lines) {
  std::vector<bool> placed(lines.size(), false);
  std::vector<ShownLine> ordered;
  ordered.reserve(lines.size());
  std::vector<std::size_t> next;  // a stack: the lines to place next, the first on top
  for (std::size_t start = 0; start < lines.size(); ++start) {
    if (placed[start]) continue;
    placed[start] = true;
    next.push_back(start);
    while (!next.empty()) {
      const std::size_t k = next.back();
      next.pop_back();
      // The later lines over this one's covered words follow it, in their own order, each
      // followed in turn by the lines over its own covered words.
      std::vector<std::size_t> over;
      if (lines[k].covered) {
        for (std::size_t j = k + 1; j < lines.size(); ++j) {
          if (placed[j] || !lines[j].shown || !stands_over(*lines[j].shown, *lines[k].covered)) continue;
          placed[j] = true;
          over.push_back(j);
        }
      }
      next.insert(next.end(), over.rbegin(), over.rend());
      ordered.push_back(std::move(lines[k]));
    }
  }
  return ordered;
}

EngineResult<std::vector<std::vector<std::string>>> read_page_lines(const PdfiumCalls& library,
                                                                    Document& document,
                                                                    const PageRecognizer& recognizer) {
  const FPDF_DOCUMENT pdf = document.pdf.handle();
  std::vector<std::vector<std::string>> pages;
  for (int index = 0; index < library.FPDF_GetPageCount(pdf); ++index) {
    FPDF_PAGE loaded = library.FPDF_LoadPage(pdf, index);
    if (loaded == nullptr) break;
    LoadedPage page(library, loaded);
    FPDF_TEXTPAGE text_page = library.FPDFText_LoadPage(page.get());
    if (text_page == nullptr) return engine_failure(text_read_failure(library, index));
    const int count = library.FPDFText_CountChars(text_page);
    if (count < 0) {
      library.FPDFText_ClosePage(text_page);
      return engine_failure(text_read_failure(library, index));
    }
    // What the page shows, as it reads: characters under a later opaque fill or outside their
    // clip are left out, and words set over covered ones read in their place.
    std::vector<char32_t> characters;
    for (const ShownLine& line : in_reading_order(shown_lines(library, text_page, count))) {
      characters.insert(characters.end(), line.text.begin(), line.text.end());
      characters.push_back(U'\n');
    }
    library.FPDFText_ClosePage(text_page);

    std::vector<std::string> lines = lines_from_characters(characters);
    if (lines.empty() && recognizer) {
      lines = recognise_page(library, page.get(), document.pdf.form(), recognizer);
    }
    pages.push_back(std::move(lines));
  }
  return pages;
}

}  // namespace pdf_engine
