#include "testing/new_glyph_ink.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

#include "fonts/unicode_text.hpp"
#include "testing/engine_fixture.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine::testing {

namespace {

constexpr float kPixelsPerPoint = 1.5f;

struct Drawing {
  std::size_t width = 0, height = 0;
  std::size_t first_row = 0;  // of the page's drawing
  std::string rgb;  // 3 bytes a pixel, rows from the top

  const unsigned char* at(std::size_t c, std::size_t r) const {
    return reinterpret_cast<const unsigned char*>(rgb.data()) + (r * width + c) * 3;
  }
};

// Poppler's drawing of the rows from `first_row` (`rows` of them) of the page's visible box,
// from pdftoppm's binary PPM.
Drawing poppler_drawing(const std::filesystem::path& pdf, int page, std::size_t first_row, std::size_t rows) {
  const std::string n = std::to_string(page + 1);
  // Annotations are left out: they lie over the page's content, which is what an edit writes.
  const std::string ppm = run_command("{ pdftoppm -cropbox -hide-annotations -r " + std::to_string(static_cast<int>(72 * kPixelsPerPoint)) + " -f " +
                                      n + " -l " + n + " -y " + std::to_string(first_row) + " -H " + std::to_string(rows) +
                                      " " + quoted(pdf) + " 2>/dev/null; }")
                              .output;
  Drawing d;
  d.first_row = first_row;
  if (ppm.rfind("P6", 0) != 0) return d;
  std::size_t at = 2, fields[3] = {0, 0, 0};
  for (auto& field : fields) {
    while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    std::size_t value = 0;
    while (at < ppm.size() && std::isdigit(static_cast<unsigned char>(ppm[at]))) value = value * 10 + (ppm[at++] - '0');
    field = value;
  }
  ++at;  // the one white-space byte before the pixels
  if (fields[2] != 255 || at + fields[0] * fields[1] * 3 > ppm.size()) return d;
  d.width = fields[0];
  d.height = fields[1];
  d.rgb = ppm.substr(at, d.width * d.height * 3);
  return d;
}

// A character that may stand without an advance of its own: marks set over the letter before,
// format characters and white space.
bool may_have_no_advance(char32_t c) {
  const auto kind = u_charType(static_cast<UChar32>(c));
  return is_unicode_white_space(c) || kind == U_NON_SPACING_MARK || kind == U_ENCLOSING_MARK || kind == U_FORMAT_CHAR ||
         c == 0xAD;
}

std::string utf8_of(char32_t c) { return utf8_from_code_points(std::u32string(1, c)); }

}  // namespace

std::vector<bool> moved_or_new_glyphs(const std::vector<PageGlyph>& before, const std::vector<PageGlyph>& after) {
  std::vector<bool> used(before.size(), false);
  std::vector<bool> placed;
  for (const PageGlyph& g : after) {
    bool kept = false;
    for (std::size_t b = 0; b < before.size() && !kept; ++b) {
      const PageGlyph& was = before[b];
      if (used[b] || was.c != g.c) continue;
      if (std::fabs(was.box.left - g.box.left) > 0.05f || std::fabs(was.box.right - g.box.right) > 0.05f ||
          std::fabs(was.origin_y - g.origin_y) > 0.05f)
        continue;
      used[b] = kept = true;
    }
    placed.push_back(!kept);
  }
  return placed;
}

