/*
 * Turns a page's text objects into runs and drops those that a later opaque rectangle hides.
 * collect_text_runs walks the page's objects once in drawing order: path objects may yield covers,
 * and text objects go through text_run_from_object, which rejects or fills in one run. Covers are
 * matched against runs only after the walk, because a cover counts only when it comes after the
 * run. The text page that the runs' text is read from is shared by the whole walk and closed when
 * it ends.
 */
#include "text/text_runs.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/hex_color.hpp"
#include "fonts/page_font_facts.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine {
namespace {

// The fill colour text of a run's key; empty when the colour cannot be read.
std::string fill_color_text(const PdfiumCalls& library, FPDF_PAGEOBJECT object) {
  unsigned int r = 0, g = 0, b = 0, a = 0;
  if (!library.FPDFPageObj_GetFillColor(object, &r, &g, &b, &a)) return {};
  // A channel above 255 would wrap in the casts below (256 would become 0) and give a wrong
  // colour, so the colour counts as unreadable.
  if (r > 255 || g > 255 || b > 255 || a > 255) return {};
  return hex_color(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

bool mono_font(const PdfiumCalls& library, FPDF_FONT font, const std::string& name) {
  // The font's own flag decides first; the name is searched only when the flag is not set.
  if ((static_cast<unsigned>(library.FPDFFont_GetFlags(font)) & FONT_FLAG_FIXED_PITCH) != 0) return true;
  const std::string lower = lower_for_name_tests(name);
  return std::any_of(std::begin(MONO_NAME_WORDS), std::end(MONO_NAME_WORDS),
                     [&](const char* word) { return lower.find(word) != std::string::npos; });
}

// The text page of a page, loaded on first use and closed when dropped.
class TextPage {
 public:
  TextPage(const PdfiumCalls& library, FPDF_PAGE page) : library_(library), page_(page) {}
  // A copy would close the same text page twice.
  TextPage(const TextPage&) = delete;
  TextPage& operator=(const TextPage&) = delete;
  ~TextPage() {
    if (text_page_ != nullptr) library_.FPDFText_ClosePage(text_page_);
  }
  FPDF_TEXTPAGE get() {
    if (!loaded_) text_page_ = library_.FPDFText_LoadPage(page_), loaded_ = true;
    return text_page_;
  }

 private:
  const PdfiumCalls& library_;
  FPDF_PAGE page_;
  // Kept apart from the pointer so that a failed load, which leaves it null, is not tried again
  // for every text object.
  bool loaded_ = false;
  FPDF_TEXTPAGE text_page_ = nullptr;
};

}  // namespace

float object_scale(const PdfiumCalls& library, FPDF_PAGEOBJECT object) {
  FS_MATRIX matrix{};
  if (!library.FPDFPageObj_GetMatrix(object, &matrix)) return 0;
  return matrix.d;
}

std::string read_object_text(const PdfiumCalls& library, FPDF_PAGEOBJECT object, FPDF_TEXTPAGE text_page) {
  if (text_page == nullptr) return {};
  // The call without a buffer only asks for the length, in bytes and with the closing NUL: "Hi"
  // needs 6.
  const unsigned long length = library.FPDFTextObj_GetText(object, text_page, nullptr, 0);
  if (length == 0) return {};
  std::string bytes(length, '\0');
  const unsigned long fetched =
      library.FPDFTextObj_GetText(object, text_page, reinterpret_cast<FPDF_WCHAR*>(bytes.data()), length);
  if (fetched != length) return {};
  auto text = utf16le_to_utf8(bytes);
  if (!text) return {};
  while (!text->empty() && text->back() == '\0') text->pop_back();
  return std::move(*text);
}

std::string base_font_name(const PdfiumCalls& library, FPDF_FONT font) {
  return read_font_base_name(library, font);
}

std::string size_for_key(float size) {
  // Rounding makes near-equal sizes share a key: 9.996 and 10.004 both give "10.00".
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(size));
  return buffer;
}

std::optional<TextRun> text_run_from_object(const PdfiumCalls& library, std::size_t index,
                                            FPDF_PAGEOBJECT object, FPDF_TEXTPAGE text_page) {
  if (library.FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_TEXT) return std::nullopt;
  if (library.FPDFTextObj_GetTextRenderMode(object) == FPDF_TEXTRENDERMODE_INVISIBLE) return std::nullopt;
  FS_MATRIX matrix{};
  if (!library.FPDFPageObj_GetMatrix(object, &matrix)) return std::nullopt;
  // Half turns and mirrorings leave b and c at 0 and pass, so d, and with it the run's size, can
  // be negative.
  if (std::fabs(matrix.b) > 0.01f || std::fabs(matrix.c) > 0.01f) return std::nullopt;
  FS_QUADPOINTSF quad{};
  if (!library.FPDFPageObj_GetRotatedBounds(object, &quad)) return std::nullopt;

  TextRun run;
  // Taking the extremes of all four corners gives an ordered box whatever corner the quad starts
  // from.
  run.box.left = std::min({quad.x1, quad.x2, quad.x3, quad.x4});
  run.box.right = std::max({quad.x1, quad.x2, quad.x3, quad.x4});
  run.box.bottom = std::min({quad.y1, quad.y2, quad.y3, quad.y4});
  run.box.top = std::max({quad.y1, quad.y2, quad.y3, quad.y4});
  // The size the text shows: a Type 3 font's Tf says little of it.
  float font_size = 0;
  if (!library.FolvaneTextObj_GetShownSize(object, &font_size) && !library.FPDFTextObj_GetFontSize(object, &font_size))
    font_size = 0;
  // Size 12 under a vertical scale of 1.5 gives 18; when neither size call succeeds the run is
  // kept with size 0.
  run.size = font_size * matrix.d;
  const std::string color = fill_color_text(library, object);
  run.text = read_object_text(library, object, text_page);
  FPDF_FONT font = library.FPDFTextObj_GetFont(object);
  const std::string name = font != nullptr ? base_font_name(library, font) : std::string();
  // Both blanks stay even when the name or colour is empty, so an unreadable colour leaves the key
  // ending in a blank.
  run.font_key = name + " " + size_for_key(run.size) + " " + color;
  run.mono = font != nullptr && mono_font(library, font, name);
  run.origin_x = matrix.e;
  run.baseline = matrix.f;
  run.object = index;
  FS_POINTF start{}, end{};
  if (library.FPDFTextObj_GetAdvanceSpan(object, &start, &end)) {
    // The span may run from right to left, so its ends are put in order.
    run.advance_left = std::min(start.x, end.x);
    run.advance_right = std::max(start.x, end.x);
  } else {
    run.advance_left = run.box.left;
    run.advance_right = run.box.right;
  }
  if (!library.FPDFTextObj_GetSpaceWidth(object, &run.space)) run.space = 0;
  return run;
}

std::vector<TextRun> collect_text_runs(const PdfiumCalls& library, FPDF_PAGE page) {
  std::vector<TextRun> runs;
  runs.reserve(4);
  const int count = library.FPDFPage_CountObjects(page);
  if (count <= 0) return runs;
  TextPage text_page(library, page);
  std::vector<OpaqueCover> covers;
  for (int index = 0; index < count; ++index) {
    FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, index);
    // A null object ends the walk, but the runs found so far are still returned.
    if (object == nullptr) break;
    const int type = library.FPDFPageObj_GetType(object);
    if (type == FPDF_PAGEOBJ_PATH) {
      FS_RECTF r{};
      if (library.FolvanePageObj_GetOpaqueRect(object, &r))
        covers.push_back(OpaqueCover{static_cast<std::size_t>(index), RunBox{r.left, r.bottom, r.right, r.top}});
      continue;
    }
    if (type != FPDF_PAGEOBJ_TEXT) continue;
    // The first text object loads the text page, even if that object is then rejected; a page
    // without text objects never loads it.
    if (auto run = text_run_from_object(library, static_cast<std::size_t>(index), object, text_page.get()))
      runs.push_back(std::move(*run));
  }
  std::erase_if(runs, [&](const TextRun& run) { return covered_later(run, covers); });
  return runs;
}

bool covered_later(const TextRun& run, const std::vector<OpaqueCover>& covers) {
  constexpr float kSlack = 0.01f;
  return std::any_of(covers.begin(), covers.end(), [&](const OpaqueCover& cover) {
    const RunBox& c = cover.box;
    // One cover must hold the whole box by itself; two that hide half each do not count. With the
    // slack, a run starting at 99.995 is still held by a cover starting at 100, one at 99.98 is
    // not.
    return cover.object > run.object && run.box.left >= c.left - kSlack && run.box.right <= c.right + kSlack &&
           run.box.bottom >= c.bottom - kSlack && run.box.top <= c.top + kSlack;
  });
}

}  // namespace pdf_engine
