// The page-object functions of the C interface, on the page-object model.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "bitmap_handle.hpp"
#include "budgets.hpp"
#include "content_cost.hpp"
#include "guarded_call.hpp"
#include "model/page_model.hpp"
#include "model/opaque_fill.hpp"
#include "model/page_object_geometry.hpp"
#include "page_handle.hpp"
#include "pdfium_interface.h"

namespace folvane_pdf {

// The page handle's slot for the model.
class PageModel {
 public:
  // Kept behind a wrapper type so that the page handle can own the model through PageModelPtr,
  // with delete_model passed in as the deleter. page_model fills this field before it hands the
  // wrapper to the handle, so a wrapper created there holds a parsed model.
  std::unique_ptr<model::PageModel> model;
};

namespace {

using model::PageObject;

void delete_model(PageModel* m) { delete m; }

// The page's model, parsed on first use; null when the page is unusable or cannot be read.
model::PageModel* page_model(FPDF_PAGE handle) {
  // Parsing happens once per page handle: later calls skip the block below and return the cached
  // model, so edits made through one function are seen by the next. A failed parse caches nothing,
  // so the next call tries again.
  PageHandle* page = from_handle(handle);
  if (!page || !page->usable()) return nullptr;
  if (!page->model) {
    fz_context* ctx = page->ctx();
    bool too_costly = false;
    // The cost check runs before the parse, so a page judged too heavy is refused without spending
    // the time limit on it. It reports the same error code as a parse that runs out of time.
    if (!guarded_call(ctx, [&]() noexcept { too_costly = content_costs_too_much(ctx, page->page_obj); }, FPDF_ERR_PAGE))
      return nullptr;
    if (too_costly) {
      set_last_error(FPDF_ERR_CHANGE_TIME_BUDGET);
      return nullptr;
    }
    std::string error;
    fz_cookie cookie{};
    // The cookie is declared before the deadline built on it, so it outlives the deadline on the
    // way out. The same cookie goes to the parse, which is how the time limit can reach work
    // already under way.
    std::optional<Deadline> deadline;
    deadline.emplace(cookie, kChangeTimeLimit);
    auto parsed = model::PageModel::parse(ctx, page->doc(), page->page_obj, &error, &cookie);
    // Whether time ran out has to be read before the reset destroys the deadline. The answer
    // matters only if the parse failed: a parse that finishes just past the limit still counts as
    // a success.
    const bool out_of_time = deadline->expired();
    deadline.reset();
    if (!parsed) {
      // A page over a budget says so, as drawing it does; else it is a page that cannot be read.
      set_last_error(out_of_time                               ? FPDF_ERR_CHANGE_TIME_BUDGET
                     : error == model::PageModel::kOutOfMemory ? FPDF_ERR_MEMORY_BUDGET
                                                               : FPDF_ERR_PAGE);
      return nullptr;
    }
    // The model is moved into the wrapper first and the wrapper is published last, so page->model
    // is either empty or complete. The release passes ownership to PageModelPtr, which frees it
    // through delete_model.
    auto holder = std::make_unique<PageModel>();
    holder->model = std::move(parsed);
    page->model = PageModelPtr(holder.release(), delete_model);
  }
  return page->model->model.get();
}

// A handle is simply the object's address. The page's list holds unique_ptrs, so inserting or
// removing other objects moves the pointers but not the objects, and handles already given out
// keep pointing at the right one.
PageObject* from_object(FPDF_PAGEOBJECT object) { return reinterpret_cast<PageObject*>(object); }
FPDF_PAGEOBJECT to_object(PageObject* object) { return reinterpret_cast<FPDF_PAGEOBJECT>(object); }

void mark_changed(PageObject& object) {
  // The flag marks the object as edited, and the second step discards what was derived from its
  // earlier state. The setters for matrix, colour, stroke width and blend mode end here, while
  // path and image edits set the flag alone.
  object.changed = true;
  object.invalidate_own_chain();
}

fz_context* context() { return library_context(); }

// The page dictionary and document that hold the object, for reading its resources.
struct ObjectPlace {
  pdf_document* doc = nullptr;
  pdf_obj* page = nullptr;
};
ObjectPlace place_of(const PageObject& object) {
  // insert_at stores a model::PageModel pointer as the owner, so the cast goes back to the type
  // that was stored. An object without an owner has no page dictionary, only the document recorded
  // when it was created as an image or removed from a page.
  if (auto* owner = static_cast<const model::PageModel*>(object.owner))
    return {owner->doc(), owner->page()};
  return {object.document, nullptr};
}

bool insert_at(FPDF_PAGE page, FPDF_PAGEOBJECT handle, size_t index) {
  PageObject* object = from_object(handle);
  model::PageModel* m = page_model(page);
  // An object that already has an owner is refused, even if that owner is this same page. Two
  // lists holding one address would each delete it.
  if (!object || !m || object->owner) return false;
  if (index > m->objects.size()) return false;  // the caller keeps the object
  // Ownership passes from the caller to the page here. The index may equal the size, which
  // appends: with 3 objects, 0 to 3 are accepted and 4 is refused.
  m->objects.insert(m->objects.begin() + static_cast<std::ptrdiff_t>(index),
                    std::unique_ptr<PageObject>(object));
  object->owner = m;
  object->changed = true;
  return true;
}

bool get_color(FPDF_PAGEOBJECT handle, bool stroke, unsigned int* r, unsigned int* g,
               unsigned int* b, unsigned int* a) {
  PageObject* object = from_object(handle);
  // The four outputs are checked first and written only at the very end, so a failed call leaves
  // the caller's variables as they were.
  if (!object || !object->state || !r || !g || !b || !a) return false;
  ObjectPlace place = place_of(*object);
  const model::ColorState& color = stroke ? object->state->stroke : object->state->fill;
  fz_context* ctx = context();
  if (!ctx) return false;
  unsigned int rgb[3] = {0, 0, 0};
  bool ok = false;
  // The colour is converted inside guarded_call because reading a colour space can raise a MuPDF
  // error. Two flags are needed: fine says that no error was raised, ok says that the colour could
  // be expressed as RGB.
  bool fine = guarded_call(ctx, [&]() noexcept { ok = model::color_rgb(ctx, place.page, color, rgb); });
  if (!fine || !ok) return false;
  *r = rgb[0];
  *g = rgb[1];
  *b = rgb[2];
  *a = static_cast<unsigned int>(std::lround(std::clamp(model::effective_alpha(*object, stroke), 0.0f, 1.0f) * 255));
  return true;
}

bool set_color(FPDF_PAGEOBJECT handle, bool stroke, unsigned int r, unsigned int g, unsigned int b,
               unsigned int a) {
  PageObject* object = from_object(handle);
  if (!object || r > 255 || g > 255 || b > 255 || a > 255) return false;
  // Setting the colour an object already shows keeps its own colour space (CMYK, spot, grey):
  // turning print colours into RGB is never what setting the same value means.
  unsigned int now_r = 0, now_g = 0, now_b = 0, now_a = 0;
  // Alpha takes part in the comparison, so the same RGB with a different alpha goes on to the full
  // path below. An object whose colour cannot be read as RGB fails this test too and gets the new
  // colour.
  if (get_color(handle, stroke, &now_r, &now_g, &now_b, &now_a) && now_r == r && now_g == g &&
      now_b == b && now_a == a) {
    mark_changed(*object);
    return true;
  }
  model::ColorState color;
  color.space = "DeviceRGB";
  color.values = {r / 255.0f, g / 255.0f, b / 255.0f};
  // The state sits behind a shared_ptr, so writes go through writable_state rather than through
  // object->state. Only the fill or the stroke colour is replaced and the other keeps its value.
  model::AbsoluteState& state = object->writable_state();
  (stroke ? state.stroke : state.fill) = std::move(color);
  float alpha = a / 255.0f;
  if (model::effective_alpha(*object, stroke) != alpha) {
    // The object gets its own pair of alphas the first time one of them changes. Both are seeded
    // with the values in effect before has_own_gs is set, because the flag covers the pair:
    // changing the fill alpha to 150/255 must not disturb the stroke alpha.
    if (!object->has_own_gs) {
      object->own_fill_alpha = model::effective_alpha(*object, false);
      object->own_stroke_alpha = model::effective_alpha(*object, true);
      object->has_own_gs = true;
    }
    (stroke ? object->own_stroke_alpha : object->own_fill_alpha) = alpha;
  }
  mark_changed(*object);
  return true;
}

bool quad_of(FPDF_PAGEOBJECT handle, fz_quad* quad) {
  PageObject* object = from_object(handle);
  fz_context* ctx = context();
  if (!object || !ctx) return false;
  // An object that is not on a page can be measured too: place_of then supplies its recorded
  // document and a null page.
  ObjectPlace place = place_of(*object);
  bool ok = false;
  bool fine = guarded_call(ctx, [&]() noexcept {
    ok = model::object_quad(ctx, place.doc, place.page, *object, quad);
  });
  return fine && ok;
}

PageObject* new_path_object(float x, float y) {
  auto* object = new PageObject();
  object->type = FPDF_PAGEOBJ_PATH;
  // A default state is attached at once because get_color and the stroke width reader refuse an
  // object without one.
  object->state = std::make_shared<model::AbsoluteState>();
  // The path starts with a move, so a new path is never empty and a close is accepted straight
  // away. The caller owns the raw pointer until the object is inserted in a page or destroyed.
  object->path.push_back(model::PathOp{'m', {x, y, 0, 0, 0, 0}});
  object->changed = true;
  return object;
}

bool append_path_op(FPDF_PAGEOBJECT handle, char op, float x = 0, float y = 0) {
  PageObject* object = from_object(handle);
  if (!object || object->type != FPDF_PAGEOBJ_PATH) return false;
  // The operators are the PDF ones: m moves, l draws a line and h closes. Closing needs something
  // to close, so it is refused on an empty path. Of the six coordinate slots, m and l use the
  // first two and h uses none.
  if (op == 'h' && object->path.empty()) return false;
  object->path.push_back(model::PathOp{op, {x, y, 0, 0, 0, 0}});
  object->changed = true;
  return true;
}

// An RGB or grey pixmap, with alpha when the bitmap has any transparency; premultiplied, as
// MuPDF keeps pixmaps. Throws MuPDF errors.
fz_pixmap* pixmap_from_bitmap(fz_context* ctx, const BitmapHandle& bitmap, bool alpha) {
  // A grey bitmap must come with alpha false, because its branch below writes one byte per pixel.
  // bitmap_has_transparency guarantees that by answering false for formats other than BGRA.
  const bool gray = bitmap.format == FPDFBitmap_Gray;
  fz_pixmap* pixmap = fz_new_pixmap(ctx, gray ? fz_device_gray(ctx) : fz_device_rgb(ctx),
                                    bitmap.width, bitmap.height, nullptr, alpha ? 1 : 0);
  unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
  const int stride = fz_pixmap_stride(ctx, pixmap);
  const int in_bytes = gray ? 1 : bitmap.format == FPDFBitmap_BGR ? 3 : 4;
  for (int y = 0; y < bitmap.height; ++y) {
    // Rows are located by stride, not by width, since they may be padded: a BGR bitmap 5 pixels
    // wide has 15 bytes of colour in a 16-byte row, so row 2 starts at byte 32. The cast to size_t
    // keeps the product from overflowing an int on large bitmaps.
    const unsigned char* in = bitmap.buffer + static_cast<size_t>(y) * bitmap.stride;
    unsigned char* out = samples + static_cast<size_t>(y) * stride;
    for (int x = 0; x < bitmap.width; ++x, in += in_bytes) {
      if (gray) {
        *out++ = in[0];
        continue;
      }
      // Input is blue, green, red and output is red, green, blue, hence the reversed indexes.
      // Adding 127 before dividing by 255 rounds to the nearest value: 200 at alpha 128 gives
      // (25600 + 127) / 255 = 100. With alpha 255 the sample comes out unchanged.
      int a = alpha ? in[3] : 255;
      *out++ = static_cast<unsigned char>((in[2] * a + 127) / 255);
      *out++ = static_cast<unsigned char>((in[1] * a + 127) / 255);
      *out++ = static_cast<unsigned char>((in[0] * a + 127) / 255);
      if (alpha) *out++ = static_cast<unsigned char>(a);
    }
  }
  return pixmap;
}

bool bitmap_has_transparency(const BitmapHandle& bitmap) {
  // BGRA is the one format whose fourth byte counts as alpha here. A BGRA bitmap that is opaque
  // throughout also answers false, so its image is built without an alpha channel.
  if (bitmap.format != FPDFBitmap_BGRA) return false;
  for (int y = 0; y < bitmap.height; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<size_t>(y) * bitmap.stride;
    for (int x = 0; x < bitmap.width; ++x)
      if (row[x * 4 + 3] != 255) return true;
  }
  return false;
}

// Stores the image as an XObject of the object's document and makes it the object's image.
bool set_image(PageObject& object, fz_image* image) {
  fz_context* ctx = context();
  pdf_obj* ref = nullptr;
  bool fine = guarded_call(ctx, [&]() noexcept { ref = pdf_add_image(ctx, object.document, image); });
  // The object's fields are touched only after this check, so a failed store leaves the previous
  // image in place.
  if (!fine || !ref) return false;
  object.new_xobject = model::share_obj(ctx, ref);
  // pdf_add_image returns a reference that belongs to this function, so it is dropped once
  // new_xobject holds the object. The old inline image and resource name are then cleared so that
  // new_xobject is the only image source left.
  pdf_drop_obj(ctx, ref);
  object.inline_image.reset();
  object.resource_name.clear();
  object.changed = true;
  return true;
}

}  // namespace
}  // namespace folvane_pdf

