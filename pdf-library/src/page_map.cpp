// Building and reading the page map.
#include "page_map.hpp"

#include <new>

#include "guarded_call.hpp"

namespace folvane_pdf {

namespace {

constexpr int kMaxTreeDepth = 64;

// What one walk of the tree fills; plain data, because MuPDF may leave the walk by longjmp.
struct TreeWalk {
  int* numbers;      // room for `room` object numbers and generations
  int* generations;
  int room;
  int found = 0;
  long nodes_left;   // how many tree nodes may still be visited: a cycle runs out of them
  bool clean = true;
};

bool is_tree_node(fz_context* ctx, pdf_obj* kid) {
  pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
  return pdf_name_eq(ctx, type, PDF_NAME(Pages)) ||
         (type == nullptr && pdf_dict_get(ctx, kid, PDF_NAME(Kids)) != nullptr);
}

// Collects the pages below `node` in order, as MuPDF's own lookup counts them: a node with
// kids is a node, anything else a page; each node's /Count must match what is below it.
void walk_node(fz_context* ctx, pdf_obj* node, int depth, TreeWalk& walk) {
  if (!walk.clean) return;
  if (depth > kMaxTreeDepth || --walk.nodes_left < 0) {
    walk.clean = false;
    return;
  }
  const int before = walk.found;
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  const int n = pdf_array_len(ctx, kids);
  for (int i = 0; i < n && walk.clean; ++i) {
    pdf_obj* kid = pdf_array_get(ctx, kids, i);
    if (is_tree_node(ctx, kid)) {
      walk_node(ctx, kid, depth + 1, walk);
    } else if (!pdf_is_indirect(ctx, kid) || !pdf_is_dict(ctx, kid) || walk.found >= walk.room) {
      walk.clean = false;
    } else {
      walk.numbers[walk.found] = pdf_to_num(ctx, kid);
      walk.generations[walk.found++] = pdf_to_gen(ctx, kid);
    }
  }
  if (walk.clean && pdf_dict_get_int(ctx, node, PDF_NAME(Count)) != walk.found - before) walk.clean = false;
}

// Builds the map once after each change of the tree; leaves it empty when the tree does not
// map cleanly.
void ensure_map(DocumentHandle& document) {
  PageMapState& map = document.page_map;
  if (map.tried) return;
  map.tried = true;
  map.numbers.clear();
  map.generations.clear();
  map.index_of.clear();
  fz_context* ctx = document.ctx;
  pdf_document* doc = document.doc;
  int count = 0;
  if (!guarded_call(ctx, [&]() noexcept { count = pdf_count_pages(ctx, doc); }) || count <= 0) return;
  std::vector<int> numbers(static_cast<size_t>(count));
  std::vector<int> generations(static_cast<size_t>(count));
  TreeWalk walk{numbers.data(), generations.data(), count, 0, 4L * count + 64, true};
  const bool walked = guarded_call(ctx, [&]() noexcept {
    pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    if (!pdf_is_dict(ctx, root)) {
      walk.clean = false;
      return;
    }
    walk_node(ctx, root, 0, walk);
  });
  if (!walked || !walk.clean || walk.found != count) return;
  map.index_of.reserve(numbers.size());
  for (int i = 0; i < count; ++i) {
    // A page listed twice has no single index: MuPDF's walk decides for it.
    if (!map.index_of.emplace(numbers[static_cast<size_t>(i)], i).second) {
      map.index_of.clear();
      return;
    }
  }
  map.numbers = std::move(numbers);
  map.generations = std::move(generations);
}

}  // namespace

pdf_obj* keep_page_at(DocumentHandle& document, int index) {
  fz_context* ctx = document.ctx;
  bool mapped = false;
  try {
    ensure_map(document);
    mapped = index >= 0 && static_cast<size_t>(index) < document.page_map.numbers.size();
  } catch (const std::bad_alloc&) {
    document.page_map = PageMapState{};
  }
  if (mapped) {
    const size_t slot = static_cast<size_t>(index);
    return pdf_new_indirect(ctx, document.doc, document.page_map.numbers[slot], document.page_map.generations[slot]);
  }
  return pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, document.doc, index));
}

int index_of_page(DocumentHandle& document, pdf_obj* page_obj) {
  fz_context* ctx = document.ctx;
  const int number = pdf_to_num(ctx, page_obj);
  bool mapped = false;
  int index = -1;
  try {
    ensure_map(document);
    if (!document.page_map.numbers.empty() && number > 0) {
      mapped = true;
      auto found = document.page_map.index_of.find(number);
      if (found != document.page_map.index_of.end()) index = found->second;
    }
  } catch (const std::bad_alloc&) {
    document.page_map = PageMapState{};
  }
  if (mapped) return index;
  return pdf_lookup_page_number(ctx, document.doc, page_obj);
}

void PageTreeChange::forget() noexcept {
  document_.page_map.tried = false;
  document_.page_map.numbers.clear();
  document_.page_map.generations.clear();
  document_.page_map.index_of.clear();
}

}  // namespace folvane_pdf
