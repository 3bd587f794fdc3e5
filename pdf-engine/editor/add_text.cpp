/*
 * Adds typed text to a page, one text object for each line that is not blank. add_text checks the
 * text, size and colour before it touches the document, then hands change_one_page a callback that
 * places the lines and writes the page content once at the end. The callback also gathers which
 * installed fonts were used and which characters were lacking, and the reply's note is built from
 * these afterwards.
 */
#include "editor/add_text.hpp"

#include <algorithm>

#include "editor/document_page.hpp"
#include "editor/hex_color.hpp"
#include "editor/page_geometry.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "fonts/unicode_text.hpp"
#include "text/typed_text.hpp"
#include "undo/change_protocol.hpp"

namespace pdf_engine {

// Carriage returns are dropped, so both kinds of line end work: "a\r\nb\n" gives "a", "b" and an
// empty line. There is at least one line, even for empty text.
std::vector<std::string> new_text_lines(const std::string& text) {
  std::string joined;
  joined.reserve(text.size());
  for (char c : text)
    if (c != '\r') joined += c;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t feed = joined.find('\n'); feed != std::string::npos; feed = joined.find('\n', start)) {
    lines.push_back(joined.substr(start, feed - start));
    start = feed + 1;
  }
  lines.push_back(joined.substr(start));
  return lines;
}

// "A", "A and B", "A, B and C".
std::string joined_names(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return out;
}

bool is_blank_line(const std::string& line) { return trim_unicode_white_space(line).empty(); }

// The result lies between 2 and 400. The test is written in the negative because a NaN fails every
// comparison.
float clamp_text_size(float size) {
  // A NaN size falls to the smallest rather than reaching the library.
  if (!(size >= 2.0f)) return 2.0f;
  return std::min(size, 400.0f);
}

PlacementMatrix new_text_matrix(const PageGeometry& page, float x, float y, uint32_t line, float size) {
  const float y_i = y + (static_cast<float>(line) * size) * -1.2f;
  const PagePoint origin = shown_to_page(page, x, y_i);
  switch (page.rotation) {
    case 1: return {0, 1, -1, 0, origin.x, origin.y};
    case 2: return {-1, 0, 0, -1, origin.x, origin.y};
    case 3: return {0, -1, 1, 0, origin.x, origin.y};
    default: return {1, 0, 0, 1, origin.x, origin.y};
  }
}

EngineResult<app_core::EditReply> add_text(EngineState& state, const std::string& id, uint32_t page_index,
                                           app_core::NewText text) {
  std::vector<std::string> lines = new_text_lines(text.text);
  // The complaint is held back until after the blank check, so text of nothing but blanks gets the
  // request to type something.
  const std::optional<std::string> too_long = make_typed_lines_fit(lines);
  if (std::all_of(lines.begin(), lines.end(), is_blank_line)) return engine_failure("Type the text to add first.");
  if (too_long) return engine_failure(*too_long);
  // Negated so that a NaN size is refused as well.
  if (!(text.size >= kSmallestTextSizeAsked)) return engine_failure(kTextSizeSentence);
  const std::optional<std::array<uint8_t, 4>> chosen_color = read_chosen_color(text.color);
  if (!chosen_color) return engine_failure(kTextColorSentence);
  // If the geometry cannot be read, this check is passed over and the failure is left to the
  // change below.
  if (auto page = document_page_geometry(state, id, page_index)) {
    if (auto too_long_here = longer_than_page(lines, page->width, page->height)) return engine_failure(*too_long_here);
  }
  const float size = clamp_text_size(text.size);
  // Built before the document is looked up, so once even when the id is wrong.
  const FontIndex& fonts = engine_font_index(state);

  // The installed fonts the lines were set in, in the order of first use, and what the family
  // asked for lacked.
  std::vector<std::string> installed_families;
  std::u32string lacking;
  std::vector<std::string> stand_ins;
  auto remember = [](std::vector<std::string>& list, const std::string& family) {
    if (std::find(list.begin(), list.end(), family) == list.end()) list.push_back(family);
  };
  auto reply = change_one_page(state, id, page_index, [&](Document& document) -> EngineResult<void> {
    const PdfiumCalls& library = pdfium();
    auto page = load_document_page(library, document.pdf.handle(), page_index);
    if (!page) return app_core::unexpected(std::move(page).error());
    const PageGeometry geometry = page_geometry(library, page->get());
    const std::array<uint8_t, 4> color = *chosen_color;
    for (uint32_t i = 0; i < lines.size(); ++i) {
      // A blank line gets no object, but i still counts it, so the lines after it keep their
      // distance.
      if (is_blank_line(lines[i])) continue;
      auto written = new_text_object(library, document, page->get(), lines[i], text, size,
                                     new_text_matrix(geometry, text.x, text.y, i, size), color, fonts);
      if (!written) return app_core::unexpected(std::move(written).error());
      if (written->family) remember(installed_families, *written->family);
      // Each lacking character is noted once, however many lines it appears in.
      for (char32_t c : written->lacking)
        if (lacking.find(c) == std::u32string::npos) lacking += c;
      for (const std::string& family : written->stand_ins) remember(stand_ins, family);
    }
    // PDFium keeps new objects in memory until the page's content is generated, so this has to
    // follow the last line.
    if (!library.FPDFPage_GenerateContent(page->get()))
      return app_core::unexpected(pdf_error_message(library_error_from_code(library.FPDF_GetLastError())));
    return {};
  });
  // Text that needed no installed font gets no note of its own.
  if (!reply || installed_families.empty()) return reply;
  std::string note = "The text is set in " + joined_names(installed_families) + " from this computer, embedded in the PDF.";
  if (!lacking.empty())
    note += " " + installed_families.front() + " has no " + utf8_from_code_points(lacking) + ", so " +
            (lacking.size() == 1 ? "it is" : "they are") + " set in " +
            joined_names(stand_ins) + ".";
  // A note already in the reply is kept and follows this one.
  reply->note = reply->note ? note + " " + *reply->note : note;
  return reply;
}

}  // namespace pdf_engine