using namespace folvane_pdf;

extern "C" {

int FPDFPage_CountObjects(FPDF_PAGE page) {
  return api_call(-1, [&] {
    model::PageModel* m = page_model(page);
    // Failure is -1 and not 0, because 0 is the honest answer for a page without objects.
    return m ? static_cast<int>(m->objects.size()) : -1;
  });
}

FPDF_PAGEOBJECT FPDFPage_GetObject(FPDF_PAGE page, int index) {
  return api_call(FPDF_PAGEOBJECT{}, [&]() -> FPDF_PAGEOBJECT {
    model::PageModel* m = page_model(page);
    // The sign is tested before the cast, since a negative int would turn into a huge size_t. The
    // handle returned still belongs to the page, and the caller must not treat it as its own.
    if (!m || index < 0 || static_cast<size_t>(index) >= m->objects.size()) return nullptr;
    return to_object(m->objects[index].get());
  });
}

void FPDFPage_InsertObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_object) {
  api_call_void([&] {
    model::PageModel* m = page_model(page);
    if (m) insert_at(page, page_object, m->objects.size());
  });
}

FPDF_BOOL FPDFPage_InsertObjectAtIndex(FPDF_PAGE page, FPDF_PAGEOBJECT page_object, size_t index) {
  return api_call(FPDF_BOOL{0}, [&] { return FPDF_BOOL(insert_at(page, page_object, index)); });
}

