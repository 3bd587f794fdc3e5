// What a page font says about itself: its dictionary's /BaseFont, its descriptor's /Flags and
// /FontWeight, the embedded program's family name and weight class, and an OpenType file's bytes.
#pragma once

#include "model/page_model.hpp"

namespace folvane_pdf::model {

// The raw /BaseFont, subset tag and all; null when the font has none or its dictionary is gone.
// Points into the dictionary, which the font keeps. May throw MuPDF errors: call inside fz_try.
const char* base_font_name(fz_context* ctx, const PageFont& font);

// The descriptor's /Flags (a composite font's from its descendant); 0 when there is none.
// May throw MuPDF errors.
int descriptor_flags(fz_context* ctx, const PageFont& font);

// The descriptor's /FontWeight; -1 when it gives none. May throw MuPDF errors.
int descriptor_weight(fz_context* ctx, const PageFont& font);

// The embedded program's family name; null for a font the file does not carry. Never throws.
const char* program_family_name(fz_context* ctx, const PageFont& font);

// The embedded program's OS/2 weight class (1-1000); -1 when it has none. Never throws.
int program_weight(fz_context* ctx, const PageFont& font);

// The embedded OpenType font file (FontFile3 /Subtype /OpenType), its filters undone: a new
// buffer the caller drops, or null for a font embedded otherwise. MuPDF keeps only the file's CFF
// table, without the cmap and OS/2 its readers look for; of other kinds it keeps the file whole.
// May throw MuPDF errors: call inside fz_try.
fz_buffer* embedded_opentype_file(fz_context* ctx, const PageFont& font);

}  // namespace folvane_pdf::model
