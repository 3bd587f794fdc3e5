// Font programs added to a document as font dictionaries, and handles on font dictionaries.
#pragma once

#include "font_handle.hpp"

namespace folvane_pdf {

// Adds the program (font 0 of a collection) as a composite font (Identity-H, glyph ids as
// codes) when `cid`, else as a simple font; the composite font is named by the PostScript name.
// The new dictionary's reference, or null (last error set).
pdf_obj* add_font_dictionary(fz_context* ctx, pdf_document* doc, const unsigned char* data, unsigned int size,
                             bool cid);

// Loads the dictionary as MuPDF will when the page is drawn, and reads the codes it writes with,
// into the handle (its earlier font, if any, is let go). False (last error set) on failure; the
// handle is then unchanged.
bool load_into(FontHandle& handle, fz_context* ctx, pdf_document* doc, pdf_obj* dict);

// A new handle on the dictionary, whose reference it takes over. Null (last error set) on failure.
FontHandle* handle_for(fz_context* ctx, pdf_document* doc, pdf_obj* dict);

}  // namespace folvane_pdf