FPDF_BOOL FPDFPage_RemoveObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_object) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    model::PageModel* m = page_model(page);
    PageObject* object = from_object(page_object);
    // The owner test rejects objects of other pages and objects already removed, so a second
    // removal of the same handle returns false.
    if (!m || !object || object->owner != m) return false;
    auto it = std::find_if(m->objects.begin(), m->objects.end(),
                           [&](const auto& held) { return held.get() == object; });
    if (it == m->objects.end()) return false;
    // The unique_ptr must let go before the erase, or erasing the entry would delete the object
    // that the caller is about to receive.
    it->release();  // the caller owns it now
    m->objects.erase(it);
    object->owner = nullptr;
    // With the owner cleared, place_of falls back on this field. Recording the document here lets
    // the removed object still be measured and, if it is an image, be given a new bitmap.
    object->document = m->doc();
    return true;
  });
}

void FPDFPageObj_Destroy(FPDF_PAGEOBJECT page_object) {
  PageObject* object = from_object(page_object);
  // An object on a page belongs to the page; destroying it would leave the page a dangling entry.
  if (object && !object->owner) delete object;
}

int FPDFPageObj_GetType(FPDF_PAGEOBJECT page_object) {
  PageObject* object = from_object(page_object);
  return object ? object->type : FPDF_PAGEOBJ_UNKNOWN;
}

