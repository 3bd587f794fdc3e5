// FPDFText_LoadStandardFont, FPDFText_LoadFont and FPDFFont_Close: fonts added to a document for
// new text.
#include <array>
#include <cstring>
#include <string_view>

#include "font_collection.hpp"
#include "font_dictionary.hpp"
#include "font_handle.hpp"
#include "guarded_call.hpp"
#include "model/page_model.hpp"
#include "pdfium_interface.h"

namespace folvane_pdf {

namespace {

constexpr std::array<std::string_view, 14> kStandardFonts = {
    "Courier",     "Courier-Bold",     "Courier-BoldOblique",   "Courier-Oblique",
    "Helvetica",   "Helvetica-Bold",   "Helvetica-BoldOblique", "Helvetica-Oblique",
    "Times-Roman", "Times-Bold",       "Times-BoldItalic",      "Times-Italic",
    "Symbol",      "ZapfDingbats"};

bool is_standard_font(const char* name) {
  if (!name) return false;
  for (std::string_view known : kStandardFonts)
    if (known == name) return true;
  return false;
}

}  // namespace

// Loads the dictionary as MuPDF will when the page is drawn, and reads the codes it writes with,
// into the handle (its earlier font, if any, is replaced). False (last error set) on failure.
bool load_into(FontHandle& handle, fz_context* ctx, pdf_document* doc, pdf_obj* dict) {
  pdf_font_desc* desc = nullptr;
  fz_var(desc);
  bool fine = guarded_call(ctx, [&]() noexcept {
    desc = pdf_load_font(ctx, doc, nullptr, dict);
  });
  if (!fine || !desc) return false;
  auto shared_desc = model::share_font(ctx, desc);
  pdf_drop_font(ctx, desc);
  auto table = std::make_shared<model::FontCodes>();
  model::FontCodes* codes = table.get();
  pdf_font_desc* loaded = shared_desc.get();
  // read_font_codes fills a C++ table: MuPDF errors become a failure after the try frame, and
  // allocation failures (C++ exceptions) are caught inside it.
  bool read = false;
  fine = guarded_call(ctx, [&]() noexcept {
    try {
      *codes = model::read_font_codes(ctx, loaded, dict);
      read = true;
    } catch (...) {
    }
  });
  if (!fine || !read) {
    set_last_error(FPDF_ERR_UNKNOWN);
    return false;
  }
  handle.doc = doc;
  handle.dict = model::share_obj(ctx, dict);
  handle.desc = std::move(shared_desc);
  handle.codes = std::move(table);
  handle.opentype_file_read = false;  // a subset cut again is a new file
  handle.opentype_file.clear();
  return true;
}

// A handle for the dictionary, whose reference it takes over. Null (last error set) on failure.
FontHandle* handle_for(fz_context* ctx, pdf_document* doc, pdf_obj* dict) {
  auto handle = std::make_unique<FontHandle>();
  const bool loaded = load_into(*handle, ctx, doc, dict);
  pdf_drop_obj(ctx, dict);
  return loaded ? handle.release() : nullptr;
}

pdf_obj* add_font_dictionary(fz_context* ctx, pdf_document* doc, const unsigned char* data, unsigned int size,
                             bool cid) {
  // A collection never goes in whole: its first font becomes a file of its own.
  std::vector<unsigned char> single;
  if (is_font_collection(data, size)) {
    auto first = first_font_of_collection(data, size);
    if (!first) {
      set_last_error(FPDF_ERR_FORMAT);
      return nullptr;
    }
    single = std::move(*first);
    data = single.data();
    size = static_cast<unsigned int>(single.size());
  }
  fz_buffer* buffer = nullptr;
  fz_font* font = nullptr;
  pdf_obj* ref = nullptr;
  fz_var(buffer);
  fz_var(font);
  fz_var(ref);
  bool fine = guarded_call(ctx, [&]() noexcept {
    buffer = fz_new_buffer_from_copied_data(ctx, data, size);
    font = fz_new_font_from_buffer(ctx, nullptr, buffer, 0, 0);
    if (!pdf_font_writing_supported(font)) fz_throw(ctx, FZ_ERROR_GENERIC, "font kind cannot be embedded");
    ref = cid ? pdf_add_cid_font(ctx, doc, font) : pdf_add_simple_font(ctx, doc, font, PDF_SIMPLE_ENCODING_LATIN);
    // The composite font is named like its descendant, by the PostScript name, as readers of
    // base font names expect ("NimbusSans-Regular", not the full name with blanks).
    pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, ref, PDF_NAME(DescendantFonts)), 0);
    pdf_obj* name = pdf_dict_get(ctx, descendant, PDF_NAME(BaseFont));
    if (pdf_is_name(ctx, name)) pdf_dict_put(ctx, ref, PDF_NAME(BaseFont), name);
  }, FPDF_ERR_FORMAT);
  fz_drop_font(ctx, font);
  fz_drop_buffer(ctx, buffer);
  if (!fine) {
    pdf_drop_obj(ctx, ref);
    return nullptr;
  }
  return ref;
}

}  // namespace folvane_pdf

using namespace folvane_pdf;

extern "C" {

FPDF_FONT FPDFText_LoadStandardFont(FPDF_DOCUMENT document, FPDF_BYTESTRING font) {
  return api_call(FPDF_FONT{}, [&]() -> FPDF_FONT {
    DocumentHandle* doc = from_handle(document);
    if (!doc || !doc->doc || !is_standard_font(font)) return nullptr;
    fz_context* ctx = doc->ctx;
    pdf_obj* ref = nullptr;
    pdf_obj* dict = nullptr;
    fz_var(dict);
    const bool symbolic = std::strcmp(font, "Symbol") == 0 || std::strcmp(font, "ZapfDingbats") == 0;
    bool fine = guarded_call(ctx, [&]() noexcept {
      dict = pdf_new_dict(ctx, doc->doc, 4);
      pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Font));
      pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Type1));
      pdf_dict_put_name(ctx, dict, PDF_NAME(BaseFont), font);
      // WinAnsi, so that characters outside it have no code and never read back as themselves.
      if (!symbolic) pdf_dict_put(ctx, dict, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
      ref = pdf_add_object(ctx, doc->doc, dict);
    });
    pdf_drop_obj(ctx, dict);
    if (!fine || !ref) return nullptr;
    return to_handle(handle_for(ctx, doc->doc, ref));
  });
}

FPDF_FONT FPDFText_LoadFont(FPDF_DOCUMENT document, const unsigned char* data, unsigned int size,
                            int font_type, FPDF_BOOL cid) {
  return api_call(FPDF_FONT{}, [&]() -> FPDF_FONT {
    DocumentHandle* doc = from_handle(document);
    if (!doc || !doc->doc || !data || size == 0 ||
        (font_type != FPDF_FONT_TYPE1 && font_type != FPDF_FONT_TRUETYPE))
      return nullptr;
    pdf_obj* ref = add_font_dictionary(doc->ctx, doc->doc, data, size, cid);
    if (!ref) return nullptr;
    return to_handle(handle_for(doc->ctx, doc->doc, ref));
  });
}

void FPDFFont_Close(FPDF_FONT font) { delete from_handle(font); }

}  // extern "C"
