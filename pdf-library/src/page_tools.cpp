// Adding, deleting, moving and importing pages.
#include <algorithm>
#include <cmath>
#include <vector>

#include "document_handle.hpp"
#include "guarded_call.hpp"
#include "page_handle.hpp"
#include "page_map.hpp"

using namespace folvane_pdf;

namespace {

// Everything an imported page takes along, in MuPDF-only data (no C++ objects), so that it can
// live inside the fz_try of the import.
struct ImportJob {
  pdf_document* src;
  pdf_document* dst;
  // One map serves the whole job, so a font or image that several pages refer to is copied once
  // and the copies point at the same new object. It stays null until the guarded part of the
  // import makes it.
  pdf_graft_map* map;
  // An index may be listed more than once, and each listing gets its own new page.
  const int* src_indices;   // source page index of each imported page
  // Entries stay null until their page is made. Each one filled in holds a reference that the
  // import drops at its end.
  pdf_obj** new_pages;      // the new page of each, once made
  int count;
};

// The destination page for a source page object, or nullptr when that page is not imported.
pdf_obj* imported_page_for(fz_context* ctx, const ImportJob& job, pdf_obj* src_page) {
  if (!pdf_is_indirect(ctx, src_page)) return nullptr;
  const int number = pdf_to_num(ctx, src_page);
  // Pages are matched by object number and the first match wins: with source pages {2, 2}
  // imported, a link to page 2 leads to the first of the two copies. The result is borrowed from
  // the job, so callers must not drop it.
  for (int i = 0; i < job.count; ++i) {
    if (job.new_pages[i] != nullptr &&
        pdf_to_num(ctx, pdf_lookup_page_obj(ctx, job.src, job.src_indices[i])) == number) {
      return job.new_pages[i];
    }
  }
  return nullptr;
}

bool is_page_object(fz_context* ctx, pdf_obj* obj) {
  return pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Page));
}

// An explicit destination [page /XYZ ...]: the page is replaced by its imported copy. Returns
// nullptr when the target page was not imported (the link then has no destination).
pdf_obj* copy_destination(fz_context* ctx, const ImportJob& job, pdf_obj* dest) {
  // A named destination is a name or a string, not an array, and is copied as it stands.
  if (!pdf_is_array(ctx, dest)) return pdf_graft_mapped_object(ctx, job.map, dest);
  pdf_obj* target = pdf_array_get(ctx, dest, 0);
  // An array that does not start with a page dictionary, such as one that gives a page number, has
  // no page to replace and is copied whole.
  if (!is_page_object(ctx, target)) return pdf_graft_mapped_object(ctx, job.map, dest);
  pdf_obj* page = imported_page_for(ctx, job, target);
  // Grafting the array as it is would pull the unimported page, and through its Parent the
  // source's page tree, into the destination.
  if (page == nullptr) return nullptr;
  pdf_obj* copy = pdf_new_array(ctx, job.dst, pdf_array_len(ctx, dest));
  fz_try(ctx) {
    pdf_array_push(ctx, copy, page);
    // Slot 0 already holds the new page, so [page /XYZ 72 700 0] becomes [new page /XYZ 72 700 0].
    for (int i = 1; i < pdf_array_len(ctx, dest); ++i) {
      pdf_array_push_drop(ctx, copy, pdf_graft_mapped_object(ctx, job.map, pdf_array_get(ctx, dest, i)));
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  return copy;
}

// A link action: GoTo actions get their destination mapped, other actions are copied.
pdf_obj* copy_action(fz_context* ctx, const ImportJob& job, pdf_obj* action) {
  if (!pdf_is_dict(ctx, action) || !pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo))) {
    return pdf_graft_mapped_object(ctx, job.map, action);
  }
  pdf_obj* dest = copy_destination(ctx, job, pdf_dict_get(ctx, action, PDF_NAME(D)));
  // Null travels up to copy_annotation, which then leaves out the action but keeps the annotation.
  if (dest == nullptr) return nullptr;
  // The copy holds S and D alone; other keys of a GoTo action are not carried over.
  pdf_obj* copy = pdf_new_dict(ctx, job.dst, 2);
  pdf_dict_put(ctx, copy, PDF_NAME(S), PDF_NAME(GoTo));
  pdf_dict_put_drop(ctx, copy, PDF_NAME(D), dest);
  return copy;
}

// Field keys a widget inherits from its field hierarchy; the copy carries them itself, since
// the hierarchy (which reaches other pages) stays behind.
pdf_obj* const kInheritedFieldKeys[] = {PDF_NAME(FT), PDF_NAME(Ff), PDF_NAME(V), PDF_NAME(DV),
                                        PDF_NAME(DA), PDF_NAME(Q), PDF_NAME(T), PDF_NAME(Opt),
                                        PDF_NAME(MaxLen)};

