#include "text/pick.hpp"

#include <algorithm>
#include <cmath>

#include "editor/document_page.hpp"
#include "editor/hex_color.hpp"
#include "editor/page_geometry.hpp"
#include "fonts/page_font_facts.hpp"
#include "fonts/font_names.hpp"
#include "ocr/picture_pick.hpp"
#include "text/line_direction.hpp"
#include "text/text_lines.hpp"
#include "text/text_runs.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine {
namespace {

using app_core::Area;
using app_core::Block;
using app_core::PickResult;
using app_core::PointArea;
using app_core::Rect;
using app_core::RectArea;

// Moved by (dx, dy); a box's edges also put in order, as a box dragged up or to the left
// arrives with them swapped and still covers the same words.
Area moved(const Area& area, float dx, float dy) {
  if (const auto* point = std::get_if<PointArea>(&area)) return PointArea{point->x + dx, point->y + dy};
  const Rect& r = std::get<RectArea>(area).rect;
  const auto [left, right] = std::minmax(r.left, r.right);
  const auto [bottom, top] = std::minmax(r.bottom, r.top);
  return RectArea{Rect{left + dx, bottom + dy, right + dx, top + dy}};
}

void move_rect(Rect& rect, float dx, float dy) {
  rect.left -= dx;
  rect.right -= dx;
  rect.bottom -= dy;
  rect.top -= dy;
}

// The family of a font the library names none for: the base name without its subset tag, cut
// at the first comma or hyphen ("TimesNewRomanPS-BoldMT" gives "TimesNewRomanPS").
std::string family_from_name(std::string_view base_name) {
  const std::string_view name = strip_subset_tag(base_name);
  return std::string(name.substr(0, name.find_first_of(",-")));
}

std::string block_color(const PdfiumCalls& library, FPDF_PAGEOBJECT object) {
  unsigned int r = 0, g = 0, b = 0, a = 0;
  if (library.FPDFPageObj_GetFillColor(object, &r, &g, &b, &a) && r <= 255 && g <= 255 && b <= 255 && a <= 255)
    return hex_color(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
  return "#000000";
}

std::vector<TextLine> lines_in_area(std::vector<TextRun> runs, const Area& area) {
  if (const auto* point = std::get_if<PointArea>(&area)) {
    auto line = grow_block(runs, point->x, point->y);
    std::vector<TextLine> lines;
    if (line) lines.push_back(std::move(*line));
    return lines;
  }
  const Rect& r = std::get<RectArea>(area).rect;
  return group_runs_into_lines(runs_in_area(runs, RunBox{r.left, r.bottom, r.right, r.top}));
}

// The edge the block's lines keep when their text changes: the right one for amounts (a column
// of figures) and for lines of a right-to-left paragraph, which grow leftward as they read; the
// left one otherwise.
app_core::Align block_align(const std::vector<TextLine>& lines, const std::vector<TextRun>& page_runs) {
  const bool numbers =
      std::all_of(lines.begin(), lines.end(), [](const TextLine& line) { return is_number_like(line.text); });
  const bool right_to_left = std::all_of(lines.begin(), lines.end(), [&](const TextLine& line) {
    return line_reads_right_to_left(page_runs, line.baseline, line.size);
  });
  return numbers || right_to_left ? app_core::Align::Right : app_core::Align::Left;
}

// The sentence when reading the page's objects ran over the library's time or memory budget;
// a page that merely has no objects it can read is read as a picture instead.
std::optional<EngineError> page_objects_over_budget(const PdfiumCalls& library, FPDF_PAGE page) {
  if (library.FPDFPage_CountObjects(page) >= 0) return std::nullopt;
  const unsigned long code = library.FPDF_GetLastError();
  if (code == FPDF_ERR_CHANGE_TIME_BUDGET) return pdf_error_message(library_error_from_code(FPDF_ERR_TEXT_TIME_BUDGET));
  if (code == FPDF_ERR_MEMORY_BUDGET) return pdf_error_message(library_error_from_code(code));
  return std::nullopt;
}

}  // namespace

PickResult no_block_reply(std::string why) { return PickResult{std::nullopt, std::move(why)}; }

EngineResult<PickResult> pick(EngineState& state, const std::string& id, std::uint32_t page, Area area,
                              const PictureReader& read_picture) {
  auto geometry = document_page_geometry(state, id, page);
  if (!geometry) return engine_failure(std::move(geometry).error());
  if (geometry->rotation != 0) return no_block_reply(TURNED_PAGE_REASON);
  const float dx = geometry->left, dy = geometry->bottom;
  auto picked = pick_text(state, id, page, moved(area, dx, dy), read_picture);
  if (!picked || !picked->block) return picked;
  Block& block = *picked->block;
  move_rect(block.rect, dx, dy);
  for (auto& line : block.lines) {
    move_rect(line.rect, dx, dy);
    line.baseline -= dy;
  }
  return picked;
}

EngineResult<PickResult> pick_text(EngineState& state, const std::string& id, std::uint32_t page_index,
                                   const Area& area, const PictureReader& read_picture) {
  auto document = document_by_id(state, id);
  if (!document) return engine_failure(std::move(document).error());
  if (state.library == nullptr) return engine_failure("The PDF engine is not running.");
  const PdfiumCalls& library = *state.library;
  const auto& versions = (*document)->page_versions;
  const std::uint32_t version = page_index < versions.size() ? versions[page_index] : 0;

  std::optional<Block> block;
  {
    auto page = load_document_page(library, (*document)->pdf.handle(), page_index);
    if (!page) return engine_failure(std::move(page).error());
    if (auto over = page_objects_over_budget(library, page->get())) return engine_failure(std::move(*over));
    const std::vector<TextRun> runs = collect_text_runs(library, page->get());
    std::vector<TextLine> lines = lines_in_area(runs, area);
    if (!lines.empty()) {
      const auto& first_runs = lines.front().runs;
      auto chosen = std::find_if(first_runs.begin(), first_runs.end(),
                                 [](const TextRun& run) { return !is_blank(run.text); });
      if (chosen == first_runs.end()) chosen = first_runs.begin();
      FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page->get(), static_cast<int>(chosen->object));
      if (object == nullptr)
        return engine_failure(pdf_error_message(library_error_from_code(library.FPDF_GetLastError())));
      if (library.FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_TEXT) return engine_failure(PAGE_CHANGED_SENTENCE);

      block.emplace();
      const FontFacts facts = font_style_from_name(library, library.FPDFTextObj_GetFont(object));
      block->font.name = facts.name;
      block->font.family = facts.family.empty() ? family_from_name(facts.name) : facts.family;
      // The editor shows the family by name: "DejaVuSerif" only as the installed "DejaVu Serif".
      if (block->font.family.find(' ') == std::string::npos)
        block->font.family = display_family(block->font.family, engine_font_index(state));
      block->font.bold = facts.bold;
      block->font.italic = facts.italic;
      block->font.serif = facts.serif;
      block->font.mono = facts.mono;
      block->font.color = block_color(library, object);
      block->align = block_align(lines, runs);
      block->lines = to_block_lines(std::move(lines));
      block->rect = block_rect(block->lines);
      block->page = page_index;
      block->version = version;
    }
  }  // the page is closed before the picture is read
  if (!block) {
    if (read_picture) return read_picture(state, id, page_index, area);
    return no_block_reply(NO_TEXT_THERE_REASON);
  }
  return PickResult{std::move(block), std::nullopt};
}

}  // namespace pdf_engine
