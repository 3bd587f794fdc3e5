// Loading and closing pages; their boxes, size as shown and rotation.
#include <cmath>

#include "guarded_call.hpp"
#include "page_handle.hpp"
#include "page_map.hpp"

namespace folvane_pdf {

// Searches by the page object, so the answer follows pages being moved or deleted. It dereferences
// page.document, so the document must still be open.
int current_page_index(const PageHandle& page) {
  return index_of_page(*page.document, page.page_obj);
}

pdf_page* load_pdf_page(const PageHandle& page) {
  fz_context* ctx = page.ctx();
  const int index = current_page_index(page);
  // Turns the -1 of a removed page into an error, which keeps a negative index from reaching
  // pdf_load_page.
  if (index < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "the page is no longer in its document");
  return pdf_load_page(ctx, page.doc(), index);
}

namespace {

// The visible box of a page dictionary as shown (after /Rotate), in points, the way the
// renderer places the page. Throws MuPDF errors.
void shown_size_of(fz_context* ctx, pdf_obj* page_obj, float* width, float* height) {
  fz_rect bounds{};
  fz_matrix ctm{};
  pdf_page_obj_transform(ctx, page_obj, &bounds, &ctm);
  // ctm carries the rotation, so a 612 x 792 box under /Rotate 90 comes out as 792 x 612. The
  // transformed rectangle has its corners in order, so the differences below are not negative.
  const fz_rect shown = fz_transform_rect(bounds, ctm);
  *width = shown.x1 - shown.x0;
  *height = shown.y1 - shown.y0;
}

bool shown_size(PageHandle* page, float* width, float* height) {
  if (page == nullptr || !page->usable()) return false;
  fz_context* ctx = page->ctx();
  pdf_obj* page_obj = page->page_obj;
  return guarded_call(ctx, [&]() noexcept { shown_size_of(ctx, page_obj, width, height); });
}

// An inherited box array, corners in the order the file writes them.
bool inherited_box(PageHandle* page, pdf_obj* key, float* left, float* bottom, float* right, float* top) {
  if (page == nullptr || !page->usable()) return false;
  fz_context* ctx = page->ctx();
  pdf_obj* page_obj = page->page_obj;
  bool found = false;
  // Values are gathered here first, so the caller's outputs stay untouched unless all four numbers
  // were read.
  float values[4] = {0, 0, 0, 0};
  const bool ok = guarded_call(ctx, [&]() noexcept {
    pdf_obj* box = pdf_dict_get_inheritable(ctx, page_obj, key);
    // A missing key or a short array raises no error; it just leaves found false. Entries after
    // the fourth are ignored.
    if (!pdf_is_array(ctx, box) || pdf_array_len(ctx, box) < 4) return;
    for (int i = 0; i < 4; ++i) values[i] = pdf_array_get_real(ctx, box, i);
    found = true;
  });
  if (!ok || !found) return false;
  // Each output may be null when the caller does not want that side.
  if (left) *left = values[0];
  if (bottom) *bottom = values[1];
  if (right) *right = values[2];
  if (top) *top = values[3];
  return true;
}

// /Rotate as quarter turns, normalised the way the renderer does (nearest quarter, 0..3).
int quarter_turns(fz_context* ctx, pdf_obj* page_obj) {
  // A page with no /Rotate on itself or its ancestors reads as 0.
  int degrees = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page_obj, PDF_NAME(Rotate)));
  // Brings negative angles into 1..360: -90 becomes 270, and -360 becomes 360, which the next step
  // folds to 0.
  if (degrees < 0) degrees = 360 - ((-degrees) % 360);
  if (degrees >= 360) degrees %= 360;
  // Integer division after adding 45 rounds to the nearest quarter: 100 gives 90 and 45 gives 90.
  // 315 rounds up to 360, which is why the range is checked once more below.
  degrees = 90 * ((degrees + 45) / 90);
  if (degrees >= 360) degrees = 0;
  return degrees / 90;
}

}  // namespace
}  // namespace folvane_pdf

using namespace folvane_pdf;

extern "C" {

FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index) {
  return api_call<FPDF_PAGE>(nullptr, [&]() -> FPDF_PAGE {
    DocumentHandle* handle = from_handle(document);
    if (handle == nullptr || page_index < 0) return nullptr;
    fz_context* ctx = handle->ctx;
    pdf_obj* page_obj = nullptr;
    const bool ok = guarded_call(ctx, [&]() noexcept {
      // Counting pages can throw, so the range check sits inside the guard. An index past the end
      // leaves page_obj null, which is reported below as a page error.
      if (page_index >= pdf_count_pages(ctx, handle->doc)) return;
      page_obj = keep_page_at(*handle, page_index);
    }, FPDF_ERR_PAGE);
    if (!ok || page_obj == nullptr) {
      set_last_error(FPDF_ERR_PAGE);
      return nullptr;
    }
    auto* page = new PageHandle;
    page->document = handle;
    // The handle takes over the reference that keep_page_at returned; FPDF_ClosePage drops it.
    page->page_obj = page_obj;
    // The document lists its open handles; forget_page takes this one off again when the page is
    // closed.
    handle->open_pages.push_back(page);
    return to_handle(page);
  });
}

