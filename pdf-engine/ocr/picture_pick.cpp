/*
 * Turns a click or a dragged box on a page into a block of text by reading the page's rendered
 * pixels. pick_from_picture settles a region in page points, renders it, runs text recognition on
 * the pixels and keeps the words under the click or box. Those words are measured on the same
 * picture, and the widest line supplies the font match, the size factor and the colours for the
 * whole block. Finding nothing to read is a normal reply with a reason, while an unknown document,
 * an unloadable page or a failed render comes back as an error.
 */
#include "ocr/picture_pick.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/document_page.hpp"
#include "editor/hex_color.hpp"
#include "editor/page_geometry.hpp"
#include "fonts/font_index.hpp"
#include "ocr/measured_lines.hpp"
#include "ocr/ocr_words.hpp"
#include "ocr/text_recognition.hpp"
#include "replace/drawn_block.hpp"
#include "raster/page_render.hpp"
#include "text/pick.hpp"
#include "text/text_lines.hpp"

namespace pdf_engine {

namespace {

// Half the height of the band a click reads, in points.
constexpr float kClickBandHalf = 40.0f;
// How far a dragged box is widened on each side, in points.
constexpr float kDragMargin = 4.0f;
// Half the side of the square a click probes for a picture.
constexpr float kClickProbeHalf = 2.0f;
// The size factor without a matched family: the em of a typical face over its ascent.
constexpr float kDefaultSizeFactor = 1.3888889f;

// Casting a float outside the target's range is undefined, so both ends are caught first. The test
// is written as !(value > 0) so that NaN gives 0 as well. Fractions are dropped: 40.9 gives 40.
std::uint64_t saturating_pixel(float value) {
  if (!(value > 0)) return 0;
  if (value >= 18446744073709551615.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

// Both rectangles are in page coordinates, in points with y upwards.
struct Region {
  app_core::Rect rect;   // what is rendered and read
  app_core::Rect probe;  // where a picture is looked for when nothing is read
};

std::string block_font_name(const KnownFamily& row) {
  std::string name(row.family);
  if (row.bold) name += " Bold";
  if (row.italic) name += " Italic";
  return name;
}

std::string hex_of(const Rgb& colour) { return hex_color(colour[0], colour[1], colour[2]); }

}  // namespace

// `lines` must not be empty, because the first line is read before the loop. fmin and fmax return
// the other operand when one is NaN, which a plain comparison would not guarantee.
app_core::Rect block_rect(const std::vector<app_core::BlockLine>& lines) {
  app_core::Rect rect = lines.front().rect;
  for (const auto& line : lines) {
    rect.left = std::fmin(rect.left, line.rect.left);
    rect.bottom = std::fmin(rect.bottom, line.rect.bottom);
    rect.right = std::fmax(rect.right, line.rect.right);
    rect.top = std::fmax(rect.top, line.rect.top);
  }
  return rect;
}

// The result is either the argument or a pointer into the static table, so the caller frees
// nothing. It is null only when nothing matched and the table has no "arial" row.
const KnownFamily* family_or_default(const KnownFamily* matched) {
  if (matched != nullptr) return matched;
  for (const KnownFamily& row : KNOWN_FAMILIES) {
    if (row.key == "arial") return &row;
  }
  return nullptr;
}

DrawnScale drawn_scale(const std::optional<FontMatch>& match, std::uint64_t ascent) {
  if (!match) return {kDefaultSizeFactor, 1.0f};
  // An ascent of 0 counts as 1, which keeps the divisions below finite.
  const float n = static_cast<float>(std::max<std::uint64_t>(ascent, 1));
  if (std::fabs(std::log(match->stretch)) < 0.06f) return {match->stretch * match->size / n, 1.0f};
  return {match->size / n, std::clamp(match->stretch, 0.8f, 1.25f)};
}

// Walks the page's objects until PDFium returns null past the last index, and stops at the first
// image that overlaps. An image whose bounds cannot be read is passed over.
bool area_has_picture(const PdfiumCalls& library, FPDF_PAGE page, const app_core::Rect& area) {
  for (int index = 0;; ++index) {
    FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, index);
    if (object == nullptr) return false;
    if (library.FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_IMAGE) continue;
    FS_QUADPOINTSF quad{};
    if (!library.FPDFPageObj_GetRotatedBounds(object, &quad)) continue;
    // The corners of a turned image come in no fixed left-to-right order, so the smallest and
    // largest of the four give the upright box around it.
    const float left = std::fmin(std::fmin(quad.x1, quad.x2), std::fmin(quad.x3, quad.x4));
    const float right = std::fmax(std::fmax(quad.x1, quad.x2), std::fmax(quad.x3, quad.x4));
    const float bottom = std::fmin(std::fmin(quad.y1, quad.y2), std::fmin(quad.y3, quad.y4));
    const float top = std::fmax(std::fmax(quad.y1, quad.y2), std::fmax(quad.y3, quad.y4));
    const float wide = std::fmin(area.right, right) - std::fmax(area.left, left);
    const float high = std::fmin(area.top, top) - std::fmax(area.bottom, bottom);
    // Each side is tested by itself because two negative overlaps would multiply to a positive
    // area. Rectangles that merely share an edge do not overlap.
    if (wide > 0 && high > 0 && wide * high > 0) return true;
  }
}

EngineResult<app_core::PickResult> pick_from_picture(EngineState& state, const std::string& id, std::uint32_t page_index,
                                                     const app_core::Area& area) {
  // Fetched before the document is looked up, so the index is there afterwards even when the id
  // turns out to be unknown.
  const FontIndex& fonts = engine_font_index(state);
  auto document = document_by_id(state, id);
  if (!document) return app_core::unexpected(std::move(document.error()));
  const auto& versions = (*document)->page_versions;
  const std::uint32_t version = page_index < versions.size() ? versions[page_index] : 0;
  const PdfiumCalls& library = *state.library;
  auto page = load_document_page(library, (*document)->pdf.handle(), page_index);
  if (!page) return app_core::unexpected(std::move(page.error()));

  const PageGeometry geometry = page_geometry(library, page->get());
  // A page box may have a negative width or height; sorting the edges here lets the clipping below
  // rely on left <= right and bottom <= top.
  const float box_left = std::fmin(geometry.left, geometry.left + geometry.width);
  const float box_right = std::fmax(geometry.left, geometry.left + geometry.width);
  const float box_bottom = std::fmin(geometry.bottom, geometry.bottom + geometry.height);
  const float box_top = std::fmax(geometry.bottom, geometry.bottom + geometry.height);

  // A click reads a band across the page; a box reads itself with a small margin.
  Region region;
  if (const auto* point = std::get_if<app_core::PointArea>(&area)) {
    // On a page from 0 to 160 points high, a click at y = 72 reads the band from 32 to 112.
    region.rect = {box_left, std::fmax(point->y - kClickBandHalf, box_bottom), box_right,
                   std::fmin(point->y + kClickBandHalf, box_top)};
    region.probe = {point->x - kClickProbeHalf, point->y - kClickProbeHalf, point->x + kClickProbeHalf,
                    point->y + kClickProbeHalf};
  } else {
    const app_core::Rect& picked = std::get<app_core::RectArea>(area).rect;
    const float x0 = picked.left - kDragMargin, x1 = picked.right + kDragMargin;
    const float y0 = picked.bottom - kDragMargin, y1 = picked.top + kDragMargin;
    const float left = std::fmax(std::fmin(x0, x1), box_left), right = std::fmin(std::fmax(x0, x1), box_right);
    const float bottom = std::fmax(std::fmin(y0, y1), box_bottom), top = std::fmin(std::fmax(y0, y1), box_top);
    region.rect = {std::fmin(left, right), std::fmin(bottom, top), std::fmax(left, right), std::fmax(bottom, top)};
    // The probe is the box as dragged, without the margin, so a picture lying only in the margin
    // does not change the reason given.
    region.probe = picked;
  }
  // Written as a negated >= so that a NaN side also ends here. A click at y = -100 gives a band
  // from 0 up to -60, a height of -60, and is answered without rendering.
  if (!(region.rect.right - region.rect.left >= 1.0f) || !(region.rect.top - region.rect.bottom >= 1.0f)) {
    return no_block_reply(NO_TEXT_THERE_REASON);
  }

  auto rendered = render_page_region(library, page->get(), (*document)->pdf.form(), region.rect.left,
                                     region.rect.bottom, region.rect.right, region.rect.top, kPickRenderScale);
  if (!rendered) return app_core::unexpected(std::move(rendered.error()));
  const RegionPicture& picture = *rendered;
  auto recognised = recognize_region(picture.pixels.data(), picture.width, picture.height, picture.scale);
  // A recognition failure becomes the reply's reason, unlike the render failure above, which is
  // returned as an error.
  if (!recognised) return no_block_reply(error_text(recognised.error()));

  // The words at the area, in pixels of the rendered region.
  const float s = picture.scale;
  std::vector<OcrLine> chosen_lines;
  if (const auto* point = std::get_if<app_core::PointArea>(&area)) {
    // Page y runs upwards and picture rows run downwards, so y is measured down from the box's
    // top. At scale 4 with a zero origin, a point 10 points below the top falls on row 40.
    const float px = (point->x - picture.box_left) * s - picture.origin_x;
    const float py = (picture.box_top - point->y) * s - picture.origin_y;
    // A click takes at most one run; other lines in the band are recognised but dropped.
    if (auto run = hit_test_char(*recognised, px, py)) chosen_lines.push_back(std::move(*run));
  } else {
    const app_core::Rect& picked = std::get<app_core::RectArea>(area).rect;
    // Left and top round down while right and bottom round up, so partly covered pixels belong to
    // the box: 40.3 to 80.2 becomes 40 to 81. Edges before the picture's start are held at 0.
    const PixelRect pixels{
        saturating_pixel(std::fmax(0.0f, (picked.left - picture.box_left) * s - picture.origin_x)),
        saturating_pixel(std::fmax(0.0f, (picture.box_top - picked.top) * s - picture.origin_y)),
        saturating_pixel(std::ceil(std::fmax(0.0f, (picked.right - picture.box_left) * s - picture.origin_x))),
        saturating_pixel(std::ceil(std::fmax(0.0f, (picture.box_top - picked.bottom) * s - picture.origin_y)))};
    chosen_lines = ocr_words_in_rect(*recognised, pixels);
  }

  const std::vector<MeasuredLine> measured = measure_ocr_lines(chosen_lines, bgra_view(picture));
  // Checked on the measured lines rather than the chosen ones, so words that yield no measurement
  // are answered here too. Past this point there is a first line to use.
  if (measured.empty()) {
    return no_block_reply(area_has_picture(library, page->get(), region.probe) ? kPictureNotReadSentence
                                                                               : NO_TEXT_THERE_REASON);
  }

  // The widest line stands for the block's font and colours; a later one wins a tie.
  const MeasuredLine* widest = &measured.front();
  // `widest` points into `measured`, which therefore has to stay unchanged until the ink and paper
  // colours are taken from it below.
  for (const MeasuredLine& line : measured) {
    if (line.analysis.right - line.analysis.left >= widest->analysis.right - widest->analysis.left) widest = &line;
  }
  // Rows count downwards, so the baseline's row number is the larger one and the difference is the
  // height above the baseline in pixels.
  const std::uint64_t ascent = widest->analysis.baseline - widest->analysis.top;
  const auto match = match_installed_font(fonts, widest->text, widest->analysis, ascent);
  const DrawnScale scale = drawn_scale(match, ascent);

  app_core::Block block;
  block.page = page_index;
  block.version = version;
  block.lines = ocr_block_lines(measured, picture, scale.factor);
  // Without a match the block takes Arial's name and flags. The local `fallback` covers a table
  // without that row; it must live as long as `row` is read, and its strings are copied into the
  // block.
  const KnownFamily* row = family_or_default(match ? match->family : nullptr);
  const KnownFamily fallback{"arial", "Arial", FontClass::Sans, false, false};
  if (row == nullptr) row = &fallback;
  block.font.name = block_font_name(*row);
  block.font.family = std::string(row->family);
  block.font.bold = row->bold;
  block.font.italic = row->italic;
  block.font.serif = row->font_class == FontClass::Serif;
  block.font.mono = row->font_class == FontClass::Mono;
  block.font.color = hex_of(widest->analysis.ink);
  // Has to be filled before the fonts are looked up below, because that lookup takes the block.
  // `set_in` starts empty and stays so when no installed font is found.
  block.drawn = app_core::Drawn{hex_of(widest->analysis.paper), std::string(row->key), scale.stretch, false, {}};
  // The label names the installed family that will set the text, not the row it stands in for.
  const std::vector<InstalledFont> set_in = drawn_block_fonts(fonts, block);
  if (!set_in.empty()) block.drawn->set_in = set_in.front().family;
  block.rect = block_rect(block.lines);
  // One line of words among amounts is enough to keep the block left aligned.
  const bool amounts = std::all_of(block.lines.begin(), block.lines.end(),
                                   [](const app_core::BlockLine& line) { return is_number_like(line.text); });
  block.align = amounts ? app_core::Align::Right : app_core::Align::Left;
  return app_core::PickResult{std::move(block), std::nullopt};
}

}  // namespace pdf_engine
