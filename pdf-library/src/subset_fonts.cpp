// FolvaneText_LoadSubsetFont, FolvaneText_FindSubsetFont and FolvaneFont_ReplaceSubset: subsets of
// installed fonts, named with their subset tag and marked with the installed font they were cut
// from, so that a later edit in the same font can grow the one subset a document holds.
#include <cstring>
#include <string>

#include "font_dictionary.hpp"
#include "font_handle.hpp"
#include "guarded_call.hpp"
#include "pdfium_interface.h"

namespace folvane_pdf {

namespace {

// The mark in the composite font dictionary: the caller's name for the installed font.
constexpr const char* kSourceKey = "FolvaneSubsetOf";
constexpr size_t kLongestSource = 64;

bool is_tag(const char* tag) {
  if (!tag || std::strlen(tag) != 6) return false;
  for (int i = 0; i < 6; ++i)
    if (tag[i] < 'A' || tag[i] > 'Z') return false;
  return true;
}

bool is_source(const char* source) {
  if (!source) return false;
  const size_t length = std::strlen(source);
  if (length == 0 || length > kLongestSource) return false;
  for (size_t i = 0; i < length; ++i)
    if (source[i] < 0x21 || source[i] > 0x7E) return false;
  return true;
}

// Inside a MuPDF try: the dictionary's source mark into `out` (NUL-terminated, empty without one).
void read_source(fz_context* ctx, pdf_obj* dict, char (&out)[kLongestSource + 1]) {
  out[0] = 0;
  if (!pdf_is_dict(ctx, dict) || !pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Type)), PDF_NAME(Font))) return;
  pdf_obj* mark = pdf_dict_gets(ctx, dict, kSourceKey);
  if (!pdf_is_string(ctx, mark)) return;
  const size_t length = pdf_to_str_len(ctx, mark);
  if (length == 0 || length > kLongestSource) return;
  std::memcpy(out, pdf_to_str_buf(ctx, mark), length);
  out[length] = 0;
}

// Inside a MuPDF try: "TAG+" before the PostScript name in the composite font, its descendant
// and the descendant's descriptor (an earlier tag is replaced).
void name_subset(fz_context* ctx, pdf_obj* type0, const char* tag) {
  pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, type0, PDF_NAME(DescendantFonts)), 0);
  const char* base = pdf_dict_get_name(ctx, descendant, PDF_NAME(BaseFont));
  if (!base || !*base) base = pdf_dict_get_name(ctx, type0, PDF_NAME(BaseFont));
  if (std::strlen(base) > 7 && base[6] == '+') base += 7;
  char name[160];
  fz_snprintf(name, sizeof name, "%s+%s", tag, *base ? base : "Font");
  pdf_dict_put_name(ctx, type0, PDF_NAME(BaseFont), name);
  if (!pdf_is_dict(ctx, descendant)) return;
  pdf_dict_put_name(ctx, descendant, PDF_NAME(BaseFont), name);
  pdf_obj* descriptor = pdf_dict_get(ctx, descendant, PDF_NAME(FontDescriptor));
  if (pdf_is_dict(ctx, descriptor)) pdf_dict_put_name(ctx, descriptor, PDF_NAME(FontName), name);
}

// Every font of the document that carries a source mark, by mark. Objects that do not read are
// passed over: they hold no font of ours.
void scan_subset_fonts(DocumentHandle& doc) {
  fz_context* ctx = doc.ctx;
  doc.subset_fonts.clear();
  int count = 0;
  if (!guarded_call(ctx, [&]() noexcept { count = pdf_xref_len(ctx, doc.doc); })) return;
  for (int num = 1; num < count; ++num) {
    char source[kLongestSource + 1] = {0};
    pdf_obj* object = nullptr;
    fz_var(object);
    fz_try(ctx) {
      object = pdf_load_object(ctx, doc.doc, num);
      read_source(ctx, object, source);
    }
    fz_always(ctx) { pdf_drop_obj(ctx, object); }
    fz_catch(ctx) { source[0] = 0; }
    if (source[0]) doc.subset_fonts.emplace(source, num);
  }
  doc.subset_fonts_scanned = true;
}

}  // namespace
}  // namespace folvane_pdf

using namespace folvane_pdf;