namespace {

enum class GlyphInk { NotJudged, Ink, NoInk, NoAdvance, PenStays };

// What Poppler's drawing of the page shows at each of the `judged` characters; empty when
// pdftoppm cannot draw the page.
std::vector<GlyphInk> glyph_ink(const std::filesystem::path& pdf, int page, const PageGeometry& geometry,
                                const std::vector<PageGlyph>& after, const std::vector<bool>& judged, bool* drawn) {
  std::vector<GlyphInk> ink(after.size(), GlyphInk::NotJudged);
  *drawn = true;
  const float top = geometry.bottom + geometry.height;
  float high = geometry.bottom, low = top;
  for (std::size_t i = 0; i < after.size(); ++i)
    if (judged[i]) high = std::fmax(high, after[i].box.top), low = std::fmin(low, after[i].box.bottom);
  const float first = std::fmax(0.0f, std::floor((top - high) * kPixelsPerPoint) - 2);
  const float last = std::fmin(geometry.height * kPixelsPerPoint, std::ceil((top - low) * kPixelsPerPoint) + 2);
  if (!(last > first)) return ink;  // nothing inside the page
  const Drawing drawing =
      poppler_drawing(pdf, page, static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
  if (drawing.width == 0) {
    *drawn = false;
    return ink;
  }
  auto column = [&](float x) { return (x - geometry.left) * kPixelsPerPoint; };
  auto row = [&](float y) { return (top - y) * kPixelsPerPoint - static_cast<float>(drawing.first_row); };
  auto clamp = [](float v, std::size_t limit) {
    return static_cast<std::size_t>(std::clamp(v, 0.0f, static_cast<float>(limit)));
  };
  for (std::size_t i = 0; i < after.size(); ++i) {
    const PageGlyph& g = after[i];
    if (!judged[i] || may_have_no_advance(g.c)) continue;
    const float size = std::fabs(g.size);
    // Past or across the page's edge (at the top, well above the baseline): its ink may all stand
    // in the part cut off (the reading says whether text may stand there).
    if (g.box.left < geometry.left || g.box.right > geometry.left + geometry.width || g.origin_y < geometry.bottom ||
        g.origin_y > top || std::fmin(g.box.top, g.origin_y + size) > top + 0.25f * size)
      continue;
    if (draws_without_advancing(after, i)) {
      ink[i] = GlyphInk::PenStays;
      continue;
    }
    if (!(g.box.right - g.box.left > 0.05f)) {
      if (!later_letter_of_ligature(after, i)) ink[i] = GlyphInk::NoAdvance;
      continue;
    }
    const std::size_t c0 = clamp(std::floor(column(g.box.left)), drawing.width);
    const std::size_t c1 = clamp(std::ceil(column(g.box.right)), drawing.width);
    const std::size_t r0 = clamp(std::floor(row(g.box.top)), drawing.height);
    const std::size_t r1 = clamp(std::ceil(row(g.box.bottom)), drawing.height);
    // The paper is the colour most of the strip around the box has (the mean of its pixels).
    std::map<std::array<int, 3>, std::array<long, 4>> colours;
    const std::size_t s0 = clamp(std::floor(column(g.box.left - 2 * size)), drawing.width);
    const std::size_t s1 = clamp(std::ceil(column(g.box.right + 2 * size)), drawing.width);
    for (std::size_t r = r0; r < r1; ++r)
      for (std::size_t c = s0; c < s1; ++c) {
        const unsigned char* p = drawing.at(c, r);
        auto& sum = colours[{p[0] / 16, p[1] / 16, p[2] / 16}];
        sum[0] += p[0], sum[1] += p[1], sum[2] += p[2], sum[3] += 1;
      }
    if (colours.empty()) continue;
    const auto& paper =
        std::max_element(colours.begin(), colours.end(), [](auto& a, auto& b) { return a.second[3] < b.second[3]; })->second;
    // A tenth of the full range apart: white letters on a light grey still count as ink.
    constexpr long kInk = 25;
    bool found = false;
    for (std::size_t r = r0; r < r1 && !found; ++r)
      for (std::size_t c = c0; c < c1 && !found; ++c) {
        const unsigned char* p = drawing.at(c, r);
        for (int k = 0; k < 3 && !found; ++k) found = std::labs(p[k] * paper[3] - paper[k]) > kInk * paper[3];
      }
    ink[i] = found ? GlyphInk::Ink : GlyphInk::NoInk;
  }
  return ink;
}

}  // namespace

std::string missing_glyph_ink(const std::filesystem::path& pdf, int page, const PageGeometry& geometry,
                              const std::vector<PageGlyph>& after, const std::vector<bool>& placed) {
  bool drawn = true;
  const std::vector<GlyphInk> ink = glyph_ink(pdf, page, geometry, after, placed, &drawn);
  if (!drawn) return "pdftoppm did not draw the page; ";
  std::string problems;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const std::string c = "\"" + utf8_of(after[i].c) + "\"";
    if (ink[i] == GlyphInk::PenStays) problems += c + " does not move the pen; ";
    if (ink[i] == GlyphInk::NoAdvance) problems += c + " has no advance; ";
    if (ink[i] == GlyphInk::NoInk) problems += "no ink at " + c + "; ";
  }
  return problems;
}

bool poppler_draws_none_of(const std::filesystem::path& pdf, int page, const PageGeometry& geometry,
                           const std::vector<PageGlyph>& glyphs) {
  if (glyphs.empty()) return false;
  bool drawn = true;
  const std::vector<GlyphInk> ink = glyph_ink(pdf, page, geometry, glyphs, std::vector<bool>(glyphs.size(), true), &drawn);
  if (!drawn) return true;
  return std::none_of(ink.begin(), ink.end(), [](GlyphInk k) { return k == GlyphInk::Ink; }) &&
         std::any_of(ink.begin(), ink.end(), [](GlyphInk k) { return k == GlyphInk::NoInk; });
}

}  // namespace pdf_engine::testing
