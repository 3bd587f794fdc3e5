/*
 * Draws a PDF page, or only its form fields, straight into the caller's bitmap memory. The device
 * rectangle is cut to the bitmap, the pixels in that part become the premultiplied RGBA that MuPDF
 * draws in, the page is run onto a pixmap laid over the same memory, and the pixels are turned
 * back. Both conversions must cover the same rectangle with the same swap, and the second must
 * follow the first on every path, errors and time limits included.
 */
#include "page_render.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "budgets.hpp"
#include "content_cost.hpp"
#include "guarded_call.hpp"

namespace folvane_pdf {
namespace {

// Half-open: x1 and y1 lie one past the last pixel, so the width is a plain difference and loops
// stop before them.
struct PixelRect {
  int x0, y0, x1, y1;
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
};

// The shown page (width w, height h, points) turned by `rotate` quarter turns clockwise and
// stretched onto the device rectangle.
fz_matrix device_matrix(float w, float h, int start_x, int start_y, int size_x, int size_y,
                        int rotate) {
  fz_matrix turn = fz_identity;
  float turned_w = w, turned_h = h;
  // The mask takes any number of turns, negative ones too: 5 acts as 1 and -1 as 3. Each matrix
  // also shifts the turned page back to start at (0, 0): with h = 100, one turn sends (0, 100) to
  // (0, 0) and (0, 0) to (100, 0).
  switch (rotate & 3) {
    case 1: turn = fz_make_matrix(0, 1, -1, 0, h, 0); turned_w = h; turned_h = w; break;
    case 2: turn = fz_make_matrix(-1, 0, 0, -1, w, h); break;
    case 3: turn = fz_make_matrix(0, -1, 1, 0, 0, w); turned_w = h; turned_h = w; break;
    default: break;
  }
  const fz_matrix scale = fz_scale(static_cast<float>(size_x) / turned_w,
                                   static_cast<float>(size_y) / turned_h);
  // fz_concat applies its left matrix first: turn, then stretch, then move. Moving earlier would
  // scale the offset as well.
  return fz_concat(fz_concat(turn, scale),
                   fz_translate(static_cast<float>(start_x), static_cast<float>(start_y)));
}

// MuPDF draws premultiplied RGBA. The bitmap holds straight-alpha BGRA (or RGBA with
// FPDF_REVERSE_BYTE_ORDER, or BGRx whose fourth byte means nothing). Returns whether any pixel
// was not opaque, so the way back can skip the division.
bool to_premultiplied_rgba(BitmapHandle& bitmap, const PixelRect& r, bool swap, bool opaque_format) {
  bool translucent = false;
  for (int y = r.y0; y < r.y1; ++y) {
    // The row offset is computed in 64 bits, since y times stride can pass the range of int in a
    // large bitmap.
    unsigned char* p = bitmap.buffer + static_cast<std::int64_t>(y) * bitmap.stride + r.x0 * 4;
    for (int x = r.x0; x < r.x1; ++x, p += 4) {
      if (swap) std::swap(p[0], p[2]);
      if (opaque_format) {
        // MuPDF will read this byte as alpha, so it must be opaque before drawing. It stays 255
        // afterwards.
        p[3] = 255;
      } else if (p[3] != 255) {
        translucent = true;
        const unsigned a = p[3];
        // Adding 127 rounds to the nearest value: 200 at alpha 128 becomes 25727 / 255 = 100.
        p[0] = static_cast<unsigned char>((p[0] * a + 127) / 255);
        p[1] = static_cast<unsigned char>((p[1] * a + 127) / 255);
        p[2] = static_cast<unsigned char>((p[2] * a + 127) / 255);
      }
    }
  }
  return translucent;
}

// `translucent` describes the pixels before drawing. That is enough, because painting over an
// opaque pixel leaves it opaque.
void from_premultiplied_rgba(BitmapHandle& bitmap, const PixelRect& r, bool swap, bool translucent) {
  if (!swap && !translucent) return;
  for (int y = r.y0; y < r.y1; ++y) {
    unsigned char* p = bitmap.buffer + static_cast<std::int64_t>(y) * bitmap.stride + r.x0 * 4;
    for (int x = r.x0; x < r.x1; ++x, p += 4) {
      // Alpha 0 would divide by zero, and alpha 255 needs no change.
      if (translucent && p[3] != 255 && p[3] != 0) {
        const unsigned a = p[3];
        // Rounding on both ways can cost a step: 100 at alpha 128 comes back as 25564 / 128 = 199,
        // not 200. The cap stops a colour above its alpha from wrapping around in the byte.
        p[0] = static_cast<unsigned char>(std::min(255u, (p[0] * 255u + a / 2) / a));
        p[1] = static_cast<unsigned char>(std::min(255u, (p[1] * 255u + a / 2) / a));
        p[2] = static_cast<unsigned char>(std::min(255u, (p[2] * 255u + a / 2) / a));
      }
      if (swap) std::swap(p[0], p[2]);
    }
  }
}

// Fills each widget's rectangle with the form's highlight colour.
void draw_highlights(fz_context* ctx, pdf_page* page, fz_device* dev, fz_matrix ctm,
                     const FormHandle& form) {
  const float rgb[3] = {((form.highlight_color >> 16) & 0xff) / 255.0f,
                        ((form.highlight_color >> 8) & 0xff) / 255.0f,
                        (form.highlight_color & 0xff) / 255.0f};
  fz_matrix page_ctm;
  fz_rect unused;
  pdf_page_transform(ctx, page, &unused, &page_ctm);
  const fz_matrix to_device = fz_concat(page_ctm, ctm);
  for (pdf_annot* widget = pdf_first_widget(ctx, page); widget; widget = pdf_next_widget(ctx, widget)) {
    const fz_rect box = pdf_bound_widget(ctx, widget);
    fz_path* path = fz_new_path(ctx);
    fz_try(ctx) {
      fz_rectto(ctx, path, box.x0, box.y0, box.x1, box.y1);
      fz_fill_path(ctx, dev, path, 0, to_device, fz_device_rgb(ctx), rgb,
                   form.highlight_alpha / 255.0f, fz_default_color_params);
    }
    // The path is freed whether or not the fill throws; the error then goes on to the caller's
    // guarded_call.
    fz_always(ctx) fz_drop_path(ctx, path);
    fz_catch(ctx) fz_rethrow(ctx);
  }
}

}  // namespace

bool render_into_bitmap(BitmapHandle& bitmap, PageHandle& page, int start_x, int start_y,
                        int size_x, int size_y, int rotate, int flags, RenderLayer layer,
                        const FormHandle* form) {
  if (!page.usable() || bitmap.buffer == nullptr || size_x <= 0 || size_y <= 0) return false;
  // Sums are made in 64 bits because start plus size may exceed int. After the cut the values lie
  // within the bitmap, so narrowing them again loses nothing.
  const std::int64_t x0 = std::max<std::int64_t>(start_x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(start_y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{start_x} + size_x, bitmap.width);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{start_y} + size_y, bitmap.height);
  // A rectangle wholly outside the bitmap counts as success and leaves the pixels untouched.
  if (x0 >= x1 || y0 >= y1) return true;
  const PixelRect clip{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                       static_cast<int>(y1)};

  // Drawn as RGBA and swapped afterwards: MuPDF's BGR drawing miscolours anti-aliased strokes.
  const bool swap = (flags & FPDF_REVERSE_BYTE_ORDER) == 0;
  const bool translucent =
      to_premultiplied_rgba(bitmap, clip, swap, bitmap.format == FPDFBitmap_BGRx);

  fz_context* ctx = page.ctx();
  const bool has_form = page.document->form != nullptr;
  const bool with_annots = (flags & FPDF_ANNOT) != 0;
  const bool highlight = form != nullptr && form->highlight_set && form->highlight_alpha > 0;
  unsigned char* samples =
      bitmap.buffer + static_cast<std::int64_t>(clip.y0) * bitmap.stride + clip.x0 * 4;
  // These live outside the guarded call so that an error halfway through still leaves them
  // reachable for the drops below, which accept null.
  pdf_page* loaded = nullptr;
  fz_pixmap* pixmap = nullptr;
  fz_device* device = nullptr;
  set_last_error(FPDF_ERR_SUCCESS);
  bool too_many_tiles = false;
  bool too_costly = false;
  fz_cookie cookie{};
  fz_cookie* timer = &cookie;
  std::optional<Deadline> deadline;
  deadline.emplace(cookie, kRenderTimeLimit);
  const bool ok = guarded_call(ctx, [&]() noexcept {
    loaded = load_pdf_page(page);
    // Must come before the page is run; the form layer does not run the page contents and skips
    // it.
    if (layer == RenderLayer::kPage && content_costs_too_much(ctx, loaded->obj)) {
      too_costly = true;
      return;
    }
    fz_rect bounds;
    fz_matrix page_ctm;
    pdf_page_transform(ctx, loaded, &bounds, &page_ctm);
    const fz_rect shown = fz_transform_rect(bounds, page_ctm);
    const float w = shown.x1 - shown.x0, h = shown.y1 - shown.y0;
    // Keeps device_matrix from dividing by zero; written as a negation so that NaN is caught too.
    if (!(w > 0) || !(h > 0)) return;
    // pdf_run_page_* apply the page's own transform (crop box, /Rotate, y down) themselves.
    const fz_matrix ctm = device_matrix(w, h, start_x, start_y, size_x, size_y, rotate);
    pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), clip.width(), clip.height(),
                                     nullptr, 1, bitmap.stride, samples);
    // The pixmap starts at the clip's corner, so device coordinates stay those of the whole
    // bitmap: with clip.x0 = 50, device x 50 lands on the first sample of a row.
    pixmap->x = clip.x0;
    pixmap->y = clip.y0;
    device = fz_new_draw_device(ctx, fz_identity, pixmap);
    limit_pattern_tiles(device, &too_many_tiles, fz_make_rect(clip.x0, clip.y0, clip.x1, clip.y1));
    if (layer == RenderLayer::kPage) {
      pdf_run_page_contents(ctx, loaded, device, ctm, timer);
      if (with_annots) {
        pdf_run_page_annots(ctx, loaded, device, ctm, timer);
        // With a form environment the fields are drawn by FPDF_FFLDraw instead.
        if (!has_form) pdf_run_page_widgets(ctx, loaded, device, ctm, timer);
      }
    } else {
      // A form that asks for new appearances (NeedAppearances) gets them made from the
      // fields' values, as a form environment shows them: MuPDF makes one for a widget
      // without an appearance stream.
      const bool need_appearances = pdf_to_bool(
          ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, loaded->doc), "Root/AcroForm/NeedAppearances"));
      if (need_appearances) {
        // This changes the open document, not just this drawing: the old appearance entries are
        // gone from it afterwards.
        for (pdf_annot* widget = pdf_first_widget(ctx, loaded); widget; widget = pdf_next_widget(ctx, widget)) {
          pdf_dict_del(ctx, pdf_annot_obj(ctx, widget), PDF_NAME(AP));
        }
        loaded->doc->resynth_required = 1;
        pdf_update_page(ctx, loaded);
      }
      pdf_run_page_widgets(ctx, loaded, device, ctm, timer);
      // Comes after the widgets, so the tint lies over the fields.
      if (highlight) draw_highlights(ctx, loaded, device, ctm, *form);
    }
    fz_close_device(ctx, device);
  });
  // Read before the reset, which destroys the deadline.
  const bool out_of_time = deadline->expired() || too_many_tiles || too_costly;
  deadline.reset();
  fz_drop_device(ctx, device);
  fz_drop_pixmap(ctx, pixmap);
  fz_drop_page(ctx, reinterpret_cast<fz_page*>(loaded));
  // Also runs after a failure, so a partly drawn bitmap still goes back in the caller's byte order
  // and alpha form.
  from_premultiplied_rgba(bitmap, clip, swap, translucent);
  // Tested ahead of `ok`, because a page refused for its cost leaves the lambda without an error.
  if (out_of_time) {
    set_last_error(FPDF_ERR_TIME_BUDGET);
    return false;
  }
  return ok;
}

}  // namespace folvane_pdf

using namespace folvane_pdf;

extern "C" {

// Null handles are ignored. The result of the drawing is dropped, so a caller learns of an
// exceeded budget through the last error. Passing no form means no highlights here.
void FPDF_RenderPageBitmap(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y,
                           int size_x, int size_y, int rotate, int flags) {
  if (bitmap == nullptr || page == nullptr) return;
  api_call_void([&] {
    render_into_bitmap(*from_handle(bitmap), *from_handle(page), start_x, start_y, size_x, size_y,
                       rotate, flags, RenderLayer::kPage, nullptr);
  });
}

}