// Copies one annotation for the new page. Page references are mapped; parents, pop-ups and
// replies are left behind because they lead to other pages and the whole source page tree.
pdf_obj* copy_annotation(fz_context* ctx, const ImportJob& job, pdf_obj* annot, pdf_obj* new_page) {
  if (!pdf_is_dict(ctx, annot)) return nullptr;
  pdf_obj* subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
  if (pdf_name_eq(ctx, subtype, PDF_NAME(Popup))) return nullptr;
  const bool widget = pdf_name_eq(ctx, subtype, PDF_NAME(Widget));
  pdf_obj* copy = pdf_new_dict(ctx, job.dst, pdf_dict_len(ctx, annot));
  fz_try(ctx) {
    for (int i = 0; i < pdf_dict_len(ctx, annot); ++i) {
      pdf_obj* key = pdf_dict_get_key(ctx, annot, i);
      pdf_obj* value = pdf_dict_get_val(ctx, annot, i);
      // P is skipped with the others because grafting it would copy the source page again; it is
      // set to the new page below.
      if (pdf_name_eq(ctx, key, PDF_NAME(Parent)) || pdf_name_eq(ctx, key, PDF_NAME(Popup)) ||
          pdf_name_eq(ctx, key, PDF_NAME(IRT)) || pdf_name_eq(ctx, key, PDF_NAME(P))) {
        continue;
      }
      pdf_obj* copied = nullptr;
      if (pdf_name_eq(ctx, key, PDF_NAME(Dest))) {
        copied = copy_destination(ctx, job, value);
      } else if (pdf_name_eq(ctx, key, PDF_NAME(A))) {
        copied = copy_action(ctx, job, value);
      } else {
        copied = pdf_graft_mapped_object(ctx, job.map, value);
      }
      // A null here is a destination or action whose page was not imported, so the key is dropped
      // rather than written empty.
      if (copied != nullptr) pdf_dict_put_drop(ctx, copy, key, copied);
    }
    if (widget) {
      for (pdf_obj* key : kInheritedFieldKeys) {
        // A value the widget holds itself was copied above and wins over an inherited one.
        if (pdf_dict_get(ctx, copy, key) != nullptr) continue;
        // The search starts at the source annotation, which still has its Parent, and takes the
        // nearest value. For T that is the closest ancestor's partial name, not the full dotted
        // one.
        pdf_obj* value = pdf_dict_get_inheritable(ctx, annot, key);
        if (value != nullptr) pdf_dict_put_drop(ctx, copy, key, pdf_graft_mapped_object(ctx, job.map, value));
      }
    }
    pdf_dict_put(ctx, copy, PDF_NAME(P), new_page);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  // The annotation becomes an object of its own, and the caller gets a reference to it that it has
  // to drop.
  return pdf_add_object_drop(ctx, job.dst, copy);
}

// Page attributes that PDF lets a page take from its ancestors in the page tree. Under its new
// parent a page would inherit other values or none, so the source's values are written into the
// page itself.
pdf_obj* const kInheritedPageKeys[] = {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox),
                                       PDF_NAME(Rotate)};

// Fills the new page's dictionary from the source page (everything but its place in the
// source's page tree), then its annotations.
void fill_imported_page(fz_context* ctx, const ImportJob& job, int which) {
  pdf_obj* src_page = pdf_lookup_page_obj(ctx, job.src, job.src_indices[which]);
  pdf_obj* new_page = job.new_pages[which];
  for (int i = 0; i < pdf_dict_len(ctx, src_page); ++i) {
    pdf_obj* key = pdf_dict_get_key(ctx, src_page, i);
    // Type is already set, Parent comes with the insertion into the destination's tree, and Annots
    // need the page mapping below. StructParents is a key into the source's own structure tree and
    // would mean nothing in the destination.
    if (pdf_name_eq(ctx, key, PDF_NAME(Parent)) || pdf_name_eq(ctx, key, PDF_NAME(Annots)) ||
        pdf_name_eq(ctx, key, PDF_NAME(B)) || pdf_name_eq(ctx, key, PDF_NAME(StructParents)) ||
        pdf_name_eq(ctx, key, PDF_NAME(Type))) {
      continue;
    }
    pdf_dict_put_drop(ctx, new_page, key, pdf_graft_mapped_object(ctx, job.map, pdf_dict_get_val(ctx, src_page, i)));
  }
  for (pdf_obj* key : kInheritedPageKeys) {
    if (pdf_dict_get(ctx, new_page, key) != nullptr) continue;
    pdf_obj* value = pdf_dict_get_inheritable(ctx, src_page, key);
    if (value != nullptr) pdf_dict_put_drop(ctx, new_page, key, pdf_graft_mapped_object(ctx, job.map, value));
  }
  pdf_obj* annots = pdf_dict_get(ctx, src_page, PDF_NAME(Annots));
  if (pdf_is_array(ctx, annots)) {
    // The length is only a size hint: annotations that are not copied leave no gap, so the new
    // array can be shorter than the source's, or empty.
    pdf_obj* copies = pdf_dict_put_array(ctx, new_page, PDF_NAME(Annots), pdf_array_len(ctx, annots));
    for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
      pdf_obj* copy = copy_annotation(ctx, job, pdf_array_get(ctx, annots, i), new_page);
      if (copy != nullptr) pdf_array_push_drop(ctx, copies, copy);
    }
  }
}

