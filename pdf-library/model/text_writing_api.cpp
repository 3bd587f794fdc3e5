// New text objects and setting a text object's text: FPDFPageObj_CreateTextObj, FPDFText_SetText
// (and FolvaneText_SetTextSpaced, FolvaneText_SetTextBlanks), FPDFTextObj_SetTextRenderMode and
// FolvaneTextObj_SplitAt.
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "font_handle.hpp"
#include "guarded_call.hpp"
#include "model/page_model.hpp"
#include "model/page_object_geometry.hpp"
#include "model/text_encoding.hpp"
#include "model/text_split.hpp"
#include "pdfium_interface.h"

namespace folvane_pdf {

namespace {

using model::PageObject;

PageObject* text_object(FPDF_PAGEOBJECT handle) {
  auto* object = reinterpret_cast<PageObject*>(handle);
  if (!object || object->type != FPDF_PAGEOBJ_TEXT || !object->text || !object->state) return nullptr;
  return object;
}

// UTF-16 (machine order, NUL-terminated) to characters; an unpaired surrogate becomes U+FFFD.
std::u32string characters_of(const FPDF_WCHAR* text) {
  std::u32string out;
  for (size_t i = 0; text[i]; ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      out += U'\uFFFD';
    } else {
      out += unit;
    }
  }
  return out;
}

// The codes of the object's font, read once per object (fonts loaded through the interface bring
// theirs along). Null (last error set) when the font cannot be read.
const model::FontCodes* codes_of(PageObject& object) {
  if (object.font_codes) return object.font_codes.get();
  pdf_font_desc* font = object.state->text.font.get();
  pdf_obj* dict = object.state->text.font_dict.get();
  fz_context* ctx = library_context();
  if (!font || !ctx) return nullptr;
  auto table = std::make_shared<model::FontCodes>();
  model::FontCodes* codes = table.get();
  bool read = false;
  bool fine = guarded_call(ctx, [&]() noexcept {
    try {
      *codes = model::read_font_codes(ctx, font, dict);
      read = true;
    } catch (...) {
    }
  });
  if (!fine || !read) return nullptr;
  object.font_codes = std::move(table);
  return object.font_codes.get();
}

// The advance of the font's space in thousandths of an em; 0 when it writes no space.
float space_advance(fz_context* ctx, pdf_font_desc* font, const model::FontCodes& codes) {
  auto space = codes.by_char.find(U' ');
  if (!font || space == codes.by_char.end()) return 0;
  const int cid = space->second.cid;
  float advance = 0;
  guarded_call(ctx, [&]() noexcept { advance = static_cast<float>(pdf_lookup_hmtx(ctx, font, cid).w); });
  return advance;
}

// What setting a text keeps of the page as written and learns from it: the object's glyphs as the
// reader decodes them; the kerning the page's producer wrote between codes of the object's font;
// the code the page shows each character with in that font, where that code really draws it (the
// producer's choice, which every reader draws); and how the show makes its blanks.
struct PageLearning {
  std::vector<model::DecodedGlyph> glyphs;
  model::PairKerning kerning;
  std::unordered_map<char32_t, model::FontCode> shown;
  bool blanks_by_moves = false;
  float gap = model::kDefaultGapThousandths;  // the size of a blank made by a move
};

// How one show makes its blanks. Only a TJ move as wide as a word gap counts as a blank made by a
// move: letter spacing (Tc) may read as a blank too, and it says nothing of how the producer
// makes blanks.
void learn_blank_kinds(const model::TextShow& show, model::ShowLearning& out) {
  bool gap_read = false;
  out.blank_glyphs = false;
  for (const model::DecodedGlyph& glyph : out.glyphs) {
    gap_read = gap_read || glyph.space_before;
    for (char32_t c : glyph.chars) out.blank_glyphs = out.blank_glyphs || model::is_white_space(c);
  }
  out.blanks_by_moves = gap_read && model::has_word_gaps(show);
}

// The code the show writes each character with, where that code draws it. `refused`: the codes
// already found not to draw their character, each tried once.
void learn_codes(fz_context* ctx, pdf_font_desc* font, const model::FontCodes& codes, const model::TextShow& show,
                 model::ShowLearning& out, std::unordered_set<char32_t>& seen, std::unordered_set<uint64_t>& refused) {
  if (out.glyphs.size() != show.glyphs.size()) return;
  for (size_t g = 0; g < out.glyphs.size(); ++g) {
    if (out.glyphs[g].chars.size() != 1) continue;
    const char32_t c = out.glyphs[g].chars.front();
    const model::Glyph& written = show.glyphs[g];
    const uint64_t pair = (uint64_t{written.code} << 32) | c;
    if (seen.count(c) || refused.count(pair)) continue;
    if (!model::code_draws(ctx, font, codes, written.code, written.length, written.cid, c)) {
      refused.insert(pair);
      continue;
    }
    seen.insert(c);
    out.codes.emplace_back(c, model::FontCode{written.code, written.length, written.cid});
  }
}

// Reads what one show of the font teaches into `out`; out.read says whether it could.
void learn_show(fz_context* ctx, pdf_font_desc* font, const model::FontCodes& codes, const PageObject& shown,
                model::ShowLearning& out) {
  out = model::ShowLearning{};
  out.show = shown.text;
  out.state = shown.state;
  std::unordered_set<char32_t> seen;
  std::unordered_set<uint64_t> refused;
  guarded_call(ctx, [&]() noexcept {
    try {
      out.glyphs = model::decoded_glyphs(ctx, shown);
      learn_codes(ctx, font, codes, *shown.text, out, seen, refused);
      learn_blank_kinds(*shown.text, out);
      out.read = true;
    } catch (...) {
    }
  });
}

// The median of the shows' word gaps; the default without any.
float median_gap_of(const std::vector<const model::TextShow*>& shows) {
  model::TextShow joined;
  for (const model::TextShow* show : shows)
    for (const model::TextItem& item : show->items)
      if (item.is_number) joined.items.push_back(item);
  return model::median_word_gap(joined);
}

bool learn_from_page(const PageObject& object, const model::FontCodes& codes, PageLearning& learning) {
  pdf_font_desc* font = object.state->text.font.get();
  std::vector<const PageObject*> same_font{&object};
  const auto* owner = static_cast<const model::PageModel*>(object.owner);
  if (owner) {
    for (const auto& other : owner->objects) {
      if (other.get() != &object && other->type == FPDF_PAGEOBJ_TEXT && other->text && other->state &&
          other->state->text.font.get() == font)
        same_font.push_back(other.get());
    }
  }
  for (const PageObject* shown : same_font) learning.kerning.learn(*shown->text);
  learning.kerning.settle();
  fz_context* ctx = library_context();
  if (!ctx) return false;
  // What the page's font already learned from a show stands while the show does; an object
  // outside a page learns afresh.
  const model::PageFont* page_font = owner ? owner->font_of(font) : nullptr;
  if (page_font) std::erase_if(page_font->learned, [](const auto& entry) { return entry.second.show.expired(); });
  std::vector<model::ShowLearning> unkept;
  unkept.reserve(same_font.size());
  bool own_moves = false, own_glyphs = false, page_moves = false, page_glyphs = false;
  std::vector<const model::TextShow*> gapped;
  for (const PageObject* shown : same_font) {
    model::ShowLearning* taught = nullptr;
    if (page_font) {
      taught = &page_font->learned[shown->text.get()];
      if (!taught->learned_from(*shown) || !taught->read) learn_show(ctx, font, codes, *shown, *taught);
    } else {
      taught = &unkept.emplace_back();
      learn_show(ctx, font, codes, *shown, *taught);
    }
    if (!taught->read) return false;
    for (const auto& [c, code] : taught->codes) learning.shown.emplace(c, code);
    if (taught->blanks_by_moves) gapped.push_back(shown->text.get());
    page_moves = page_moves || taught->blanks_by_moves;
    page_glyphs = page_glyphs || taught->blank_glyphs;
    if (shown == &object) own_moves = taught->blanks_by_moves, own_glyphs = taught->blank_glyphs, learning.glyphs = taught->glyphs;
  }
  // The object's own blanks say how new ones are made; an object of one word goes by the page.
  learning.blanks_by_moves = own_moves || own_glyphs ? own_moves && !own_glyphs : page_moves && !page_glyphs;
  learning.gap = own_moves ? model::median_word_gap(*object.text) : median_gap_of(gapped);
  return true;
}

// Sets the object's text; the glyphs written anew are spaced by `char_spacing` and `word_spacing`
// (unscaled text space units) instead of the object's own Tc and Tw, and typed blanks become moves
// of `blank_em` when it is above 0. A character the font cannot draw is shown as code 0, or, with
// `all_or_nothing`, leaves the object as it was and fails.
bool set_text(FPDF_PAGEOBJECT handle, const FPDF_WCHAR* text, float char_spacing, float word_spacing,
              bool all_or_nothing, float blank_em = 0) {
  PageObject* object = text_object(handle);
  if (!object || !text || !std::isfinite(char_spacing) || !std::isfinite(word_spacing) || !(blank_em >= 0) ||
      !std::isfinite(blank_em))
    return false;
  const model::FontCodes* codes = codes_of(*object);
  fz_context* ctx = library_context();
  if (!codes || !ctx) return false;
  const model::TextState& state = object->state->text;
  model::NewGlyphSpacing spacing;
  if (state.size != 0 && std::isfinite(state.size)) {
    spacing.letter = (state.char_space - char_spacing) * 1000.0f / state.size;
    spacing.word = (state.word_space - word_spacing) * 1000.0f / state.size;
  }
  PageLearning learning;
  learning.kerning = model::PairKerning(space_advance(ctx, state.font.get(), *codes));
  if (!learn_from_page(*object, *codes, learning)) return false;
  spacing.blanks_by_moves = learning.blanks_by_moves || blank_em > 0;
  if (blank_em > 0) learning.gap = blank_em * 1000.0f;
  int missing = 0;
  auto show = model::encode_text(*codes, characters_of(text), *object->text, learning.glyphs, learning.kerning,
                                 learning.gap, spacing, &missing, &learning.shown);
  if (missing > 0 && all_or_nothing) return false;
  object->text = std::move(show);
  object->changed = true;
  object->invalidate_own_chain();
  return true;
}

}  // namespace
}  // namespace folvane_pdf

