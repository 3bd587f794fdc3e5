#include "model/inline_image_data.hpp"

#include <cstddef>

namespace folvane_pdf::model {

// The bytes MuPDF's own operator writer gives for an inline image; null when it cannot write it.
fz_buffer* inline_image_bytes(fz_context* ctx, fz_image* image, const char* colorspace) {
  fz_buffer* buffer = nullptr;
  pdf_processor* proc = nullptr;
  fz_var(buffer);
  fz_var(proc);
  fz_try(ctx) {
    if (!fz_compressed_image_buffer(ctx, image))
      fz_throw(ctx, FZ_ERROR_GENERIC, "inline image without its data");
    buffer = fz_new_buffer(ctx, 1024);
    proc = pdf_new_buffer_processor(ctx, buffer, 0);
    proc->op_BI(ctx, proc, image, colorspace);
    pdf_close_processor(ctx, proc);
  }
  fz_always(ctx) { pdf_drop_processor(ctx, proc); }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, buffer);
    buffer = nullptr;
  }
  return buffer;
}

// Inline image data that written again would lose its filter (a compression MuPDF does not
// know), be empty, or be shorter than the image (MuPDF keeps what an unknown filter let through
// as raw samples): a reader would take the operators after it for image data, or drop it.
bool inline_data_unwritable(fz_context* ctx, fz_image* image) {
  fz_compressed_buffer* data = nullptr;
  fz_var(data);
  fz_try(ctx) { data = fz_compressed_image_buffer(ctx, image); }
  fz_catch(ctx) { data = nullptr; }
  if (!data) return false;  // MuPDF's writer refuses it; it becomes an image XObject
  if (data->params.type == FZ_IMAGE_UNKNOWN || !data->buffer || data->buffer->len == 0)
    return true;
  if (data->params.type != FZ_IMAGE_RAW) return false;
  size_t row = (static_cast<size_t>(image->w) * image->n * image->bpc + 7) / 8;
  return !data->buffer || data->buffer->len < row * static_cast<size_t>(image->h);
}

// Fax data as MuPDF keeps an inline image's: only the bytes its decoder read for the image's
// rows, without the end-of-block code other readers read ahead for. Written inline, such a reader
// would take the operators after it for data; in a stream of its own, the stream's end stops it.
bool fax_data(fz_context* ctx, fz_image* image) {
  fz_compressed_buffer* data = nullptr;
  fz_var(data);
  fz_try(ctx) { data = fz_compressed_image_buffer(ctx, image); }
  fz_catch(ctx) { data = nullptr; }
  return data && data->params.type == FZ_IMAGE_FAX;
}

pdf_obj* add_image_xobject(fz_context* ctx, pdf_document* doc, fz_image* image) {
  pdf_obj* ref = nullptr;
  fz_var(ref);
  fz_try(ctx) { ref = pdf_add_image(ctx, doc, image); }
  fz_catch(ctx) { ref = nullptr; }
  return ref;
}

}  // namespace folvane_pdf::model
