#include "cut_off_pages.hpp"

#include <algorithm>

#include "open_reading.hpp"

namespace folvane_pdf {
namespace {

// Real page trees nest a few levels; a longer way up is a loop.
constexpr int kMaxClimb = 256;

// Which node lists each object among its kids, learnt node by node as the climbs reach them, so
// a node of many kids is read once, not once per kid.
struct KidLists {
  int length = 0;
  int* listed_by = nullptr;        // per object: the first node found listing it, 0 when none
  unsigned char* read = nullptr;   // per object: its kids were noted
  int* top_of_page = nullptr;      // per cut-off page: its branch's top
};

bool lists_kid(fz_context* ctx, KidLists* lists, int parent_num, pdf_obj* kids, int num) {
  if (parent_num <= 0 || parent_num >= lists->length || num <= 0 || num >= lists->length) return false;
  if (!lists->read[parent_num]) {
    lists->read[parent_num] = 1;
    const int count = pdf_array_len(ctx, kids);
    for (int i = 0; i < count; ++i) {
      const int kid = pdf_to_num(ctx, pdf_array_get(ctx, kids, i));
      if (kid > 0 && kid < lists->length && lists->listed_by[kid] == 0) lists->listed_by[kid] = parent_num;
    }
  }
  return lists->listed_by[num] == parent_num;
}

// Climbs from page `num` along /Parent; true when the way up is cut, with where and the top below.
bool climb(fz_context* ctx, pdf_obj* page, int num, const unsigned char* reached, int reached_length,
           KidLists* lists, int* cut, int* top) {
  pdf_obj* node = page;
  int node_num = num;
  for (int step = 0; step < kMaxClimb; ++step) {
    pdf_obj* parent_ref = pdf_dict_get(ctx, node, PDF_NAME(Parent));
    // No parent named: a stray page or an old root, nothing a lost node explains.
    if (!pdf_is_indirect(ctx, parent_ref)) return false;
    const int parent_num = pdf_to_num(ctx, parent_ref);
    pdf_obj* parent = pdf_resolve_indirect(ctx, parent_ref);
    pdf_obj* kids = pdf_dict_get(ctx, parent, PDF_NAME(Kids));
    if (!pdf_is_dict(ctx, parent) || pdf_is_stream(ctx, parent_ref) || !pdf_is_array(ctx, kids)) {
      *cut = parent_num;
      *top = node_num;
      return true;
    }
    // A node the tree reached lists this one no longer: an edit took it out.
    if (parent_num > 0 && parent_num < reached_length && reached[parent_num]) return false;
    if (!lists_kid(ctx, lists, parent_num, kids, node_num)) return false;
    node = parent;
    node_num = parent_num;
  }
  return false;
}

// Object `num`, or null when it cannot be read (no page to find there).
pdf_obj* load_or_null(fz_context* ctx, pdf_document* doc, int num) {
  pdf_obj* object = nullptr;
  fz_var(object);
  fz_try(ctx) { object = pdf_load_object(ctx, doc, num); }
  fz_catch(ctx) {
    fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
    fz_rethrow_if(ctx, kOpenWorkSpent);
    object = nullptr;
  }
  return object;
}

struct Branch {
  int cut;
  int top;
};

}  // namespace

void find_cut_off_pages(fz_context* ctx, pdf_document* doc, const unsigned char* reached, int reached_length,
                        CutOffPages* found) {
  Branch* branches = nullptr;
  int count = 0;
  int first_page = 0;  // the top of the linearized first page's branch
  pdf_obj* object = nullptr;
  KidLists lists;
  // An object that cannot be read must not start a rebuild of the table here: reading every
  // object is only a search.
  const int repair_attempted = doc->repair_attempted;
  doc->repair_attempted = 1;
  fz_var(branches);
  fz_var(count);
  fz_var(first_page);
  fz_var(object);
  fz_var(lists);
  fz_try(ctx) {
    const int length = pdf_xref_len(ctx, doc);
    lists.listed_by = static_cast<int*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, sizeof(int)));
    lists.read = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, 1));
    lists.top_of_page = static_cast<int*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, sizeof(int)));
    lists.length = length;
    branches = static_cast<Branch*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, sizeof(Branch)));
    for (int num = 1; num < length; ++num) {
      if (num < reached_length && reached[num]) continue;
      pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
      if (entry == nullptr || (entry->type != 'n' && entry->type != 'o')) continue;
      object = load_or_null(ctx, doc, num);
      if (pdf_is_dict(ctx, object)) {
        if (pdf_dict_get(ctx, object, PDF_NAME(Linearized)) != nullptr && found->linearized_pages == 0) {
          // Every page is an object of its own: a count past the table's size is no count.
          found->linearized_pages = std::clamp(pdf_dict_get_int(ctx, object, PDF_NAME(N)), 0, length);
          found->linearized_first = pdf_dict_get_int(ctx, object, PDF_NAME(O));
        }
        int cut = 0;
        int top = 0;
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Type)), PDF_NAME(Page)) &&
            climb(ctx, object, num, reached, reached_length, &lists, &cut, &top)) {
          branches[count++] = Branch{cut, top};
          lists.top_of_page[num] = top;
        }
      }
      pdf_drop_obj(ctx, object);
      object = nullptr;
    }
    if (found->linearized_first > 0 && found->linearized_first < length)
      first_page = lists.top_of_page[found->linearized_first];
    // One branch per top (the pages of a node that still stands share it), by object number;
    // the linearized first page's branch goes first.
    std::sort(branches, branches + count, [](const Branch& a, const Branch& b) { return a.top < b.top; });
    count = static_cast<int>(
        std::unique(branches, branches + count, [](const Branch& a, const Branch& b) { return a.top == b.top; }) -
        branches);
    for (int i = 0; i < count && first_page != 0; ++i) {
      if (branches[i].top != first_page) continue;
      const Branch first = branches[i];
      std::copy_backward(branches, branches + i, branches + i + 1);
      branches[0] = first;
      break;
    }
    found->cut = static_cast<int*>(fz_calloc(ctx, static_cast<size_t>(std::max(count, 1)), sizeof(int)));
    found->tops = pdf_new_array(ctx, doc, std::max(count, 1));
    for (int i = 0; i < count; ++i) {
      found->cut[i] = branches[i].cut;
      const int top = branches[i].top;
      pdf_array_push_drop(ctx, found->tops, pdf_new_indirect(ctx, doc, top, pdf_get_xref_entry_no_null(ctx, doc, top)->gen));
    }
    found->count = count;
  }
  fz_always(ctx) {
    doc->repair_attempted = repair_attempted;
    pdf_drop_obj(ctx, object);
    fz_free(ctx, branches);
    fz_free(ctx, lists.listed_by);
    fz_free(ctx, lists.read);
    fz_free(ctx, lists.top_of_page);
  }
  fz_catch(ctx) {
    drop_cut_off_pages(ctx, found);
    fz_rethrow(ctx);
  }
}

void drop_cut_off_pages(fz_context* ctx, CutOffPages* found) {
  fz_free(ctx, found->cut);
  pdf_drop_obj(ctx, found->tops);
  found->cut = nullptr;
  found->tops = nullptr;
  found->count = 0;
}

}  // namespace folvane_pdf
