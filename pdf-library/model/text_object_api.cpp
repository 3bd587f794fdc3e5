// The text-object and font functions of the C interface: a text object's text, font, size and
// render mode, and what a page font says about itself.
#include <cmath>
#include <cstring>
#include <string>

#include "guarded_call.hpp"
#include "model/font_facts.hpp"
#include "model/page_object_geometry.hpp"
#include "model/page_model.hpp"
#include "model/text_decoding.hpp"
#include "model/type3_em.hpp"
#include "pdfium_interface.h"

namespace folvane_pdf {
namespace {

using model::PageFont;
using model::PageObject;

// Turns a caller's handle into an object the getters can read: a null handle, an object of another
// type, or a text object without its show or its state all give null. A non-null result therefore
// has a `state`, which the callers below dereference without checking it again.
const PageObject* text_object(FPDF_PAGEOBJECT handle) {
  auto* object = reinterpret_cast<const PageObject*>(handle);
  if (!object || object->type != FPDF_PAGEOBJ_TEXT || !object->text || !object->state) return nullptr;
  return object;
}

// Any FPDF_FONT: a page's font or a font added for new text (a FontHandle is a PageFont).
const PageFont* from_font(FPDF_FONT font) { return reinterpret_cast<const PageFont*>(font); }
// The handle type has no const, hence the const_cast; a null font stays a null handle.
FPDF_FONT to_font(const PageFont* font) {
  return reinterpret_cast<FPDF_FONT>(const_cast<PageFont*>(font));
}

// Copies `text` and its terminating NUL when the buffer holds both; the length needed either way.
size_t copy_out(const std::string& text, char* buffer, size_t length) {
  // For "Arial" this is 6: a buffer of 5 receives nothing, not a cut-off name, and the caller
  // still gets 6 to allocate. An empty text needs 1, so a result of 0 stays free for callers to
  // mean failure.
  const size_t needed = text.size() + 1;
  if (buffer && length >= needed) std::memcpy(buffer, text.c_str(), needed);
  return needed;
}

}  // namespace
}  // namespace folvane_pdf

using namespace folvane_pdf;

extern "C" {

// The text comes from object_text, which decodes it once and keeps it with the object, so asking
// first for the length and then for the text does not decode twice. `text_page` must be given but
// is only tested for null. Lengths count bytes, not characters; 0 means failure, since even an
// empty text needs its terminator.
unsigned long FPDFTextObj_GetText(FPDF_PAGEOBJECT text_object_handle, FPDF_TEXTPAGE text_page,
                                  FPDF_WCHAR* buffer, unsigned long length) {
  return api_call<unsigned long>(0, [&]() -> unsigned long {
    const PageObject* object = text_object(text_object_handle);
    fz_context* ctx = library_context();
    if (!object || !text_page || !ctx) return 0;
    const std::u16string* text = nullptr;
    // The lambda is noexcept, so a C++ exception leaving it would end the process. It is caught
    // inside and becomes a null `text`, while a MuPDF error shows as a false result of
    // guarded_call; both end in 0.
    if (!guarded_call(ctx, [&]() noexcept {
          try {
            text = &model::object_text(ctx, *object);
          } catch (...) {
            text = nullptr;
          }
        }) ||
        !text)
      return 0;
    // With two-byte units "Hi" needs (2 + 1) * 2 = 6 bytes. A character outside the basic plane
    // counts as two units.
    const unsigned long needed = static_cast<unsigned long>((text->size() + 1) * sizeof(FPDF_WCHAR));
    if (buffer && length >= needed) {
      std::memcpy(buffer, text->data(), text->size() * sizeof(FPDF_WCHAR));
      buffer[text->size()] = 0;
    }
    return needed;
  });
}

FPDF_FONT FPDFTextObj_GetFont(FPDF_PAGEOBJECT text) {
  return api_call(FPDF_FONT{}, [&]() -> FPDF_FONT {
    const PageObject* object = text_object(text);
    if (!object || !object->owner) return nullptr;
    // The const is cast away because remember_font below may add the font to the page model.
    auto* owner = const_cast<model::PageModel*>(static_cast<const model::PageModel*>(object->owner));
    pdf_font_desc* desc = object->state->text.font.get();
    // A font given to new text through the interface is the page's too once the object is on it.
    if (!owner->font_of(desc) && object->state->text.font_dict)
      owner->remember_font(owner->ctx(), desc, object->state->text.font_dict.get());
    // Looked up again because remember_font may just have added it; a font the page does not know
    // and that has no dictionary to register gives null.
    return to_font(owner->font_of(desc));
  });
}

// The size as the text state holds it, before the text matrix or a Type 3 font's em is applied.
FPDF_BOOL FPDFTextObj_GetFontSize(FPDF_PAGEOBJECT text, float* size) {
  const PageObject* object = text_object(text);
  if (!object || !size) return false;
  *size = object->state->text.size;
  return true;
}

FPDF_BOOL FolvaneTextObj_GetShownSize(FPDF_PAGEOBJECT text, float* size) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    const PageObject* object = text_object(text);
    fz_context* ctx = library_context();
    if (!object || !size || !ctx) return false;
    pdf_font_desc* desc = object->state->text.font.get();
    float em = 1;
    // Without a loaded font `em` stays 1 and the plain size is reported. When type3_em fails, the
    // call returns false and leaves `*size` untouched. A size of 12 with an em of 0.5 gives 6.
    if (desc && desc->font && !guarded_call(ctx, [&]() noexcept { em = model::type3_em(ctx, desc->font); })) return false;
    *size = object->state->text.size * em;
    return true;
  });
}