void FPDF_ClosePage(FPDF_PAGE page_handle) {
  PageHandle* page = from_handle(page_handle);
  if (page == nullptr) return;
  // The model goes first, while the page object and the handle it belongs to still exist.
  page->model.reset();
  // After the document was closed there is no context to drop the object with, so only the handle
  // itself is freed.
  if (page->document != nullptr) {
    pdf_drop_obj(page->ctx(), page->page_obj);
    page->document->forget_page(page);
  }
  delete page;
}

// The size a page shows, found through the page maps without loading the page. False only
// when there is no such page; a page whose boxes cannot be read has size 0 x 0, as
// FPDF_GetPageWidthF and FPDF_GetPageHeightF answer for it.
FPDF_BOOL FPDF_GetPageSizeByIndexF(FPDF_DOCUMENT document, int page_index, FS_SIZEF* size) {
  DocumentHandle* handle = from_handle(document);
  if (handle == nullptr || size == nullptr || page_index < 0) return 0;
  fz_context* ctx = handle->ctx;
  pdf_obj* page_obj = nullptr;
  // Finding the page and measuring it are guarded separately, so a failure here means no such
  // page, while one below still counts as success.
  const bool found = guarded_call(ctx, [&]() noexcept {
    if (page_index < pdf_count_pages(ctx, handle->doc)) {
      page_obj = keep_page_at(*handle, page_index);
    }
  }, FPDF_ERR_PAGE);
  if (!found || page_obj == nullptr) {
    set_last_error(FPDF_ERR_PAGE);
    return 0;
  }
  float width = 0, height = 0;
  if (!guarded_call(ctx, [&]() noexcept { shown_size_of(ctx, page_obj, &width, &height); })) {
    width = 0;
    height = 0;
  }
  // Reached whether or not measuring failed, because the guard catches the error; this balances
  // the reference from keep_page_at.
  pdf_drop_obj(ctx, page_obj);
  size->width = width;
  size->height = height;
  return 1;
}

float FPDF_GetPageWidthF(FPDF_PAGE page) {
  float width = 0, height = 0;
  // An invalid handle and a page that cannot be measured both give 0.
  return shown_size(from_handle(page), &width, &height) ? width : 0.0f;
}

float FPDF_GetPageHeightF(FPDF_PAGE page) {
  float width = 0, height = 0;
  return shown_size(from_handle(page), &width, &height) ? height : 0.0f;
}

int FPDFPage_GetRotation(FPDF_PAGE page_handle) {
  PageHandle* page = from_handle(page_handle);
  if (page == nullptr || !page->usable()) return -1;
  fz_context* ctx = page->ctx();
  int turns = 0;
  // A failed read gives -1, which keeps it apart from 0, an upright page.
  if (!guarded_call(ctx, [&]() noexcept { turns = quarter_turns(ctx, page->page_obj); })) return -1;
  return turns;
}

void FPDFPage_SetRotation(FPDF_PAGE page_handle, int rotate) {
  PageHandle* page = from_handle(page_handle);
  if (page == nullptr || !page->usable() || rotate < 0 || rotate > 3) return;
  fz_context* ctx = page->ctx();
  guarded_call(ctx, [&]() noexcept {
    // Writes to the page's own dictionary, so an inherited /Rotate is overridden for this page and
    // its siblings keep theirs. That is why 0 is written out instead of the key being removed.
    pdf_dict_put_int(ctx, page->page_obj, PDF_NAME(Rotate), rotate * 90);
  });
}

FPDF_BOOL FPDFPage_GetMediaBox(FPDF_PAGE page, float* left, float* bottom, float* right, float* top) {
  return inherited_box(from_handle(page), PDF_NAME(MediaBox), left, bottom, right, top);
}

FPDF_BOOL FPDFPage_GetCropBox(FPDF_PAGE page, float* left, float* bottom, float* right, float* top) {
  // There is no fallback to the media box: a page with no crop box, own or inherited, returns
  // false.
  return inherited_box(from_handle(page), PDF_NAME(CropBox), left, bottom, right, top);
}

}