FPDF_BOOL FPDFPageObj_GetMatrix(FPDF_PAGEOBJECT page_object, FS_MATRIX* matrix) {
  PageObject* object = from_object(page_object);
  if (!object || !matrix) return false;
  // A text object's position depends on its text matrix as well as on the current transformation
  // matrix, so it takes its own route. Other types report ctm() alone.
  fz_matrix m = object->type == FPDF_PAGEOBJ_TEXT && object->text ? model::text_object_matrix(*object)
                                                                  : object->ctm();
  *matrix = FS_MATRIX{m.a, m.b, m.c, m.d, m.e, m.f};
  return true;
}

void FPDFPageObj_Transform(FPDF_PAGEOBJECT page_object, double a, double b, double c, double d,
                           double e, double f) {
  PageObject* object = from_object(page_object);
  if (!object) return;
  fz_matrix m = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                 static_cast<float>(d), static_cast<float>(e), static_cast<float>(f)};
  // fz_concat applies its left argument first, so the new matrix acts on the result of the earlier
  // ones. Moving by 10 and then scaling by 2 takes x = 5 to 15 and then to 30; the other order
  // would give 20.
  object->transform = fz_concat(object->transform, m);
  mark_changed(*object);
}

FPDF_BOOL FPDFPageObj_GetBounds(FPDF_PAGEOBJECT page_object, float* left, float* bottom,
                                float* right, float* top) {
  if (!left || !bottom || !right || !top) return false;
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    fz_quad quad;
    if (!quad_of(page_object, &quad)) return false;
    // This is the upright box around the quad, so it is larger than the object when the object is
    // turned. PDF's y axis points up, which makes y0, the smaller value, the bottom.
    fz_rect r = fz_rect_from_quad(quad);
    *left = r.x0;
    *bottom = r.y0;
    *right = r.x1;
    *top = r.y1;
    return true;
  });
}