FPDF_BOOL FolvaneTextObj_GetSpacing(FPDF_PAGEOBJECT text, float* char_spacing, float* word_spacing) {
  const PageObject* object = text_object(text);
  if (!object || !char_spacing || !word_spacing) return false;
  *char_spacing = object->state->text.char_space;
  *word_spacing = object->state->text.word_space;
  return true;
}

int FPDFTextObj_GetTextRenderMode(FPDF_PAGEOBJECT text) {
  const PageObject* object = text_object(text);
  if (!object) return -1;
  const int mode = object->state->text.render;
  // PDF defines render modes 0 to 7; another value, such as 9, reads as -1, just like a handle
  // that is no text object.
  return mode >= 0 && mode <= 7 ? mode : -1;
}

FPDF_BOOL FPDFTextObj_GetAdvanceSpan(FPDF_PAGEOBJECT text, FS_POINTF* start, FS_POINTF* end) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    const PageObject* object = text_object(text);
    fz_context* ctx = library_context();
    if (!object || !start || !end || !ctx) return false;
    fz_point from{}, to{};
    bool found = false;
    // The span goes into locals first, so `start` and `end` are written only when there was
    // neither an error nor a missing span.
    if (!guarded_call(ctx, [&]() noexcept { found = model::text_advance_span(ctx, *object, &from, &to); }) || !found)
      return false;
    *start = FS_POINTF{from.x, from.y};
    *end = FS_POINTF{to.x, to.y};
    return true;
  });
}

FPDF_BOOL FPDFTextObj_GetSpaceWidth(FPDF_PAGEOBJECT text, float* width) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    const PageObject* object = text_object(text);
    fz_context* ctx = library_context();
    if (!object || !width || !ctx) return false;
    float space_em = 0;
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // advances.
    if (!guarded_call(ctx, [&]() noexcept { space_em = model::space_advance_em(ctx, *object); }) || !(space_em > 0))
      return false;
    // The space's advance in text space, then as a length along the baseline on the page.
    const model::TextState& state = object->state->text;
    // (a, b) is where the matrix sends a unit step along the baseline, so its length holds for
    // rotated text too. A space of 0.25 em at size 12 advances 3; with a = 0 and b = 2 the width
    // is hypot(0, 6) = 6. Character and word spacing are not added.
    const fz_matrix m = model::text_object_matrix(*object);
    const float advance = space_em * state.size;
    *width = std::hypot(advance * m.a, advance * m.b);
    // `*width` is already written here, even when the result is false, so callers must go by the
    // return value.
    return std::isfinite(*width) && *width > 0;
  });
}

size_t FPDFFont_GetBaseFontName(FPDF_FONT font_handle, char* buffer, size_t length) {
  return api_call<size_t>(0, [&]() -> size_t {
    const PageFont* font = from_font(font_handle);
    fz_context* ctx = library_context();
    if (!font || !ctx) return 0;
    const char* name = nullptr;
    // The result of guarded_call is not needed: after an error `name` is still null, which reads
    // as an empty name of length 1.
    guarded_call(ctx, [&]() noexcept { name = model::base_font_name(ctx, *font); });
    return copy_out(name ? std::string(name) : std::string(), buffer, length);
  });
}

