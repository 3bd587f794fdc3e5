#include "model/text_decoding.hpp"

#include "model/page_model.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace folvane_pdf::model {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000 && c <= 0x10FFFF) {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else if (c < 0xD800 || (c >= 0xE000 && c < 0x10000)) {
    out += static_cast<char16_t>(c);
  }
}

// The glyph-to-character map of the embedded program's Unicode cmap (the lowest character
// wins when several share a glyph).
void read_program_map(FT_Face face, std::unordered_map<int, char32_t>& map) {
  FT_CharMap previous = face->charmap;
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
    FT_UInt glyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph))
      map.emplace(static_cast<int>(glyph), static_cast<char32_t>(c));
  }
  if (previous) FT_Set_Charmap(face, previous);
}

// The embedded program's own idea of a glyph: the character its Unicode cmap maps to the glyph,
// else the character its glyph name stands for; 0 when it has neither.
char32_t unicode_from_program(fz_context* ctx, const PageObject& object, pdf_font_desc* font, int cid) {
  if (!font->is_embedded || !font->font) return 0;
  auto face = static_cast<FT_Face>(fz_font_ft_face(ctx, font->font));
  if (!face) return 0;
  const int gid = pdf_font_cid_to_gid(ctx, font, cid);
  if (gid <= 0) return 0;
  auto* owner = static_cast<const PageModel*>(object.owner);
  const PageFont* known = owner ? owner->font_of(font) : nullptr;
  std::unordered_map<int, char32_t> local;
  std::unordered_map<int, char32_t>& map = known ? known->program_map : local;
  char32_t found = 0;
  char name[64] = {0};
  fz_lock(ctx, FZ_LOCK_FREETYPE);
  if (!known || !known->program_map_read) {
    try {
      read_program_map(face, map);
    } catch (...) {  // no room for the map: the glyph stays unnamed
    }
    if (known) known->program_map_read = true;
  }
  if (auto it = map.find(gid); it != map.end()) found = it->second;
  if (found == 0 && FT_HAS_GLYPH_NAMES(face) &&
      FT_Get_Glyph_Name(face, static_cast<FT_UInt>(gid), name, sizeof name) == 0)
    found = static_cast<char32_t>(fz_unicode_from_glyph_name(name));
  fz_unlock(ctx, FZ_LOCK_FREETYPE);
  return found;
}

// The characters of one glyph, appended to `out`.
void decode_glyph(fz_context* ctx, const PageObject& object, pdf_font_desc* font, const Glyph& glyph, std::vector<char32_t>& out) {
  if (glyph.cid < 0) return;
  int ucs[8];
  int count = 0;
  if (font->to_unicode) count = pdf_lookup_cmap_full(font->to_unicode, static_cast<unsigned>(glyph.cid), ucs);
  if (count > 8) count = 8;
  if (count <= 0 && font->cid_to_ucs && static_cast<size_t>(glyph.cid) < font->cid_to_ucs_len &&
      font->cid_to_ucs[glyph.cid] != 0 && font->cid_to_ucs[glyph.cid] != kReplacement) {
    ucs[0] = font->cid_to_ucs[glyph.cid];
    count = 1;
  }
  if (count <= 0 || (count == 1 && (ucs[0] == 0 || ucs[0] == static_cast<int>(kReplacement)))) {
    const char32_t c = unicode_from_program(ctx, object, font, glyph.cid);
    ucs[0] = static_cast<int>(c != 0 ? c : kReplacement);
    count = 1;
  }
  for (int i = 0; i < count; ++i)
    if (ucs[i] > 0) out.push_back(static_cast<char32_t>(ucs[i]));
}

// The code a character map reads as U+0020, or -1.
int code_of_space(const pdf_cmap* cmap) {
  for (int depth = 0; cmap && depth < 4; ++depth, cmap = cmap->usecmap) {
    for (int i = 0; i < cmap->rlen; ++i) {
      const pdf_range& r = cmap->ranges[i];
      if (r.out <= 0x20 && 0x20 - r.out <= r.high - r.low) return r.low + (0x20 - r.out);
    }
    for (int i = 0; i < cmap->xlen; ++i) {
      const pdf_xrange& r = cmap->xranges[i];
      if (r.out <= 0x20 && 0x20 - r.out <= r.high - r.low) return static_cast<int>(r.low + (0x20 - r.out));
    }
  }
  return -1;
}

// True when the glyph of `cid` reads as exactly one space.
bool reads_as_space(fz_context* ctx, const PageObject& object, pdf_font_desc* font, int cid) {
  if (cid < 0) return false;
  Glyph glyph;
  glyph.cid = cid;
  std::vector<char32_t> chars;
  decode_glyph(ctx, object, font, glyph, chars);
  return chars.size() == 1 && chars.front() == U' ';
}