FPDF_BOOL FPDFPageObj_GetRotatedBounds(FPDF_PAGEOBJECT page_object, FS_QUADPOINTSF* quad_points) {
  if (!quad_points) return false;
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    fz_quad q;
    if (!quad_of(page_object, &q)) return false;
    // Counter-clockwise from the lower left, as the object is oriented.
    *quad_points = FS_QUADPOINTSF{q.ll.x, q.ll.y, q.lr.x, q.lr.y, q.ur.x, q.ur.y, q.ul.x, q.ul.y};
    return true;
  });
}

FPDF_BOOL FolvanePageObj_GetShownStrokeWidth(FPDF_PAGEOBJECT page_object, float* width) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    const PageObject* object = from_object(page_object);
    if (!object || !object->state || !width) return false;
    // The expansion is the square root of the matrix's absolute determinant, a single average for
    // uneven scaling. A width of 2 under a scale of 3 by 12 gives 2 * sqrt(36) = 12.
    const float shown = object->state->line.width * fz_matrix_expansion(object->ctm());
    if (!std::isfinite(shown)) return false;
    *width = shown;
    return true;
  });
}

FPDF_BOOL FolvanePageObj_GetOpaqueRect(FPDF_PAGEOBJECT page_object, FS_RECTF* rect) {
  if (!page_object || !rect) return false;
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    fz_rect r;
    // FS_RECTF takes left, top, right, bottom, so the larger y1 goes in second place and y0 last.
    if (!model::opaque_rectangle(*from_object(page_object), &r)) return false;
    *rect = FS_RECTF{r.x0, r.y1, r.x1, r.y0};
    return true;
  });
}

FPDF_BOOL FPDFPageObj_GetFillColor(FPDF_PAGEOBJECT page_object, unsigned int* R, unsigned int* G,
                                   unsigned int* B, unsigned int* A) {
  return api_call(FPDF_BOOL{0}, [&] { return FPDF_BOOL(get_color(page_object, false, R, G, B, A)); });
}

FPDF_BOOL FPDFPageObj_SetFillColor(FPDF_PAGEOBJECT page_object, unsigned int R, unsigned int G,
                                   unsigned int B, unsigned int A) {
  return api_call(FPDF_BOOL{0}, [&] { return FPDF_BOOL(set_color(page_object, false, R, G, B, A)); });
}

