#include "model/text_encoding.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include <hb.h>

namespace folvane_pdf::model {

namespace {

constexpr float kWordGapEm = 0.18f;

// The one character a cid reads back as; 0 when it reads as none or as several. As the reader
// does, a ToUnicode map that says nothing of the cid leaves it to the encoding's glyph names
// (groff's gropdf maps only its ligatures there).
char32_t character_of(pdf_font_desc* font, int cid) {
  if (font->to_unicode) {
    int ucs[8];
    int n = pdf_lookup_cmap_full(font->to_unicode, static_cast<unsigned>(cid), ucs);
    if (n > 0) return n == 1 && ucs[0] > 0 ? static_cast<char32_t>(ucs[0]) : 0;
  }
  if (font->cid_to_ucs && cid >= 0 && static_cast<size_t>(cid) < font->cid_to_ucs_len) {
    unsigned short c = font->cid_to_ucs[cid];
    return c == 0 || c == 0xFFFD ? 0 : c;
  }
  return 0;
}

// Marks that sit on the letter before them draw without moving the pen: accents, Arabic vowel
// signs, Hebrew points and the like, in whatever script.
bool is_combining_mark(char32_t c) {
  const hb_unicode_general_category_t category = hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
  return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// For a font that finds its glyphs by name (Type 1 and its compact form), the one-byte codes its
// dictionary's encoding names: the base encoding's and the /Differences. Empty (every code
// counts) for other fonts, and where the base is the program's own encoding.
std::vector<bool> codes_named_by(fz_context* ctx, pdf_obj* dict) {
  if (!dict) return {};
  pdf_obj* subtype = pdf_dict_get(ctx, dict, PDF_NAME(Subtype));
  if (!pdf_name_eq(ctx, subtype, PDF_NAME(Type1)) && !pdf_name_eq(ctx, subtype, PDF_NAME(MMType1))) return {};
  pdf_obj* encoding = pdf_dict_get(ctx, dict, PDF_NAME(Encoding));
  pdf_obj* base = pdf_is_dict(ctx, encoding) ? pdf_dict_get(ctx, encoding, PDF_NAME(BaseEncoding)) : encoding;
  if (!pdf_is_name(ctx, base)) return {};
  const std::string_view base_name = pdf_to_name(ctx, base);
  if (base_name != "MacRomanEncoding" && base_name != "WinAnsiEncoding" && base_name != "MacExpertEncoding" &&
      base_name != "StandardEncoding")
    return {};
  const char* names[256] = {};
  pdf_load_encoding(names, base_name.data());
  std::vector<bool> named(256, false);
  for (int code = 0; code < 256; ++code) named[code] = names[code] != nullptr;
  pdf_obj* differences = pdf_is_dict(ctx, encoding) ? pdf_dict_get(ctx, encoding, PDF_NAME(Differences)) : nullptr;
  int code = 0;
  for (int i = 0, n = pdf_array_len(ctx, differences); i < n; ++i) {
    pdf_obj* item = pdf_array_get(ctx, differences, i);
    if (pdf_is_int(ctx, item)) code = pdf_to_int(ctx, item);
    else if (pdf_is_name(ctx, item) && code >= 0 && code < 256) named[code++] = true;
  }
  return named;
}

void add_code(fz_context* ctx, pdf_font_desc* font, FontCodes& codes, uint32_t code, uint8_t length) {
  int cid = pdf_lookup_cmap(font->encoding, code);
  if (cid < 0) return;
  char32_t c = character_of(font, cid);
  if (c == 0 || codes.by_char.count(c) || !code_draws(ctx, font, codes, code, length, cid, c)) return;
  codes.by_char.emplace(c, FontCode{code, length, cid});
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool code_draws(fz_context* ctx, pdf_font_desc* font, const FontCodes& codes, uint32_t code, uint8_t length, int cid,
                char32_t c) {
  if (!font || !font->font || cid < 0) return false;
  if (length == 1 && !codes.named.empty() && (code >= codes.named.size() || !codes.named[code])) return false;
  int gid = pdf_font_cid_to_gid(ctx, font, cid);
  if (fz_buffer** procs = fz_font_t3_procs(ctx, font->font)) {
    if (gid < 0 || gid > 255 || !procs[gid]) return false;
  } else if (gid <= 0) {
    return false;
  }
  if (font->wmode == 0 && !(pdf_lookup_hmtx(ctx, font, cid).w > 0) && !is_combining_mark(c)) return false;
  if (is_white_space(c)) return true;
  return !fz_is_empty_rect(fz_bound_glyph(ctx, font->font, gid, fz_identity));
}

FontCodes read_font_codes(fz_context* ctx, pdf_font_desc* font, pdf_obj* dict) {
  FontCodes codes;
  pdf_cmap* encoding = font ? font->encoding : nullptr;
  if (!encoding) return codes;
  if (encoding->codespace_len == 0 || (encoding->codespace_len == 1 && encoding->codespace[0].n == 1))
    codes.named = codes_named_by(ctx, dict);
  // Every code of the encoding's code space ranges of one or two bytes, lowest first: a simple
  // font's one byte, Identity-H/V's two, or the ranges of a CMap of the font's own. Wider codes
  // are rare and their ranges too large to walk; their characters stay unwritable.
  codes.code_length = encoding->codespace_len > 0 ? static_cast<uint8_t>(encoding->codespace[0].n) : 1;
  codes.notdef_cid = std::max(0, pdf_lookup_cmap(encoding, 0));
  for (int range = 0; range < encoding->codespace_len; ++range) {
    const auto& space = encoding->codespace[range];
    if (space.n < 1 || space.n > 2 || space.low > space.high) continue;
    for (uint32_t code = space.low; code <= space.high; ++code)
      add_code(ctx, font, codes, code, static_cast<uint8_t>(space.n));
  }
  if (encoding->codespace_len == 0)  // a simple font's own one-byte codes
    for (uint32_t code = 0; code <= 0xFF; ++code) add_code(ctx, font, codes, code, 1);
  return codes;
}

float median_word_gap(const TextShow& show) {
  std::vector<float> gaps;
  for (const TextItem& item : show.items)
    if (item.is_number && -item.adjust >= kWordGapEm * 1000) gaps.push_back(-item.adjust);
  if (gaps.empty()) return kDefaultGapThousandths;
  std::sort(gaps.begin(), gaps.end());
  return gaps[gaps.size() / 2];
}

bool has_word_gaps(const TextShow& show) {
  return std::any_of(show.items.begin(), show.items.end(),
                     [](const TextItem& item) { return item.is_number && -item.adjust >= kWordGapEm * 1000; });
}

PairKerning::PairKerning(float space_thousandths) {
  const float space = space_thousandths > 0 ? space_thousandths : kThinSpaceThousandths;
  limit_ = kKernShareOfSpace * std::min(space, kThinSpaceThousandths);
}

void PairKerning::count(Tally& tally, float adjust) {
  auto same = std::find_if(tally.begin(), tally.end(), [&](const auto& v) { return v.first == adjust; });
  if (same == tally.end()) tally.emplace_back(adjust, 1);
  else ++same->second;
}

// Between equally frequent adjustments, the first seen.
float PairKerning::most_frequent(const Tally& tally) {
  auto best = std::max_element(tally.begin(), tally.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return best == tally.end() ? 0.0f : best->first;
}

void PairKerning::learn(const TextShow& show) {
  const Glyph* previous = nullptr;
  float adjust = 0;
  bool wide = false;
  size_t glyph = 0;
  for (size_t item = 0; item < show.items.size(); ++item) {
    const TextItem& entry = show.items[item];
    if (entry.is_number) {
      adjust += entry.adjust;
      wide = wide || std::fabs(entry.adjust) >= limit_;
      continue;
    }
    for (; glyph < show.glyphs.size() && show.glyphs[glyph].item == static_cast<int>(item); ++glyph) {
      const Glyph& current = show.glyphs[glyph];
      if (previous && !wide && std::fabs(adjust) < limit_) count(pairs_seen_[key(previous->code, current.code)], adjust);
      previous = &current;
      adjust = 0;
      wide = false;
    }
  }
}

void PairKerning::settle() {
  pairs_.clear();
  for (const auto& [pair, tally] : pairs_seen_) pairs_.emplace(pair, most_frequent(tally));
}

float PairKerning::between(uint32_t left, uint32_t right) const {
  auto pair = pairs_.find(key(left, right));
  return pair != pairs_.end() ? pair->second : 0.0f;
}

namespace {

// The old show as its glyphs and, between them, the TJ numbers written there: numbers[g] are the
// ones before glyph g, numbers[glyph count] the ones after the last.
struct ShowPieces {
  std::vector<std::string> glyph_bytes;
  std::vector<std::vector<TextItem>> numbers;
};

// Null when the show's strings are not exactly its glyphs' codes.
std::optional<ShowPieces> pieces_of(const TextShow& show) {
  ShowPieces pieces;
  pieces.numbers.emplace_back();
  size_t glyph = 0;
  for (size_t item = 0; item < show.items.size(); ++item) {
    const TextItem& entry = show.items[item];
    if (entry.is_number) {
      pieces.numbers.back().push_back(entry);
      continue;
    }
    size_t offset = 0;
    for (; glyph < show.glyphs.size() && show.glyphs[glyph].item == static_cast<int>(item); ++glyph) {
      const size_t length = show.glyphs[glyph].length;
      if (offset + length > entry.bytes.size()) return std::nullopt;
      pieces.glyph_bytes.push_back(entry.bytes.substr(offset, length));
      pieces.numbers.emplace_back();
      offset += length;
    }
    if (offset != entry.bytes.size()) return std::nullopt;
  }
  if (glyph != show.glyphs.size()) return std::nullopt;
  return pieces;
}

// How much of the old show still reads the same at the start or the end of the new text.
struct KeptPart {
  size_t glyphs = 0;      // glyphs kept
  size_t chars = 0;       // characters of the new text they (and a kept gap) stand for
  bool gap_kept = false;  // the word gap next to the kept glyphs stays too (it still reads as a space)
};

bool read_at(const std::u32string& text, size_t at, const std::u32string& chars) {
  return !chars.empty() && at + chars.size() <= text.size() && text.compare(at, chars.size(), chars) == 0;
}

KeptPart kept_start(const std::vector<DecodedGlyph>& glyphs, const std::u32string& text) {
  KeptPart kept;
  for (const DecodedGlyph& glyph : glyphs) {
    size_t at = kept.chars;
    if (glyph.space_before) {
      if (at >= text.size() || text[at] != U' ') break;
      ++at;
    }
    if (!read_at(text, at, glyph.chars)) {
      if (glyph.space_before) kept.chars = at, kept.gap_kept = true;
      break;
    }
    kept.chars = at + glyph.chars.size();
    ++kept.glyphs;
  }
  return kept;
}

// The same from the end, within what the start left over (`glyph_room` glyphs, `char_room` characters).
KeptPart kept_end(const std::vector<DecodedGlyph>& glyphs, const std::u32string& text, size_t glyph_room,
                  size_t char_room) {
  KeptPart kept;
  for (size_t i = glyphs.size(); i-- > glyphs.size() - glyph_room;) {
    const DecodedGlyph& glyph = glyphs[i];
    const size_t size = glyph.chars.size();
    if (kept.chars + size > char_room || !read_at(text, text.size() - kept.chars - size, glyph.chars)) break;
    kept.chars += size;
    ++kept.glyphs;
    kept.gap_kept = false;
    if (glyph.space_before) {
      // The gap before the glyph stays only where the new text still has a space.
      if (kept.chars + 1 > char_room || text[text.size() - kept.chars - 1] != U' ') break;
      ++kept.chars;
      kept.gap_kept = true;
    }
  }
  return kept;
}

// Writes glyphs and numbers into a show's items, joining neighbouring codes into one string and
// neighbouring numbers of its own into one number.
class ShowBuilder {
 public:
  explicit ShowBuilder(TextShow& show) : show_(show) {}
  void glyph(const std::string& bytes, const Glyph& glyph) {
    if (show_.items.empty() || show_.items.back().is_number) show_.items.emplace_back();
    show_.items.back().bytes += bytes;
    Glyph placed = glyph;
    placed.item = static_cast<int>(show_.items.size() - 1);
    show_.glyphs.push_back(placed);
    last_ = glyph;
    pair_open_ = true;
    own_number_ = false;
  }
  // A number as the old show wrote it.
  void number(const TextItem& item) {
    show_.items.push_back(item);
    pair_open_ = false;
    own_number_ = false;
  }
  // A gap for white space the font cannot draw: no kerning across it.
  void gap(float thousandths) {
    add(-thousandths);
    pair_open_ = false;
  }
  // The producer's kerning before a glyph that follows another with nothing of the old show between.
  void kern_before(uint32_t code, const PairKerning& kerning) {
    if (!pair_open_) return;
    if (float adjust = kerning.between(last_.code, code); adjust != 0) add(adjust);
  }
  // Takes the object's own letter (and, after a one-byte space, word) spacing off the glyph just
  // written, for the spacing wanted instead.
  void respace_last(const NewGlyphSpacing& spacing) {
    if (show_.glyphs.empty()) return;
    const bool space = last_.length == 1 && last_.code == 32;
    const float adjust = spacing.letter + (space ? spacing.word : 0.0f);
    if (adjust != 0) add(adjust);
  }

 private:
  void add(float adjust) {
    if (own_number_ && !show_.items.empty() && show_.items.back().is_number) {
      show_.items.back().adjust += adjust;
    } else {
      TextItem item;
      item.is_number = true;
      item.adjust = adjust;
      show_.items.push_back(item);
    }
    TextItem& item = show_.items.back();
    item.is_integer = item.adjust == static_cast<float>(static_cast<long long>(item.adjust));
    own_number_ = true;
  }

  TextShow& show_;
  Glyph last_;
  bool pair_open_ = false;   // the last thing written is a glyph, or numbers of our own after one
  bool own_number_ = false;  // the last item is a number this builder made
};

}  // namespace

std::shared_ptr<TextShow> encode_text(const FontCodes& codes, const std::u32string& text, const TextShow& before,
                                      const std::vector<DecodedGlyph>& before_glyphs, const PairKerning& kerning,
                                      float gap, const NewGlyphSpacing& spacing, int* missing,
                                      const std::unordered_map<char32_t, FontCode>* shown) {
  auto show = std::make_shared<TextShow>();
  show->position_ops = before.position_ops;
  show->tm_before = before.tm_before;
  show->tlm_before = before.tlm_before;
  show->bt_id = before.bt_id;

  std::optional<ShowPieces> pieces;
  if (before_glyphs.size() == before.glyphs.size()) pieces = pieces_of(before);
  KeptPart start, end;
  if (pieces) {
    start = kept_start(before_glyphs, text);
    end = kept_end(before_glyphs, text, before_glyphs.size() - start.glyphs, text.size() - start.chars);
  }
  const size_t old_count = before.glyphs.size();
  // At most one glyph a character besides the kept ones: room for all at once, not doubled.
  show->glyphs.reserve(start.glyphs + (text.size() - start.chars - end.chars) + end.glyphs);

  ShowBuilder out(*show);
  if (pieces) {
    for (const TextItem& number : pieces->numbers.front()) out.number(number);
    for (size_t g = 0; g < start.glyphs; ++g) {
      if (g > 0)
        for (const TextItem& number : pieces->numbers[g]) out.number(number);
      out.glyph(pieces->glyph_bytes[g], before.glyphs[g]);
    }
    // What follows the last kept glyph is new: it is spaced as new glyphs are.
    const bool unchanged = start.glyphs == old_count && start.chars == text.size();
    if (start.glyphs > 0 && !unchanged) out.respace_last(spacing);
    if (start.gap_kept)
      for (const TextItem& number : pieces->numbers[start.glyphs]) out.number(number);
  }

  int lacking = 0;
  for (size_t i = start.chars; i < text.size() - end.chars; ++i) {
    const char32_t c = text[i];
    std::optional<FontCode> found;
    if (shown)
      if (auto on_page = shown->find(c); on_page != shown->end()) found = on_page->second;
    if (!found)
      if (auto in_font = codes.by_char.find(c); in_font != codes.by_char.end()) found = in_font->second;
    if (is_white_space(c) && (!found || spacing.blanks_by_moves)) {
      out.gap(gap);
      continue;
    }
    FontCode code = found ? *found : FontCode{0, codes.code_length, codes.notdef_cid};
    if (!found) ++lacking;
    std::string bytes;
    for (int shift = (code.length - 1) * 8; shift >= 0; shift -= 8)
      bytes += static_cast<char>((code.code >> shift) & 0xFF);
    out.kern_before(code.code, kerning);
    out.glyph(bytes, Glyph{code.code, code.length, code.cid, 0});
    out.respace_last(spacing);
  }

  if (pieces) {
    const size_t first = old_count - end.glyphs;
    if (end.gap_kept)
      for (const TextItem& number : pieces->numbers[first]) out.number(number);
    for (size_t g = first; g < old_count; ++g) {
      if (g > first)
        for (const TextItem& number : pieces->numbers[g]) out.number(number);
      else
        out.kern_before(before.glyphs[g].code, kerning);
      out.glyph(pieces->glyph_bytes[g], before.glyphs[g]);
    }
    for (const TextItem& number : pieces->numbers.back()) out.number(number);
  }

  show->array = !show->items.empty() && !(show->items.size() == 1 && !show->items.front().is_number);
  // A set text is always written with an absolute Tm (the object is changed), so nothing reads
  // the matrix after it.
  show->tm_after = show->tm_before;
  if (missing) *missing = lacking;
  return show;
}

}  // namespace folvane_pdf::model