float read_space_advance_em(fz_context* ctx, const PageObject& object, pdf_font_desc* font) {
  // Code 32 of a one-byte font first, then what the character maps name a space.
  const bool one_byte = font->encoding && font->encoding->codespace_len == 1 && font->encoding->codespace[0].n == 1;
  int cid = one_byte && reads_as_space(ctx, object, font, 32) ? 32 : -1;
  if (cid < 0) {
    const int candidate = code_of_space(font->to_unicode);
    if (reads_as_space(ctx, object, font, candidate)) cid = candidate;
  }
  for (size_t c = 0; cid < 0 && font->cid_to_ucs && c < font->cid_to_ucs_len && c < 0x10000; ++c)
    if (font->cid_to_ucs[c] == 0x20 && reads_as_space(ctx, object, font, static_cast<int>(c))) cid = static_cast<int>(c);
  if (cid < 0) return 0;
  const float advance = pdf_lookup_hmtx(ctx, font, cid).w * 0.001f;
  return advance > 0 ? advance : 0;
}

// Calls visit(glyph index, characters, space before) for each glyph of the show that has
// characters, in order; nothing is kept per glyph, so reading a long text costs only its result.
template <class Visit>
void visit_decoded_glyphs(fz_context* ctx, const PageObject& object, Visit visit) {
  const TextShow& show = *object.text;
  pdf_font_desc* font = object.state ? object.state->text.font.get() : nullptr;
  if (!font) return;
  const TextState& text = object.state->text;
  const float threshold = std::min(word_gap_em(space_advance_em(ctx, object)), kGapSpaceEm);
  // Character and word spacing move the next glyph by that much text space: in em, at this size
  // (with the size's sign, so a mirrored show's spacing narrows its gaps as it does on paper).
  const bool sized = text.size != 0 && std::isfinite(text.size);
  const float char_space_em = sized ? text.char_space / text.size : 0;
  const float word_space_em = sized ? text.word_space / text.size : 0;
  std::vector<char32_t> chars;
  float gap = 0;      // em between the last glyph's advance and the next glyph
  char32_t last = 0;  // the last character read so far, 0 before the first
  size_t glyph = 0;
  for (size_t item = 0; item < show.items.size(); ++item) {
    const TextItem& entry = show.items[item];
    if (entry.is_number) {
      gap += -entry.adjust * 0.001f;
      continue;
    }
    for (; glyph < show.glyphs.size() && show.glyphs[glyph].item == static_cast<int>(item); ++glyph) {
      const Glyph& shown = show.glyphs[glyph];
      chars.clear();
      decode_glyph(ctx, object, font, shown, chars);
      if (!chars.empty()) {
        visit(glyph, chars, gap >= threshold && last != 0 && !is_white(last) && !is_white(chars.front()));
        last = chars.back();
        gap = 0;
      }
      if (shown.cid >= 0) gap += char_space_em;
      if (shown.code == 32 && shown.length == 1) gap += word_space_em;
    }
  }
}

}  // namespace

float word_gap_em(float space_em) {
  constexpr float kBelowKerning = 0.1f, kBelowNarrowedSpace = 0.14f;
  if (!(space_em > 0)) return kBelowKerning;
  return std::clamp(0.4f * space_em, kBelowKerning, kBelowNarrowedSpace);
}

float space_advance_em(fz_context* ctx, const PageObject& object) {
  pdf_font_desc* font = object.state ? object.state->text.font.get() : nullptr;
  if (!font) return 0;
  auto* owner = static_cast<const PageModel*>(object.owner);
  const PageFont* known = owner ? owner->font_of(font) : nullptr;
  if (known && known->space_read) return known->space_em;
  const float advance = read_space_advance_em(ctx, object, font);
  if (known) known->space_read = true, known->space_em = advance;
  return advance;
}

std::vector<DecodedGlyph> decoded_glyphs(fz_context* ctx, const PageObject& object) {
  std::vector<DecodedGlyph> out;
  if (!object.text) return out;
  out.resize(object.text->glyphs.size());
  visit_decoded_glyphs(ctx, object, [&](size_t glyph, const std::vector<char32_t>& chars, bool space_before) {
    out[glyph].chars.assign(chars.begin(), chars.end());
    out[glyph].space_before = space_before;
  });
  return out;
}

const std::u16string& object_text(fz_context* ctx, const PageObject& object) {
  static const std::u16string empty;
  if (!object.text) return empty;
  const TextShow& show = *object.text;
  if (show.text_decoded) return show.decoded;
  std::u16string text;
  text.reserve(show.glyphs.size());
  visit_decoded_glyphs(ctx, object, [&](size_t, const std::vector<char32_t>& chars, bool space_before) {
    if (space_before) text += u' ';
    for (char32_t c : chars) append_utf16(text, c);
  });
  show.decoded = std::move(text);
  show.text_decoded = true;
  return show.decoded;
}

}  // namespace folvane_pdf::model