void mark_deleted(DocumentHandle& doc, int number) {
  // Several handles can be open on one page, so the loop does not stop at the first match. Handles
  // are matched by object number since indices shift when pages go.
  for (PageHandle* page : doc.open_pages) {
    if (page->page_obj != nullptr && pdf_to_num(doc.ctx, page->page_obj) == number) page->deleted = true;
  }
}

}  // namespace

extern "C" {

FPDF_BOOL FPDF_ImportPagesByIndex(FPDF_DOCUMENT dest_doc, FPDF_DOCUMENT src_doc,
                                  const int* page_indices, unsigned long length, int index) {
  // All arguments are checked before the destination is touched, so one bad index refuses the
  // whole import.
  return api_call<FPDF_BOOL>(0, [&]() -> FPDF_BOOL {
    DocumentHandle* dst = from_handle(dest_doc);
    DocumentHandle* src = from_handle(src_doc);
    if (dst == nullptr || src == nullptr || dst == src) return 0;
    const int src_count = FPDF_GetPageCount(src_doc);
    const int dst_count = FPDF_GetPageCount(dest_doc);
    std::vector<int> indices;
    // Without a list, every source page is imported in order and `length` is ignored.
    if (page_indices == nullptr) {
      for (int i = 0; i < src_count; ++i) indices.push_back(i);
    } else {
      // Repeats are allowed, but the list is bounded before it is copied: a source of 4 pages
      // accepts at most 4 * 64 + 64 = 320 entries.
      if (length > static_cast<unsigned long>(src_count) * 64 + 64) return 0;
      indices.assign(page_indices, page_indices + length);
    }
    if (indices.empty()) return 0;
    for (int i : indices) {
      if (i < 0 || i >= src_count) return 0;
    }
    // A position outside the document means the end, not an error.
    if (index < 0 || index > dst_count) index = dst_count;
    // The vectors live outside the guarded call, and the job sees only their raw pointers, because
    // a MuPDF error jumps out without running C++ destructors.
    std::vector<pdf_obj*> new_pages(indices.size(), nullptr);
    fz_context* ctx = dst->ctx;
    PageTreeChange change(*dst);
    ImportJob job{src->doc, dst->doc, nullptr, indices.data(), new_pages.data(),
                  static_cast<int>(indices.size())};
    const bool ok = guarded_call(ctx, [&]() noexcept {
      job.map = pdf_new_graft_map(ctx, dst->doc);
      // Every new page exists before any is filled, so links between imported pages resolve.
      for (int i = 0; i < job.count; ++i) {
        pdf_obj* page = pdf_new_dict(ctx, dst->doc, 8);
        fz_try(ctx) {
          pdf_dict_put(ctx, page, PDF_NAME(Type), PDF_NAME(Page));
          job.new_pages[i] = pdf_add_object(ctx, dst->doc, page);
        }
        // The document and the new_pages entry hold the page from here on, so the local reference
        // goes whether or not the adding worked.
        fz_always(ctx) pdf_drop_obj(ctx, page);
        fz_catch(ctx) fz_rethrow(ctx);
      }
      for (int i = 0; i < job.count; ++i) fill_imported_page(ctx, job, i);
      // Adding i keeps the listed order: three pages imported at 2 land at 2, 3 and 4.
      for (int i = 0; i < job.count; ++i) pdf_insert_page(ctx, dst->doc, index + i, job.new_pages[i]);
    });
    // This cleanup also runs after a failure, when the map and some entries may still be null;
    // MuPDF's drop functions accept that.
    pdf_drop_graft_map(ctx, job.map);
    for (pdf_obj* page : new_pages) pdf_drop_obj(ctx, page);
    return ok ? 1 : 0;
  });
}

// Moves the listed pages, in the order listed, so that the first lands at dest_page_index.
// The page objects themselves move, so links, outlines and fields that point at them still do.
FPDF_BOOL FPDF_MovePages(FPDF_DOCUMENT document, const int* page_indices,
                         unsigned long page_indices_len, int dest_page_index) {
  return api_call<FPDF_BOOL>(0, [&]() -> FPDF_BOOL {
    DocumentHandle* doc = from_handle(document);
    if (doc == nullptr || page_indices == nullptr || page_indices_len == 0) return 0;
    const int count = FPDF_GetPageCount(document);
    if (page_indices_len > static_cast<unsigned long>(count)) return 0;
    std::vector<int> indices(page_indices, page_indices + page_indices_len);
    // The sorted copy serves the checks and the deletion, while `indices` keeps the order the
    // caller asked for.
    std::vector<int> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.front() < 0 || sorted.back() >= count ||
        std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
      return 0;
    }
    const int moved = static_cast<int>(indices.size());
    // The target position counts in the document without the moved pages: moving 2 of 4 pages
    // allows 0 to 2.
    if (dest_page_index < 0 || dest_page_index > count - moved) return 0;
    std::vector<pdf_obj*> pages(indices.size(), nullptr);
    fz_context* ctx = doc->ctx;
    PageTreeChange change(*doc);
    pdf_obj** page_list = pages.data();
    const int* order = indices.data();
    const int* descending = sorted.data();
    const bool ok = guarded_call(ctx, [&]() noexcept {
      // All pages are looked up before any is deleted, while the indices still hold, and each is
      // kept so that it outlives its removal from the tree.
      for (int i = 0; i < moved; ++i) page_list[i] = pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, doc->doc, order[i]));
      // Deleting from the highest index down leaves the lower ones valid. Moving {3, 1} of 4 pages
      // to 0 deletes 3, then 1, leaves 0 and 2, and ends as 3, 1, 0, 2.
      for (int i = moved - 1; i >= 0; --i) pdf_delete_page(ctx, doc->doc, descending[i]);
      for (int i = 0; i < moved; ++i) pdf_insert_page(ctx, doc->doc, dest_page_index + i, page_list[i]);
    });
    for (pdf_obj* page : pages) pdf_drop_obj(ctx, page);
    return ok ? 1 : 0;
  });
}