FPDF_BOOL FPDFPageObj_GetStrokeColor(FPDF_PAGEOBJECT page_object, unsigned int* R, unsigned int* G,
                                     unsigned int* B, unsigned int* A) {
  return api_call(FPDF_BOOL{0}, [&] { return FPDF_BOOL(get_color(page_object, true, R, G, B, A)); });
}

FPDF_BOOL FPDFPageObj_SetStrokeColor(FPDF_PAGEOBJECT page_object, unsigned int R, unsigned int G,
                                     unsigned int B, unsigned int A) {
  return api_call(FPDF_BOOL{0}, [&] { return FPDF_BOOL(set_color(page_object, true, R, G, B, A)); });
}

FPDF_BOOL FPDFPageObj_SetStrokeWidth(FPDF_PAGEOBJECT page_object, float width) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    PageObject* object = from_object(page_object);
    // Written as !(width >= 0) so that NaN is refused as well, which width < 0 would let through.
    // Infinity fails the second test, and zero is accepted.
    if (!object || !(width >= 0) || !std::isfinite(width)) return false;
    object->writable_state().line.width = width;
    mark_changed(*object);
    return true;
  });
}

void FPDFPageObj_SetBlendMode(FPDF_PAGEOBJECT page_object, FPDF_BYTESTRING blend_mode) {
  api_call_void([&] {
    PageObject* object = from_object(page_object);
    if (!object || !blend_mode) return;
    // A blend mode makes the object carry its own graphics state, as a new alpha does in
    // set_color. The alphas in effect are recorded first so that changing the blend mode does not
    // alter the opacity.
    if (!object->has_own_gs) {
      object->own_fill_alpha = model::effective_alpha(*object, false);
      object->own_stroke_alpha = model::effective_alpha(*object, true);
      object->has_own_gs = true;
    }
    object->own_blend = blend_mode;
    mark_changed(*object);
  });
}

FPDF_PAGEOBJECT FPDFPageObj_CreateNewPath(float x, float y) {
  return api_call(FPDF_PAGEOBJECT{}, [&] { return to_object(new_path_object(x, y)); });
}

FPDF_BOOL FPDFPath_MoveTo(FPDF_PAGEOBJECT path, float x, float y) {
  return api_call(FPDF_BOOL{0}, [&] { return FPDF_BOOL(append_path_op(path, 'm', x, y)); });
}

FPDF_BOOL FPDFPath_LineTo(FPDF_PAGEOBJECT path, float x, float y) {
  return api_call(FPDF_BOOL{0}, [&] { return FPDF_BOOL(append_path_op(path, 'l', x, y)); });
}

FPDF_BOOL FPDFPath_Close(FPDF_PAGEOBJECT path) {
  return api_call(FPDF_BOOL{0}, [&] { return FPDF_BOOL(append_path_op(path, 'h')); });
}

FPDF_BOOL FPDFPath_SetDrawMode(FPDF_PAGEOBJECT path, int fillmode, FPDF_BOOL stroke) {
  PageObject* object = from_object(path);
  if (!object || object->type != FPDF_PAGEOBJ_PATH) return false;
  if (fillmode != FPDF_FILLMODE_NONE && fillmode != FPDF_FILLMODE_ALTERNATE &&
      fillmode != FPDF_FILLMODE_WINDING)
    return false;
  object->fill_mode = fillmode;
  object->stroke = stroke != 0;
  object->close_before_paint = false;
  object->changed = true;
  return true;
}

FPDF_PAGEOBJECT FPDFPageObj_NewImageObj(FPDF_DOCUMENT document) {
  return api_call(FPDF_PAGEOBJECT{}, [&]() -> FPDF_PAGEOBJECT {
    DocumentHandle* doc = from_handle(document);
    // The document is recorded on the object right away because storing an image needs it before
    // the object has a page.
    if (!doc || !doc->doc) return nullptr;
    auto* object = new PageObject();
    object->type = FPDF_PAGEOBJ_IMAGE;
    object->state = std::make_shared<model::AbsoluteState>();
    object->document = doc->doc;
    object->changed = true;
    return to_object(object);
  });
}

