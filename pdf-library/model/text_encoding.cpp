#include "model/text_encoding.hpp"

#include <algorithm>
#include <vector>

namespace folvane_pdf::model {

namespace {

constexpr float kWordGapEm = 0.18f;

// Two-byte Identity-H/V. MuPDF gives simple fonts a one-byte identity cmap under the same name,
// so the width of the code space decides.
bool is_identity_encoding(pdf_cmap* cmap) {
  if (!cmap) return false;
  const char* name = cmap->cmap_name;
  const bool identity = name && (std::string(name) == "Identity-H" || std::string(name) == "Identity-V");
  return identity && cmap->codespace_len > 0 && cmap->codespace[0].n == 2;
}

// The one character a cid reads back as; 0 when it reads as none or as several.
char32_t character_of(pdf_font_desc* font, int cid) {
  if (font->to_unicode) {
    int ucs[8];
    int n = pdf_lookup_cmap_full(font->to_unicode, static_cast<unsigned>(cid), ucs);
    return n == 1 && ucs[0] > 0 ? static_cast<char32_t>(ucs[0]) : 0;
  }
  if (font->cid_to_ucs && cid >= 0 && static_cast<size_t>(cid) < font->cid_to_ucs_len) {
    unsigned short c = font->cid_to_ucs[cid];
    return c == 0 || c == 0xFFFD ? 0 : c;
  }
  return 0;
}

bool draws(fz_context* ctx, pdf_font_desc* font, int cid, char32_t c) {
  int gid = pdf_font_cid_to_gid(ctx, font, cid);
  if (gid <= 0 || !font->font) return false;
  if (is_white_space(c)) return true;
  return !fz_is_empty_rect(fz_bound_glyph(ctx, font->font, gid, fz_identity));
}

void add_code(fz_context* ctx, pdf_font_desc* font, FontCodes& codes, uint32_t code, uint8_t length) {
  int cid = pdf_lookup_cmap(font->encoding, code);
  if (cid < 0) return;
  char32_t c = character_of(font, cid);
  if (c == 0 || codes.by_char.count(c) || !draws(ctx, font, cid, c)) return;
  codes.by_char.emplace(c, FontCode{code, length, cid});
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

FontCodes read_font_codes(fz_context* ctx, pdf_font_desc* font) {
  FontCodes codes;
  if (!font || !font->encoding) return codes;
  if (is_identity_encoding(font->encoding)) {
    codes.code_length = 2;
    codes.notdef_cid = 0;
    for (uint32_t code = 0; code <= 0xFFFF; ++code) add_code(ctx, font, codes, code, 2);
    return codes;
  }
  if (font->encoding->codespace_len > 0 && font->encoding->codespace[0].n != 1) return codes;
  codes.notdef_cid = std::max(0, pdf_lookup_cmap(font->encoding, 0));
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

std::shared_ptr<TextShow> encode_text(const FontCodes& codes, const std::u32string& text,
                                      const TextShow& before, float gap, int* missing) {
  auto show = std::make_shared<TextShow>();
  show->position_ops = before.position_ops;
  show->tm_before = before.tm_before;
  show->tlm_before = before.tlm_before;
  show->bt_id = before.bt_id;
  int lacking = 0;
  TextItem run;
  auto close_run = [&] {
    if (!run.bytes.empty()) show->items.push_back(std::move(run));
    run = TextItem{};
  };
  for (char32_t c : text) {
    auto found = codes.by_char.find(c);
    if (found == codes.by_char.end() && is_white_space(c)) {
      close_run();
      if (!show->items.empty() && show->items.back().is_number) {
        show->items.back().adjust -= gap;
      } else {
        TextItem number;
        number.is_number = true;
        number.adjust = -gap;
        show->items.push_back(number);
      }
      continue;
    }
    FontCode code = found != codes.by_char.end() ? found->second
                                                 : FontCode{0, codes.code_length, codes.notdef_cid};
    if (found == codes.by_char.end()) ++lacking;
    for (int shift = (code.length - 1) * 8; shift >= 0; shift -= 8)
      run.bytes += static_cast<char>((code.code >> shift) & 0xFF);
    show->glyphs.push_back(Glyph{code.code, code.length, code.cid, static_cast<int>(show->items.size())});
  }
  close_run();
  for (TextItem& item : show->items)
    if (item.is_number) item.is_integer = item.adjust == static_cast<float>(static_cast<long long>(item.adjust));
  show->array = !show->items.empty() && !(show->items.size() == 1 && !show->items.front().is_number);
  // A set text is always written with an absolute Tm (the object is changed), so nothing reads
  // the matrix after it.
  show->tm_after = show->tm_before;
  if (missing) *missing = lacking;
  return show;
}

}  // namespace folvane_pdf::model
