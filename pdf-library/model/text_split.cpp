#include "model/text_split.hpp"

namespace folvane_pdf::model {

namespace {

size_t utf16_units(const std::u32string& chars) {
  size_t units = 0;
  for (char32_t c : chars) units += c >= 0x10000 ? 2 : 1;
  return units;
}

// Appends one glyph's bytes to a show under construction, joining neighbouring codes into one
// string item.
void append_glyph(TextShow& show, const Glyph& glyph, const std::string& bytes) {
  if (show.items.empty() || show.items.back().is_number) show.items.emplace_back();
  show.items.back().bytes += bytes;
  Glyph placed = glyph;
  placed.item = static_cast<int>(show.items.size() - 1);
  show.glyphs.push_back(placed);
}

void finish(TextShow& show) {
  while (!show.items.empty() && show.items.back().is_number) show.items.pop_back();
  show.array = !show.items.empty() && !(show.items.size() == 1 && !show.items.front().is_number);
  // A changed object is written with an absolute Tm, so nothing reads the matrix after it.
  show.tm_after = show.tm_before;
}

}  // namespace

ShowHalves split_show(const TextShow& show, size_t first, float pen) {
  ShowHalves halves{std::make_shared<TextShow>(), std::make_shared<TextShow>()};
  TextShow& before = *halves.before;
  TextShow& after = *halves.after;
  before.position_ops = show.position_ops;
  before.tm_before = show.tm_before;
  before.tlm_before = show.tlm_before;
  before.bt_id = show.bt_id;
  after.tm_before = fz_pre_translate(show.tm_before, pen, 0);
  after.tlm_before = after.tm_before;
  after.bt_id = show.bt_id;

  size_t glyph = 0;
  for (size_t item = 0; item < show.items.size(); ++item) {
    const TextItem& entry = show.items[item];
    if (entry.is_number) {
      // Adjustments before the cut stay in the first part (those right before it are dropped by
      // finish); those before the second part's first glyph are in its moved matrix.
      if (glyph < first) before.items.push_back(entry);
      else if (!after.glyphs.empty()) after.items.push_back(entry);
      continue;
    }
    size_t offset = 0;
    for (; glyph < show.glyphs.size() && show.glyphs[glyph].item == static_cast<int>(item); ++glyph) {
      const Glyph& g = show.glyphs[glyph];
      append_glyph(glyph < first ? before : after, g, entry.bytes.substr(offset, g.length));
      offset += g.length;
    }
  }
  finish(before);
  finish(after);
  return halves;
}

std::optional<size_t> glyph_at_text_unit(const std::vector<DecodedGlyph>& glyphs, size_t unit) {
  if (unit == 0) return std::nullopt;
  size_t at = 0;  // units read before the glyph
  for (size_t g = 0; g < glyphs.size(); ++g) {
    const DecodedGlyph& glyph = glyphs[g];
    if (glyph.chars.empty()) continue;
    const size_t starts = at + (glyph.space_before ? 1 : 0);
    if (unit == at || unit == starts) return g;
    if (unit < starts) return std::nullopt;
    at = starts + utf16_units(glyph.chars);
    if (unit < at) return std::nullopt;  // inside a ligature's characters
  }
  return std::nullopt;  // at the end: nothing would read after the cut
}

}  // namespace folvane_pdf::model