FPDF_BOOL FPDFImageObj_SetBitmap(FPDF_PAGE* pages, int count, FPDF_PAGEOBJECT image_object,
                                 FPDF_BITMAP bitmap) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    PageObject* object = from_object(image_object);
    BitmapHandle* bits = from_handle(bitmap);
    fz_context* ctx = context();
    if (!ctx || !object || object->type != FPDF_PAGEOBJ_IMAGE || !object->document || !bits ||
        !bits->buffer || bits->width <= 0 || bits->height <= 0)
      return false;
    // Scanning for transparency happens once, outside the guarded call, and the result decides the
    // layout of the pixmap.
    const bool alpha = bitmap_has_transparency(*bits);
    fz_pixmap* pixmap = nullptr;
    fz_image* image = nullptr;
    bool fine = guarded_call(ctx, [&]() noexcept {
      pixmap = pixmap_from_bitmap(ctx, *bits, alpha);
      image = fz_new_image_from_pixmap(ctx, pixmap, nullptr);
    });
    // The pixmap is dropped on both paths, since the image keeps its own reference to it. Both
    // pointers start as null, and MuPDF ignores a drop of null, so this works wherever the guarded
    // call stopped.
    fz_drop_pixmap(ctx, pixmap);
    if (!fine) {
      fz_drop_image(ctx, image);
      return false;
    }
    bool ok = set_image(*object, image);
    fz_drop_image(ctx, image);
    return ok;
  });
}

FPDF_BOOL FPDFImageObj_LoadJpegFileInline(FPDF_PAGE* pages, int count,
                                          FPDF_PAGEOBJECT image_object,
                                          FPDF_FILEACCESS* file_access) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    PageObject* object = from_object(image_object);
    fz_context* ctx = context();
    // An empty file is refused here, before the buffer is sized from the length the caller
    // reports. The whole file is then read in one block from position 0.
    if (!ctx || !object || object->type != FPDF_PAGEOBJ_IMAGE || !object->document ||
        !file_access || !file_access->m_GetBlock || file_access->m_FileLen == 0)
      return false;
    std::vector<unsigned char> bytes(file_access->m_FileLen);
    if (!file_access->m_GetBlock(file_access->m_Param, 0, bytes.data(), bytes.size()))
      return false;
    // Only JPEG data: it goes into the document as it is (DCTDecode), never decoded and encoded.
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) return false;
    fz_buffer* buffer = nullptr;
    fz_image* image = nullptr;
    const unsigned char* data = bytes.data();
    size_t size = bytes.size();
    bool fine = guarded_call(ctx, [&]() noexcept {
      // MuPDF gets its own copy of the data, because the vector is gone when this function returns
      // while the image lives on in the document. The image holds its own reference to the buffer,
      // so the local one is dropped below on success and failure alike.
      buffer = fz_new_buffer_from_copied_data(ctx, data, size);
      image = fz_new_image_from_buffer(ctx, buffer);
    });
    fz_drop_buffer(ctx, buffer);
    if (!fine) {
      fz_drop_image(ctx, image);
      return false;
    }
    bool ok = set_image(*object, image);
    fz_drop_image(ctx, image);
    return ok;
  });
}

FPDF_BOOL FPDFPage_GenerateContent(FPDF_PAGE page) {
  return api_call(FPDF_BOOL{0}, [&]() -> FPDF_BOOL {
    // Fetching the model can itself trigger the first parse, which runs under its own time limit.
    // The limit set below covers only the writing.
    model::PageModel* m = page_model(page);
    if (!m) return false;
    std::string error;
    fz_cookie cookie{};
    std::optional<Deadline> deadline;
    deadline.emplace(cookie, kChangeTimeLimit);
    const bool written = m->generate(&error, &cookie);
    const bool out_of_time = deadline->expired();
    deadline.reset();
    // The deadline is consulted only after a failure, as in page_model, so content written just
    // past the limit is still reported as written.
    if (!written) {
      set_last_error(out_of_time ? FPDF_ERR_CHANGE_TIME_BUDGET : FPDF_ERR_UNKNOWN);
      return false;
    }
    return true;
  });
}

}  // extern "C"