FPDF_PAGE FPDFPage_New(FPDF_DOCUMENT document, int page_index, double width, double height) {
  return api_call<FPDF_PAGE>(nullptr, [&]() -> FPDF_PAGE {
    DocumentHandle* doc = from_handle(document);
    // NaN and infinite sizes are refused along with zero, negative and very large ones; the limit
    // is 14400 * 100 = 1440000 units a side.
    if (doc == nullptr || !std::isfinite(width) || !std::isfinite(height) || width <= 0 ||
        height <= 0 || width > 14400 * 100 || height > 14400 * 100) {
      return nullptr;
    }
    const int count = FPDF_GetPageCount(document);
    if (page_index < 0 || page_index > count) page_index = count;
    fz_context* ctx = doc->ctx;
    const fz_rect box{0, 0, static_cast<float>(width), static_cast<float>(height)};
    pdf_obj* page_obj = nullptr;
    pdf_obj* resources = nullptr;
    fz_buffer* contents = nullptr;
    PageTreeChange change(*doc);
    const bool ok = guarded_call(ctx, [&]() noexcept {
      resources = pdf_new_dict(ctx, doc->doc, 1);
      contents = fz_new_buffer(ctx, 1);
      // This only makes the page object; it joins the page tree with the insertion that follows.
      page_obj = pdf_add_page(ctx, doc->doc, box, 0, resources, contents);
      pdf_insert_page(ctx, doc->doc, page_index, page_obj);
    });
    pdf_drop_obj(ctx, resources);
    fz_drop_buffer(ctx, contents);
    if (!ok) {
      // The insertion can fail after the page object was made, so its reference is dropped here.
      // On success it passes to the handle instead.
      pdf_drop_obj(ctx, page_obj);
      return nullptr;
    }
    auto* page = new PageHandle;
    page->document = doc;
    page->page_obj = page_obj;
    // mark_deleted finds the handle through this list when its page is deleted later.
    doc->open_pages.push_back(page);
    return to_handle(page);
  });
}

void FPDFPage_Delete(FPDF_DOCUMENT document, int page_index) {
  api_call_void([&] {
    DocumentHandle* doc = from_handle(document);
    if (doc == nullptr || page_index < 0) return;
    fz_context* ctx = doc->ctx;
    int number = -1;
    PageTreeChange change(*doc);
    const bool ok = guarded_call(ctx, [&]() noexcept {
      // This leaves only the inner function. `number` stays -1, so no handle is marked.
      if (page_index >= pdf_count_pages(ctx, doc->doc)) return;
      // The number has to be read before the deletion, after which the same index means the
      // following page.
      number = pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc->doc, page_index));
      pdf_delete_page(ctx, doc->doc, page_index);
    });
    if (ok && number > 0) mark_deleted(*doc, number);
  });
}

}