size_t FPDFFont_GetFamilyName(FPDF_FONT font_handle, char* buffer, size_t length) {
  return api_call<size_t>(0, [&]() -> size_t {
    const PageFont* font = from_font(font_handle);
    fz_context* ctx = library_context();
    if (!font || !ctx) return 0;
    const char* family = model::program_family_name(ctx, *font);
    return copy_out(family ? std::string(family) : std::string(), buffer, length);
  });
}

int FPDFFont_GetFlags(FPDF_FONT font_handle) {
  return api_call<int>(0, [&]() -> int {
    const PageFont* font = from_font(font_handle);
    fz_context* ctx = library_context();
    // 0 also stands for a font without a dictionary, so callers cannot tell it from flags that are
    // all clear.
    if (!font || !font->dict || !ctx) return 0;
    int flags = 0;
    guarded_call(ctx, [&]() noexcept { flags = model::descriptor_flags(ctx, *font); });
    return flags;
  });
}

int FPDFFont_GetWeight(FPDF_FONT font_handle) {
  return api_call<int>(-1, [&]() -> int {
    const PageFont* font = from_font(font_handle);
    fz_context* ctx = library_context();
    if (!font || !ctx) return -1;
    int weight = -1;
    // After an error `weight` is still -1, so the fallback below runs just as it does for a
    // descriptor without a usable weight.
    guarded_call(ctx, [&]() noexcept { weight = model::descriptor_weight(ctx, *font); });
    if (weight > 0) return weight;
    // No weight in the file: the embedded program's OS/2 weight class, when it has one.
    weight = model::program_weight(ctx, *font);
    return weight > 0 ? weight : -1;
  });
}

// The embedded font file's bytes, filters undone; nothing for a font the file does not carry.
FPDF_BOOL FPDFFont_GetFontData(FPDF_FONT font_handle, uint8_t* buffer, size_t length, size_t* needed) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    const PageFont* font = from_font(font_handle);
    fz_context* ctx = library_context();
    // `buffer` may be null to ask for the size alone, but `needed` is required.
    if (!font || !needed || !ctx || !font->desc || !font->desc->is_embedded || !font->desc->font) return false;
    // The decoded file is cached in the font on the first call, so a size query followed by a copy
    // decodes it once.
    if (!font->opentype_file_read) {
      fz_buffer* file = nullptr;
      // A file that does not decode: the program MuPDF loaded from it, which is what draws.
      if (!guarded_call(ctx, [&]() noexcept { file = model::embedded_opentype_file(ctx, *font); })) file = nullptr;
      try {
        if (file) font->opentype_file.assign(file->data, file->data + file->len);
      } catch (...) {
        // The assign can run out of memory; the MuPDF buffer has no destructor to release it, so
        // it is dropped by hand before the exception goes on. The read flag is then still unset,
        // and a later call tries again.
        fz_drop_buffer(ctx, file);
        throw;
      }
      fz_drop_buffer(ctx, file);
      // Set even when no file was found, so a failed decode is not repeated; the empty vector then
      // leads to the fallback below.
      font->opentype_file_read = true;
    }
    const unsigned char* data = font->opentype_file.data();
    size_t size = font->opentype_file.size();
    if (size == 0) {
      const fz_buffer* program = font->desc->font->buffer;
      if (!program || !program->data || program->len == 0) return false;
      data = program->data;
      size = program->len;
    }
    *needed = size;
    // A buffer that is too small gets nothing, yet the call returns true: callers must compare
    // `*needed` with their length to know whether bytes were copied.
    if (buffer && length >= size) std::memcpy(buffer, data, size);
    return true;
  });
}

// -1 means it cannot be told, for a null handle or a font without a descriptor, so the result must
// not be used as a plain boolean.
int FPDFFont_GetIsEmbedded(FPDF_FONT font_handle) {
  const PageFont* font = from_font(font_handle);
  if (!font || !font->desc) return -1;
  return font->desc->is_embedded ? 1 : 0;
}

}  // extern "C"
