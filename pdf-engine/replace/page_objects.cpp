/*
 * Measures, moves, narrows, removes and reinserts the objects of a loaded PDF page, addressed by
 * their index in the drawing order. Removal has to run before new objects are put in their slots,
 * and both steps need the same removal list, because the second subtracts what the first took out.
 * The page holds all the state and owns its objects until one is taken off it. Page content is not
 * regenerated here, so that is left to the caller.
 */
#include "replace/page_objects.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pdf_engine {

EngineError object_failure(const char* what) {
  return pdf_error_message(BindingFailure{std::string("The PDF library could not ") + what + "."});
}

EngineResult<PageRect> page_object_rect(const PdfiumCalls& library, FPDF_PAGE page, int index) {
  // The count is checked before the lookup; a count of zero or below refuses every index.
  if (index < 0 || index >= library.FPDFPage_CountObjects(page)) {
    return engine_failure(object_failure("find an object of the page"));
  }
  FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, index);
  if (object == nullptr) return engine_failure(object_failure("find an object of the page"));
  const int type = library.FPDFPageObj_GetType(object);
  if (type == FPDF_PAGEOBJ_TEXT || type == FPDF_PAGEOBJ_IMAGE) {
    FS_QUADPOINTSF q;
    if (!library.FPDFPageObj_GetRotatedBounds(object, &q)) {
      return engine_failure(object_failure("measure an object of the page"));
    }
    // A turned object can have any corner outermost, so all four are compared: corners (0,0),
    // (3,3), (0,6), (-3,3) give left -3, bottom 0, right 3, top 6.
    return PageRect{std::min({q.x1, q.x2, q.x3, q.x4}), std::min({q.y1, q.y2, q.y3, q.y4}),
                    std::max({q.x1, q.x2, q.x3, q.x4}), std::max({q.y1, q.y2, q.y3, q.y4})};
  }
  float l = 0, b = 0, r = 0, t = 0;
  if (!library.FPDFPageObj_GetBounds(object, &l, &b, &r, &t)) {
    return engine_failure(object_failure("measure an object of the page"));
  }
  return PageRect{std::fmin(l, r), std::fmin(b, t), std::fmax(l, r), std::fmax(b, t)};
}

EngineResult<void> shift_page_object(const PdfiumCalls& library, FPDF_PAGE page, int index, float shift) {
  if (index < 0 || index >= library.FPDFPage_CountObjects(page)) {
    return engine_failure(object_failure("find an object of the page"));
  }
  FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, index);
  if (object == nullptr) return engine_failure(object_failure("find an object of the page"));
  // The matrix adds `shift` to x and leaves y alone; the call's result is not looked at.
  library.FPDFPageObj_Transform(object, 1, 0, 0, 1, shift, 0);
  return {};
}

// `box` must be the object's box as measured just before the call, since both the check and the
// way back compare with it. `scale` must not be zero, because undoing divides by it.
EngineResult<bool> narrow_page_object(const PdfiumCalls& library, FPDF_PAGE page, int index, float scale,
                                      const PageRect& box) {
  if (index < 0 || index >= library.FPDFPage_CountObjects(page)) {
    return engine_failure(object_failure("find an object of the page"));
  }
  FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, index);
  if (object == nullptr) return engine_failure(object_failure("find an object of the page"));
  // Scaled first, then put back at its left edge as measured: the scale may act in the object's
  // own space, where the page's point is elsewhere.
  library.FPDFPageObj_Transform(object, scale, 0, 0, 1, 0, 0);
  auto now = page_object_rect(library, page, index);
  const float width = box.right - box.left;
  // For a width of 100 and a scale of 0.8 the new width must lie within 1.05 of 80, and top and
  // bottom may move by 0.05 at most. A failed measurement counts as not as meant.
  const bool as_meant = now && std::fabs((now->right - now->left) - scale * width) <= 0.01f * width + 0.05f &&
                        std::fabs(now->bottom - box.bottom) <= 0.05f && std::fabs(now->top - box.top) <= 0.05f;
  if (!as_meant) {
    // The inverse scale restores the width, but the left edge is measured again before it is moved
    // back. The answer is false rather than a failure, so the caller can try something else.
    library.FPDFPageObj_Transform(object, 1 / scale, 0, 0, 1, 0, 0);
    auto back = page_object_rect(library, page, index);
    if (back) library.FPDFPageObj_Transform(object, 1, 0, 0, 1, box.left - back->left, 0);
    return false;
  }
  // A box from 200 to 300 scaled by 0.8 about the page's origin runs from 160 to 240; moving it by
  // 40 puts its left edge back at 200.
  library.FPDFPageObj_Transform(object, 1, 0, 0, 1, box.left - now->left, 0);
  return true;
}