using namespace folvane_pdf;

extern "C" {

FPDF_PAGEOBJECT FPDFPageObj_CreateTextObj(FPDF_DOCUMENT document, FPDF_FONT font, float font_size) {
  return api_call(FPDF_PAGEOBJECT{}, [&]() -> FPDF_PAGEOBJECT {
    DocumentHandle* doc = from_handle(document);
    FontHandle* loaded = from_handle(font);
    // The font must belong to the document the object is made for.
    if (!doc || !doc->doc || !loaded || loaded->doc != doc->doc || !(font_size >= 0)) return nullptr;
    auto object = std::make_unique<PageObject>();
    object->type = FPDF_PAGEOBJ_TEXT;
    auto state = std::make_shared<model::AbsoluteState>();
    state->text.font = loaded->desc;
    state->text.font_dict = loaded->dict;
    state->text.size = font_size;
    object->state = std::move(state);
    object->text = std::make_shared<model::TextShow>();
    object->font_codes = loaded->codes;
    object->document = doc->doc;
    object->changed = true;
    return reinterpret_cast<FPDF_PAGEOBJECT>(object.release());
  });
}

FPDF_BOOL FPDFText_SetText(FPDF_PAGEOBJECT text_object_handle, const FPDF_WCHAR* text) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    const PageObject* object = text_object(text_object_handle);
    if (!object) return false;
    return set_text(text_object_handle, text, object->state->text.char_space, object->state->text.word_space, false);
  });
}

