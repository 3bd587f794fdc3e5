/*
 * Answers questions about a page font from two independent sources: its PDF dictionary and the
 * FreeType face MuPDF loaded for it. Dictionary lookups find the descriptor through one helper and
 * face lookups pass through another, so a missing piece ends as null, 0 or -1. A font without a
 * dictionary can still answer from its face.
 */
#include "model/font_facts.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace folvane_pdf::model {
namespace {

// The descriptor of a simple font, or of a composite font's descendant; null when there is none.
pdf_obj* font_descriptor(fz_context* ctx, pdf_obj* dict) {
  pdf_obj* descriptor = pdf_dict_get(ctx, dict, PDF_NAME(FontDescriptor));
  if (!pdf_is_dict(ctx, descriptor)) {
    pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, dict, PDF_NAME(DescendantFonts)), 0);
    descriptor = pdf_dict_get(ctx, descendant, PDF_NAME(FontDescriptor));
  }
  return pdf_is_dict(ctx, descriptor) ? descriptor : nullptr;
}

FT_Face embedded_face(fz_context* ctx, const PageFont& font) {
  // MuPDF loads a substitute font when the file embeds none; without the is_embedded test, the
  // substitute's name and weight would pass for the font's own.
  if (!font.desc || !font.desc->is_embedded || !font.desc->font) return nullptr;
  return static_cast<FT_Face>(fz_font_ft_face(ctx, font.desc->font));
}

}  // namespace

const char* base_font_name(fz_context* ctx, const PageFont& font) {
  if (!font.dict) return nullptr;
  return pdf_dict_get_name(ctx, font.dict.get(), PDF_NAME(BaseFont));
}

int descriptor_flags(fz_context* ctx, const PageFont& font) {
  if (!font.dict) return 0;
  pdf_obj* descriptor = font_descriptor(ctx, font.dict.get());
  return descriptor ? pdf_dict_get_int(ctx, descriptor, PDF_NAME(Flags)) : 0;
}

int descriptor_weight(fz_context* ctx, const PageFont& font) {
  if (!font.dict) return -1;
  // With no descriptor the lookup gives null, which is not a number, so the result is -1.
  pdf_obj* value = pdf_dict_gets(ctx, font_descriptor(ctx, font.dict.get()), "FontWeight");
  return pdf_is_number(ctx, value) ? pdf_to_int(ctx, value) : -1;
}

const char* program_family_name(fz_context* ctx, const PageFont& font) {
  FT_Face face = embedded_face(ctx, font);
  return face ? face->family_name : nullptr;
}

int program_weight(fz_context* ctx, const PageFont& font) {
  FT_Face face = embedded_face(ctx, font);
  if (!face) return -1;
  int weight = -1;
  fz_lock(ctx, FZ_LOCK_FREETYPE);
  auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType sets version 0xFFFF when the face has no OS/2 table. A class of 700 is returned as
  // is; 0 or 1001 leaves -1.
  if (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000)
    weight = os2->usWeightClass;
  fz_unlock(ctx, FZ_LOCK_FREETYPE);
  return weight;
}

fz_buffer* embedded_opentype_file(fz_context* ctx, const PageFont& font) {
  if (!font.dict) return nullptr;
  pdf_obj* file = pdf_dict_get(ctx, font_descriptor(ctx, font.dict.get()), PDF_NAME(FontFile3));
  // FontFile3 can also hold bare CFF data, such as Type1C, which is not an OpenType file.
  if (!pdf_is_stream(ctx, file) || !pdf_name_eq(ctx, pdf_dict_get(ctx, file, PDF_NAME(Subtype)), PDF_NAME(OpenType)))
    return nullptr;
  return pdf_load_stream(ctx, file);
}

}  // namespace folvane_pdf::model
