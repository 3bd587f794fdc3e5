// Drawing a page (or only its form fields) into a caller's bitmap.
#pragma once

#include "bitmap_handle.hpp"
#include "form_handle.hpp"
#include "page_handle.hpp"

namespace folvane_pdf {

enum class RenderLayer { kPage, kFormFields };

// The page is placed in the device rectangle (start_x, start_y, size_x, size_y), turned by a
// further `rotate` quarter turns; only the part inside the bitmap is drawn, straight into the
// bitmap's memory. Returns false when nothing could be drawn.
bool render_into_bitmap(BitmapHandle& bitmap, PageHandle& page, int start_x, int start_y,
                        int size_x, int size_y, int rotate, int flags, RenderLayer layer,
                        const FormHandle* form);

}  // namespace folvane_pdf
