// New text objects and setting a text object's text: FPDFPageObj_CreateTextObj, FPDFText_SetText
// and FPDFTextObj_SetTextRenderMode.
#include <string>
#include <vector>

#include "font_handle.hpp"
#include "guarded_call.hpp"
#include "model/page_model.hpp"
#include "model/text_encoding.hpp"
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
  fz_context* ctx = library_context();
  if (!font || !ctx) return nullptr;
  auto table = std::make_shared<model::FontCodes>();
  model::FontCodes* codes = table.get();
  bool read = false;
  bool fine = guarded_call(ctx, [&]() noexcept {
    try {
      *codes = model::read_font_codes(ctx, font);
      read = true;
    } catch (...) {
    }
  });
  if (!fine || !read) return nullptr;
  object.font_codes = std::move(table);
  return object.font_codes.get();
}

// What setting a text keeps of the object's old text: its glyphs as the reader decodes them, and
// the kerning the page's producer wrote between codes of the object's font on the whole page.
bool read_old_text(const PageObject& object, std::vector<model::DecodedGlyph>& glyphs, model::PairKerning& kerning) {
  const pdf_font_desc* font = object.state->text.font.get();
  kerning.learn(*object.text);
  if (const auto* owner = static_cast<const model::PageModel*>(object.owner)) {
    for (const auto& other : owner->objects) {
      if (other.get() != &object && other->type == FPDF_PAGEOBJ_TEXT && other->text && other->state &&
          other->state->text.font.get() == font)
        kerning.learn(*other->text);
    }
  }
  kerning.settle();
  fz_context* ctx = library_context();
  if (!ctx) return false;
  bool read = false;
  bool fine = guarded_call(ctx, [&]() noexcept {
    try {
      glyphs = model::decoded_glyphs(ctx, object);
      read = true;
    } catch (...) {
    }
  });
  return fine && read;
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
    PageObject* object = text_object(text_object_handle);
    if (!object || !text) return false;
    const model::FontCodes* codes = codes_of(*object);
    if (!codes) return false;
    const float gap = model::median_word_gap(*object->text);
    std::vector<model::DecodedGlyph> glyphs;
    model::PairKerning kerning;
    if (!read_old_text(*object, glyphs, kerning)) return false;
    int missing = 0;
    object->text = model::encode_text(*codes, characters_of(text), *object->text, glyphs, kerning, gap, &missing);
    object->changed = true;
    object->invalidate_own_chain();
    return true;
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

}  // extern "C"