FPDF_BOOL FolvaneText_SetTextSpaced(FPDF_PAGEOBJECT text_object_handle, const FPDF_WCHAR* text, float char_spacing,
                                    float word_spacing) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    return set_text(text_object_handle, text, char_spacing, word_spacing, true);
  });
}

FPDF_BOOL FolvaneText_SetTextBlanks(FPDF_PAGEOBJECT text_object_handle, const FPDF_WCHAR* text, float char_spacing,
                                    float word_spacing, float blank_em) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    return set_text(text_object_handle, text, char_spacing, word_spacing, true, blank_em);
  });
}

FPDF_BOOL FPDFTextObj_SetTextRenderMode(FPDF_PAGEOBJECT text, int render_mode) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    PageObject* object = text_object(text);
    if (!object || render_mode < 0 || render_mode > 7) return false;
    object->writable_state().text.render = render_mode;
    object->changed = true;
    object->invalidate_own_chain();
    return true;
  });
}

FPDF_PAGEOBJECT FolvaneTextObj_SplitAt(FPDF_PAGEOBJECT text_object_handle, int char_index) {
  return api_call(FPDF_PAGEOBJECT{}, [&]() -> FPDF_PAGEOBJECT {
    PageObject* object = text_object(text_object_handle);
    fz_context* ctx = library_context();
    if (!object || !ctx || char_index <= 0 || object->state->text.render >= 4) return nullptr;
    std::optional<size_t> first;
    float pen = NAN;
    bool fine = guarded_call(ctx, [&]() noexcept {
      try {
        const std::vector<model::DecodedGlyph> glyphs = model::decoded_glyphs(ctx, *object);
        if (glyphs.size() != object->text->glyphs.size()) return;
        first = model::glyph_at_text_unit(glyphs, static_cast<size_t>(char_index));
        if (first) pen = model::glyph_origin(ctx, *object, *first);
      } catch (...) {
        first.reset();
      }
    });
    if (!fine || !first || !std::isfinite(pen)) return nullptr;
    model::ShowHalves halves = model::split_show(*object->text, *first, pen);
    auto rest = std::make_unique<PageObject>(*object);
    rest->owner = nullptr;
    rest->text = std::move(halves.after);
    rest->changed = true;
    rest->invalidate_own_chain();
    object->text = std::move(halves.before);
    object->changed = true;
    object->invalidate_own_chain();
    return reinterpret_cast<FPDF_PAGEOBJECT>(rest.release());
  });
}

}  // extern "C"