extern "C" {

FPDF_FONT FolvaneText_LoadSubsetFont(FPDF_DOCUMENT document, const unsigned char* data, unsigned int size,
                                  FPDF_BYTESTRING tag, FPDF_BYTESTRING source) {
  return api_call(FPDF_FONT{}, [&]() -> FPDF_FONT {
    DocumentHandle* doc = from_handle(document);
    if (!doc || !doc->doc || !data || size == 0 || !is_tag(tag) || !is_source(source)) {
      set_last_error(FPDF_ERR_UNKNOWN);
      return nullptr;
    }
    fz_context* ctx = doc->ctx;
    pdf_obj* ref = add_font_dictionary(ctx, doc->doc, data, size, true);
    if (!ref) return nullptr;
    int number = 0;
    bool fine = guarded_call(ctx, [&]() noexcept {
      name_subset(ctx, ref, tag);
      pdf_dict_puts_drop(ctx, ref, kSourceKey, pdf_new_string(ctx, source, std::strlen(source)));
      number = pdf_to_num(ctx, ref);
    });
    if (!fine) {
      pdf_drop_obj(ctx, ref);
      return nullptr;
    }
    FontHandle* handle = handle_for(ctx, doc->doc, ref);
    if (handle && doc->subset_fonts_scanned) doc->subset_fonts[source] = number;
    return to_handle(handle);
  });
}

FPDF_FONT FolvaneText_FindSubsetFont(FPDF_DOCUMENT document, FPDF_BYTESTRING source) {
  return api_call(FPDF_FONT{}, [&]() -> FPDF_FONT {
    DocumentHandle* doc = from_handle(document);
    if (!doc || !doc->doc || !is_source(source)) return nullptr;
    if (!doc->subset_fonts_scanned) scan_subset_fonts(*doc);
    auto found = doc->subset_fonts.find(source);
    if (found == doc->subset_fonts.end()) return nullptr;
    fz_context* ctx = doc->ctx;
    const int number = found->second;
    pdf_obj* ref = nullptr;
    char marked[kLongestSource + 1] = {0};
    fz_var(ref);
    bool fine = guarded_call(ctx, [&]() noexcept {
      ref = pdf_new_indirect(ctx, doc->doc, number, 0);
      read_source(ctx, pdf_resolve_indirect(ctx, ref), marked);
    });
    if (!fine || std::strcmp(marked, source) != 0) {
      pdf_drop_obj(ctx, ref);
      return nullptr;
    }
    return to_handle(handle_for(ctx, doc->doc, ref));
  });
}

FPDF_BOOL FolvaneFont_ReplaceSubset(FPDF_FONT font, const unsigned char* data, unsigned int size, FPDF_BYTESTRING tag) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    FontHandle* handle = from_handle(font);
    fz_context* ctx = library_context();
    if (!handle || !handle->doc || !handle->dict || !ctx || !data || size == 0 || !is_tag(tag)) {
      set_last_error(FPDF_ERR_UNKNOWN);
      return false;
    }
    pdf_document* doc = handle->doc;
    pdf_obj* old = handle->dict.get();
    char marked[kLongestSource + 1] = {0};
    if (!guarded_call(ctx, [&]() noexcept { read_source(ctx, pdf_resolve_indirect(ctx, old), marked); })) return false;
    // Only a subset of ours is ever changed: any other font is the page's own.
    if (!marked[0]) {
      set_last_error(FPDF_ERR_UNKNOWN);
      return false;
    }
    pdf_obj* fresh = add_font_dictionary(ctx, doc, data, size, true);
    if (!fresh) return false;
    fz_store_drop_fn* drop = handle->desc ? handle->desc->storable.drop : nullptr;
    bool fine = guarded_call(ctx, [&]() noexcept {
      name_subset(ctx, fresh, tag);
      // The old dictionary takes the fresh one's entries (its mark stays), so every page that
      // names it draws and reads the new program; the fresh dictionary is left for the garbage
      // collection of saving.
      pdf_obj* target = pdf_resolve_indirect(ctx, old);
      for (int i = 0, n = pdf_dict_len(ctx, fresh); i < n; ++i) {
        pdf_obj* value = pdf_dict_get_val(ctx, fresh, i);
        pdf_dict_put_drop(ctx, target, pdf_dict_get_key(ctx, fresh, i),
                          pdf_is_indirect(ctx, value) ? pdf_keep_obj(ctx, value) : pdf_deep_copy_obj(ctx, value));
      }
      // MuPDF's store still holds the font it loaded from the old entries.
      if (drop) pdf_remove_item(ctx, drop, old);
    });
    pdf_drop_obj(ctx, fresh);
    if (!fine) return false;
    return load_into(*handle, ctx, doc, old);
  });
}

}  // extern "C"