std::vector<std::size_t> sorted_unique(std::vector<std::size_t> indices) {
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

EngineResult<void> remove_objects(const PdfiumCalls& library, FPDF_PAGE page,
                                  const std::vector<std::size_t>& removal) {
  // Without dropping duplicates, the second removal of an index would hit the object that had
  // moved into its place. A failure midway leaves the higher indices already removed.
  const std::vector<std::size_t> ordered = sorted_unique(removal);
  for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
    const int count = library.FPDFPage_CountObjects(page);
    if (*it >= static_cast<std::size_t>(std::max(count, 0))) {
      return engine_failure(object_failure("find an object to remove"));
    }
    FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, static_cast<int>(*it));
    if (object == nullptr || !library.FPDFPage_RemoveObject(page, object)) {
      return engine_failure(object_failure("remove an object of the page"));
    }
    // Once removed, the object belongs to the caller and no longer to the page, so it is freed
    // here.
    library.FPDFPageObj_Destroy(object);
  }
  return {};
}

EngineResult<void> restore_drawing_order(const PdfiumCalls& library, FPDF_PAGE page,
                                         const std::vector<std::size_t>& slots,
                                         const std::vector<std::size_t>& removal) {
  const std::size_t n = slots.size();
  if (n == 0) return {};
  // Take the new objects off the end of the page, back in creation order.
  std::vector<FPDF_PAGEOBJECT> taken;
  // The new objects must be the last ones on the page. Taking the last each time yields them
  // newest first, hence the reversal afterwards.
  for (std::size_t i = 0; i < n; ++i) {
    const int count = library.FPDFPage_CountObjects(page);
    FPDF_PAGEOBJECT last = count > 0 ? library.FPDFPage_GetObject(page, count - 1) : nullptr;
    if (last == nullptr || !library.FPDFPage_RemoveObject(page, last)) {
      // Objects already taken have no owner, so they are handed back to the page before giving up.
      for (FPDF_PAGEOBJECT object : taken) library.FPDFPage_InsertObject(page, object);
      return engine_failure(object_failure("take a new object off the page"));
    }
    taken.push_back(last);
  }
  std::reverse(taken.begin(), taken.end());

  const std::vector<std::size_t> removed = sorted_unique(removal);
  std::vector<std::size_t> adjusted(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Counts the removed indices strictly below the slot, so a slot that was itself removed keeps
    // its place. With 1, 2 and 3 removed, slots 1 and 4 both become 1.
    const auto below = std::lower_bound(removed.begin(), removed.end(), slots[i]) - removed.begin();
    adjusted[i] = slots[i] - static_cast<std::size_t>(below);
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Stable, so new objects sharing a place stay in creation order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return adjusted[a] < adjusted[b]; });

  for (std::size_t k = 0; k < n; ++k) {
    FPDF_PAGEOBJECT object = taken[order[k]];
    // The k objects placed before this one have pushed the rest up by k: two objects both adjusted
    // to 1 go to 1 and 2.
    const std::size_t at = adjusted[order[k]] + k;
    const auto count = static_cast<std::size_t>(std::max(library.FPDFPage_CountObjects(page), 0));
    bool placed = true;
    // A slot beyond the end is appended instead.
    if (at > count) {
      library.FPDFPage_InsertObject(page, object);
    } else {
      placed = library.FPDFPage_InsertObjectAtIndex(page, object, at) != 0;
    }
    if (!placed) {
      // The refused object and those still waiting belong to no page and are freed; the ones
      // already placed stay.
      for (std::size_t rest = k; rest < n; ++rest) library.FPDFPageObj_Destroy(taken[order[rest]]);
      return engine_failure(object_failure("put a new object back into the page"));
    }
  }
  return {};
}

}  // namespace pdf_engine
