// Page-tree and stream-length mending (see document_mending.hpp). Plain MuPDF code: it runs
// inside the caller's guarded_call, so nothing here owns a C++ object.
#include "document_mending.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cut_off_pages.hpp"
#include "hidden_objects.hpp"
#include "page_salvage.hpp"

namespace folvane_pdf {
namespace {

// Deeper page trees than this are treated as damaged (real files nest a few levels).
constexpr int kMaxTreeDepth = 256;

// The attributes a page inherits from its ancestors.
constexpr int kInheritedCount = 4;
pdf_obj* inherited_key(int index) {
  switch (index) {
    case 0: return PDF_NAME(Resources);
    case 1: return PDF_NAME(MediaBox);
    case 2: return PDF_NAME(CropBox);
    default: return PDF_NAME(Rotate);
  }
}

// Listings of a page beyond its first are shown as pages of their own, each a copy, up to this
// many per document: a file of a few megabytes can list one page millions of times, and every
// copy costs the engine memory and time in each later walk, save and undo step.
constexpr int kMaxPagesListedAgain = 250000;

// Page objects that cannot be parsed whole are salvaged at most this many per walk.
constexpr int kMaxSalvagedPages = MendReport::kMaxListed;

struct TreeWalk {
  unsigned char* seen = nullptr;  // one flag per cross-reference entry
  int seen_length = 0;
  int salvage_left = kMaxSalvagedPages;
  pdf_obj* found = nullptr;  // the pages in reading order, when collecting
  bool damaged = false;      // anything that a flat rebuild must mend
  bool missing = false;      // a kid that points at an object that does not resolve
  bool kidless = false;      // a tree node without a list of kids
  int unreadable = 0;        // kids that name an object that is no dictionary (missing, a stream)
  MendReport* report = nullptr;  // told of every page salvaged
  bool keep_seen = false;        // the caller frees `seen` (to learn what the walk reached)
  const CutOffPages* cut_off = nullptr;  // branches to walk where the tree lost their node
  int found_outside = 0;                 // pages reached through them
  int listed_again = 0;                  // listings of pages reached before
  int spare_next = 0;                    // object numbers set aside for the copies of pages
  int spare_end = 0;                     // listed again: [spare_next, spare_end)
};

// Sets aside `count` object numbers at the end of the table in one step. MuPDF grows its table
// by one entry per new object, and an allocator that cannot grow a block in place copies the
// whole table each time: hundreds of thousands of copies made opening take hours.
void set_aside_numbers(fz_context* ctx, pdf_document* doc, int count, TreeWalk* walk) {
  const int first = pdf_xref_len(ctx, doc);
  if (count <= 0 || first > PDF_MAX_OBJECT_NUMBER - count) return;
  pdf_get_incremental_xref_entry(ctx, doc, first + count - 1);
  // Free entries, as a new object's entry stands until the object is stored in it.
  for (int num = first; num < first + count; ++num) {
    pdf_xref_entry* entry = pdf_get_incremental_xref_entry(ctx, doc, num);
    entry->type = 'f';
    entry->ofs = -1;
    entry->num = num;
  }
  walk->spare_next = first;
  walk->spare_end = first + count;
}

// MuPDF counts an object's holders in 16 bits and stops counting past 32,767: such an object is
// never freed again. A value about to be held by this many more is given a copy of its own.
constexpr int kMaxHolders = 20000;

bool widely_held(fz_context* ctx, pdf_obj* obj) { return pdf_obj_refs(ctx, obj) >= kMaxHolders; }

// A copy of `value` that shares no holder count with it: containers copied one level deep,
// whatever else made anew.
pdf_obj* fresh_copy(fz_context* ctx, pdf_document* doc, pdf_obj* value) {
  if (pdf_is_indirect(ctx, value))
    return pdf_new_indirect(ctx, doc, pdf_to_num(ctx, value), pdf_to_gen(ctx, value));
  if (pdf_is_dict(ctx, value)) return pdf_copy_dict(ctx, value);
  if (pdf_is_array(ctx, value)) return pdf_copy_array(ctx, value);
  if (pdf_is_int(ctx, value)) return pdf_new_int(ctx, pdf_to_int64(ctx, value));
  if (pdf_is_real(ctx, value)) return pdf_new_real(ctx, pdf_to_real(ctx, value));
  if (pdf_is_string(ctx, value)) return pdf_new_string(ctx, pdf_to_str_buf(ctx, value), pdf_to_str_len(ctx, value));
  if (pdf_is_name(ctx, value)) return pdf_new_name(ctx, pdf_to_name(ctx, value));
  return pdf_keep_obj(ctx, value);  // null and booleans are not counted
}

// Every entry of `from` into `to`, keys (made from their text) and values fresh copies.
void copy_fresh_entries(fz_context* ctx, pdf_document* doc, pdf_obj* from, pdf_obj* to) {
  const int length = pdf_dict_len(ctx, from);
  for (int i = 0; i < length; ++i) {
    pdf_dict_puts_drop(ctx, to, pdf_to_name(ctx, pdf_dict_get_key(ctx, from, i)),
                       fresh_copy(ctx, doc, pdf_dict_get_val(ctx, from, i)));
  }
}

// Page object `num` (`page`) in place of itself with keys and values of its own, once a copy of
// it made for every further listing would share any of them with too many others. `page` is
// freed by it.
void renew_widely_shared_page(fz_context* ctx, pdf_document* doc, int num, pdf_obj* page) {
  const int length = pdf_dict_len(ctx, page);
  bool renew = false;
  for (int i = 0; i < length && !renew; ++i)
    renew = widely_held(ctx, pdf_dict_get_key(ctx, page, i)) || widely_held(ctx, pdf_dict_get_val(ctx, page, i));
  if (!renew) return;
  pdf_obj* renewed = pdf_new_dict(ctx, doc, length);
  fz_try(ctx) {
    copy_fresh_entries(ctx, doc, page, renewed);
    pdf_update_object(ctx, doc, num, renewed);
  }
  fz_always(ctx) pdf_drop_obj(ctx, renewed);
  fz_catch(ctx) fz_rethrow(ctx);
}

// A new indirect object holding `dict` (dropped), numbered from the set-aside numbers while any
// are left.
pdf_obj* add_object_drop(fz_context* ctx, pdf_document* doc, pdf_obj* dict, TreeWalk* walk) {
  if (walk->spare_next >= walk->spare_end) return pdf_add_object_drop(ctx, doc, dict);
  const int num = walk->spare_next++;
  fz_try(ctx) pdf_update_object(ctx, doc, num, dict);
  fz_always(ctx) pdf_drop_obj(ctx, dict);
  fz_catch(ctx) fz_rethrow(ctx);
  return pdf_new_indirect(ctx, doc, num, 0);
}

bool is_leaf(fz_context* ctx, pdf_obj* node) {
  pdf_obj* type = pdf_dict_get(ctx, node, PDF_NAME(Type));
  if (pdf_name_eq(ctx, type, PDF_NAME(Page))) return true;
  if (pdf_name_eq(ctx, type, PDF_NAME(Pages))) return false;
  return !pdf_is_array(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids)));
}

int walk_tree(fz_context* ctx, pdf_document* doc, pdf_obj* ref, TreeWalk* walk, int depth,
              pdf_obj** inherited);

// Walks the cut-off branches whose way up ended at object `cut` (every branch when `cut` is 0),
// in their order, where the node they lost stood.
int walk_cut_off(fz_context* ctx, pdf_document* doc, int cut, TreeWalk* walk, int depth,
                 pdf_obj** inherited) {
  const CutOffPages* cut_off = walk->cut_off;
  if (cut_off == nullptr || depth >= kMaxTreeDepth) return 0;
  int pages = 0;
  for (int i = 0; i < cut_off->count; ++i) {
    if (cut != 0 && cut_off->cut[i] != cut) continue;
    pdf_obj* top = pdf_array_get(ctx, cut_off->tops, i);
    const int num = pdf_to_num(ctx, top);
    if (num > 0 && num < walk->seen_length && walk->seen[num]) continue;  // walked already
    pages += walk_tree(ctx, doc, top, walk, depth + 1, inherited);
  }
  walk->found_outside += pages;
  return pages;
}

// The number of pages under `ref`. When collecting, a page gets the inherited attributes it
// lacks and is appended to walk->found.
int walk_tree(fz_context* ctx, pdf_document* doc, pdf_obj* ref, TreeWalk* walk, int depth,
              pdf_obj** inherited) {
  pdf_obj* node = pdf_resolve_indirect(ctx, ref);
  // Salvaged only once the table was rebuilt from the file: a later rebuild (MuPDF makes one
  // when any object is found elsewhere than its entry says) would drop the salvaged object.
  if (!pdf_is_dict(ctx, node) && pdf_is_indirect(ctx, ref) && walk->salvage_left > 0 &&
      doc->repair_attempted) {
    --walk->salvage_left;
    if (salvage_page(ctx, doc, pdf_to_num(ctx, ref))) {
      node = pdf_resolve_indirect(ctx, ref);
      MendReport* report = walk->report;
      if (report != nullptr && report->salvaged_count < MendReport::kMaxListed)
        report->salvaged[report->salvaged_count++] = pdf_to_num(ctx, ref);
    }
  }
  // A stream's dictionary is no page or tree node, although MuPDF would read it as one.
  if (!pdf_is_dict(ctx, node) || pdf_is_stream(ctx, ref)) {
    walk->damaged = true;
    if (!pdf_is_indirect(ctx, ref)) return 0;
    walk->missing = true;
    // A lost tree node: the pages found below it stand in its place.
    const int found = walk_cut_off(ctx, doc, pdf_to_num(ctx, ref), walk, depth, inherited);
    if (found == 0) ++walk->unreadable;
    return found;
  }
  if (pdf_is_indirect(ctx, ref)) {
    const int num = pdf_to_num(ctx, ref);
    if (num > 0 && num < walk->seen_length && walk->seen[num] && is_leaf(ctx, node)) {
      // A page listed again is shown again, as other readers show it; it is written as a page of
      // its own, so that each listing can change apart from the others.
      walk->damaged = true;
      if (++walk->listed_again > kMaxPagesListedAgain)
        fz_throw(ctx, FZ_ERROR_MEMORY, "a page listed more times than the engine keeps");
      if (walk->found != nullptr) {
        pdf_obj* copy = pdf_copy_dict(ctx, node);
        pdf_array_push_drop(ctx, walk->found, add_object_drop(ctx, doc, copy, walk));
        renew_widely_shared_page(ctx, doc, num, node);  // `node` may be freed
      }
      return 1;
    }
    if (num <= 0 || num >= walk->seen_length || walk->seen[num]) {
      walk->damaged = true;  // a loop, or a node reached twice
      return 0;
    }
    walk->seen[num] = 1;
  } else {
    walk->damaged = true;  // tree nodes must be indirect objects
  }

  // A page or tree node whose /Type is missing or misspelt (a flipped bit turns /Pages into
  // /Pagex) is read by what it holds, but written as it is other readers warn about it.
  const bool leaf = is_leaf(ctx, node);
  if (!pdf_name_eq(ctx, pdf_dict_get(ctx, node, PDF_NAME(Type)), leaf ? PDF_NAME(Page) : PDF_NAME(Pages)))
    walk->damaged = true;
  if (leaf) {
    if (walk->found != nullptr) {
      for (int i = 0; i < kInheritedCount; ++i) {
        if (inherited[i] != nullptr && !pdf_dict_get(ctx, node, inherited_key(i))) {
          // The pages after this one under the same node share this page's copy.
          if (widely_held(ctx, inherited[i])) {
            pdf_dict_put_drop(ctx, node, inherited_key(i), fresh_copy(ctx, doc, inherited[i]));
            inherited[i] = pdf_dict_get(ctx, node, inherited_key(i));
          } else {
            pdf_dict_put(ctx, node, inherited_key(i), inherited[i]);
          }
        }
      }
      if (!pdf_is_indirect(ctx, ref)) {
        pdf_obj* made = pdf_add_object(ctx, doc, node);
        pdf_array_push_drop(ctx, walk->found, made);
      } else {
        pdf_array_push(ctx, walk->found, ref);
      }
    }
    return 1;
  }
  if (depth >= kMaxTreeDepth) {
    walk->damaged = true;
    return 0;
  }

  pdf_obj* passed[kInheritedCount];
  for (int i = 0; i < kInheritedCount; ++i) {
    pdf_obj* own = pdf_dict_get(ctx, node, inherited_key(i));
    passed[i] = own != nullptr ? own : inherited[i];
  }
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  const int kid_count = pdf_array_len(ctx, kids);
  int pages = 0;
  for (int i = 0; i < kid_count; ++i) {
    pages += walk_tree(ctx, doc, pdf_array_get(ctx, kids, i), walk, depth + 1, passed);
  }
  if (!pdf_is_array(ctx, kids)) {
    walk->kidless = true;
    if (pdf_is_indirect(ctx, ref)) pages += walk_cut_off(ctx, doc, pdf_to_num(ctx, ref), walk, depth, passed);
  }
  pdf_obj* count = pdf_dict_get(ctx, node, PDF_NAME(Count));
  if (!pdf_is_int(ctx, count) || pdf_to_int(ctx, count) != pages) walk->damaged = true;
  return pages;
}

// Walks the tree from the catalogue's /Pages; the flags say what is wrong.
int walk_pages(fz_context* ctx, pdf_document* doc, TreeWalk* walk) {
  // A catalogue MuPDF cannot read whole (a flipped byte where a key should stand) is salvaged as a
  // page is, and only once the table was rebuilt from the file, for the same reason.
  pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  if (pdf_is_indirect(ctx, catalog) && !pdf_is_dict(ctx, pdf_resolve_indirect(ctx, catalog))) {
    bool salvaged = false;
    if (doc->repair_attempted && walk->salvage_left > 0) {
      --walk->salvage_left;
      salvaged = salvage_page(ctx, doc, pdf_to_num(ctx, catalog));
    }
    if (!salvaged) {
      walk->damaged = true;
      walk->missing = true;  // the table is rebuilt from the file first
    }
  }
  pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
  pdf_obj* none[kInheritedCount] = {nullptr, nullptr, nullptr, nullptr};
  walk->seen_length = pdf_xref_len(ctx, doc);
  walk->seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(walk->seen_length) + 1, 1));
  int pages = 0;
  fz_try(ctx) {
    if (pdf_is_dict(ctx, pdf_resolve_indirect(ctx, root)) &&
        is_leaf(ctx, pdf_resolve_indirect(ctx, root))) {
      walk->damaged = true;  // the catalogue names a page instead of a page tree
    }
    pages = walk_tree(ctx, doc, root, walk, 0, none);
    // A tree that gives no page at all: every page found cut off from it is shown.
    if (pages == 0) pages = walk_cut_off(ctx, doc, 0, walk, 0, none);
  }
  fz_always(ctx) {
    if (!walk->keep_seen) {
      fz_free(ctx, walk->seen);
      walk->seen = nullptr;
    }
  }
  fz_catch(ctx) {
    fz_free(ctx, walk->seen);
    walk->seen = nullptr;
    fz_rethrow(ctx);
  }
  return pages;
}

// A page found may still name an object the damage took, whose number the rebuilt table no
// longer reaches (a content stream lost with a chunk of the file): the table is grown past it, so
// a new object does not take that number and the page does not name the new page tree as its
// content.
void reach_numbers_pages_name(fz_context* ctx, pdf_document* doc, pdf_obj* pages) {
  int highest = 0;
  const auto note = [&](pdf_obj* value) {
    if (pdf_is_indirect(ctx, value)) highest = std::max(highest, pdf_to_num(ctx, value));
  };
  for (int i = 0; i < pdf_array_len(ctx, pages); ++i) {
    pdf_obj* page = pdf_resolve_indirect(ctx, pdf_array_get(ctx, pages, i));
    for (int key = 0; key < pdf_dict_len(ctx, page); ++key) {
      pdf_obj* value = pdf_dict_get_val(ctx, page, key);
      note(value);
      for (int item = 0; item < pdf_array_len(ctx, value); ++item) note(pdf_array_get(ctx, value, item));
    }
  }
  const int first = pdf_xref_len(ctx, doc);
  if (highest < first || highest >= PDF_MAX_OBJECT_NUMBER) return;
  pdf_get_incremental_xref_entry(ctx, doc, highest);
  for (int num = first; num <= highest; ++num) {
    pdf_xref_entry* entry = pdf_get_incremental_xref_entry(ctx, doc, num);
    entry->type = 'f';
    entry->ofs = -1;
    entry->num = num;
  }
}

// One flat page tree over the pages found, under a new /Pages object; the cut-off branches
// stand where their lost node stood. `report` learns what was left out and what was found.
// `listed_again` is how many listings of pages reached before the check's walk found.
void rebuild_flat(fz_context* ctx, pdf_document* doc, const CutOffPages* cut_off, int listed_again,
                  MendReport* report) {
  TreeWalk walk;
  walk.cut_off = cut_off;
  pdf_obj* tree = nullptr;
  pdf_obj* tree_ref = nullptr;
  pdf_obj* parent = nullptr;  // the /Parent the pages are given
  int pages = 0;
  fz_var(tree);
  fz_var(tree_ref);
  fz_var(parent);
  fz_var(pages);
  fz_try(ctx) {
    walk.found = pdf_new_array(ctx, doc, 8);
    set_aside_numbers(ctx, doc, listed_again, &walk);
    walk_pages(ctx, doc, &walk);
    // With no page found the tree becomes empty, and opening says the PDF has no pages
    // rather than listing pages that cannot be shown or saved.
    pages = pdf_array_len(ctx, walk.found);
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    if (pdf_is_dict(ctx, catalog)) {
      reach_numbers_pages_name(ctx, doc, walk.found);
      tree = pdf_new_dict(ctx, doc, 3);
      pdf_dict_put(ctx, tree, PDF_NAME(Type), PDF_NAME(Pages));
      pdf_dict_put(ctx, tree, PDF_NAME(Kids), walk.found);
      pdf_dict_put_int(ctx, tree, PDF_NAME(Count), pages);
      tree_ref = pdf_add_object(ctx, doc, tree);
      parent = pdf_keep_obj(ctx, tree_ref);
      for (int i = 0; i < pages; ++i) {
        if (widely_held(ctx, parent)) {
          pdf_drop_obj(ctx, parent);
          parent = nullptr;
          parent = fresh_copy(ctx, doc, tree_ref);
        }
        pdf_obj* page = pdf_array_get(ctx, walk.found, i);
        pdf_dict_put(ctx, page, PDF_NAME(Parent), parent);
        pdf_dict_put(ctx, page, PDF_NAME(Type), PDF_NAME(Page));
      }
      pdf_dict_put(ctx, catalog, PDF_NAME(Pages), tree_ref);
    }
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, parent);
    pdf_drop_obj(ctx, tree_ref);
    pdf_drop_obj(ctx, tree);
    pdf_drop_obj(ctx, walk.found);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  if (report == nullptr) return;
  report->unreadable = walk.unreadable;
  report->found_outside = walk.found_outside;
  // A linearized file says how many pages it has: when the tree was lost, the pages found may
  // fall short of it, and those are lost.
  if (walk.found_outside > 0 && cut_off->linearized_pages > pages)
    report->unreadable = std::max(report->unreadable, cut_off->linearized_pages - pages);
}

// Where the stream's data ends: the "endstream" keyword after its start, less the line end
// before it; -1 when there is none.
int64_t length_to_endstream(const unsigned char* bytes, size_t size, int64_t start) {
  static constexpr char kKeyword[] = "endstream";
  constexpr size_t kKeywordLength = sizeof kKeyword - 1;
  if (start < 0 || static_cast<size_t>(start) > size) return -1;
  const void* hit = nullptr;
  for (size_t at = static_cast<size_t>(start); at + kKeywordLength <= size; ++at) {
    if (bytes[at] == 'e' && std::memcmp(bytes + at, kKeyword, kKeywordLength) == 0) {
      hit = bytes + at;
      break;
    }
  }
  if (hit == nullptr) return -1;
  size_t end = static_cast<size_t>(static_cast<const unsigned char*>(hit) - bytes);
  if (end > static_cast<size_t>(start) && bytes[end - 1] == '\n') --end;
  if (end > static_cast<size_t>(start) && bytes[end - 1] == '\r') --end;
  return static_cast<int64_t>(end) - start;
}

// Gives object `num` a direct length when it is a stream from the file whose /Length refers to
// something other than a number.
void mend_stream_length(fz_context* ctx, pdf_document* doc, int num, const unsigned char* file_bytes,
                        size_t file_size) {
  pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
  // Only objects read from the file itself can be streams with a stale length; objects in
  // object streams are never streams, and new streams keep a direct length.
  if (entry == nullptr || entry->type != 'n') return;
  fz_try(ctx) {
    entry = pdf_cache_object(ctx, doc, num);
    pdf_obj* length = pdf_dict_get(ctx, entry->obj, PDF_NAME(Length));
    if (entry->stm_ofs > 0 && entry->stm_buf == nullptr && pdf_is_indirect(ctx, length)) {
      pdf_obj* value = pdf_resolve_indirect(ctx, length);
      if (!pdf_is_int(ctx, value) || pdf_to_int64(ctx, value) < 0) {
        const int64_t measured = length_to_endstream(file_bytes, file_size, entry->stm_ofs);
        pdf_dict_put_int(ctx, entry->obj, PDF_NAME(Length), measured < 0 ? 0 : measured);
      }
    }
  }
  fz_catch(ctx) {
    // An object that cannot be read is left to the writer, which writes it as null.
    fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
  }
}

}  // namespace

namespace {

// Whether an object of the file is not where its table entry says ("num gen obj" at the entry's
// offset is what MuPDF checks before reading an object).
bool table_has_misplaced_object(fz_context* ctx, pdf_document* doc) {
  if (doc->file == nullptr) return false;
  pdf_lexbuf lexbuf;
  pdf_lexbuf_init(ctx, &lexbuf, PDF_LEXBUF_SMALL);
  bool misplaced = false;
  fz_var(misplaced);
  fz_try(ctx) {
    const int count = pdf_xref_len(ctx, doc);
    for (int num = 1; num < count && !misplaced; ++num) {
      pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
      if (entry == nullptr || entry->type != 'n' || entry->obj != nullptr || entry->ofs <= 0) continue;
      fz_seek(ctx, doc->file, entry->ofs, SEEK_SET);
      const bool number = pdf_lex(ctx, doc->file, &lexbuf) == PDF_TOK_INT && lexbuf.i == num;
      const bool generation = number && pdf_lex(ctx, doc->file, &lexbuf) == PDF_TOK_INT;
      misplaced = !generation || pdf_lex(ctx, doc->file, &lexbuf) != PDF_TOK_OBJ;
    }
  }
  fz_always(ctx) { pdf_lexbuf_fin(ctx, &lexbuf); }
  fz_catch(ctx) {
    fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
    misplaced = true;
  }
  return misplaced;
}

// The pages the table MuPDF rebuilds from the file reaches, or kRebuildGivesUp when its rebuild
// gives up on the file (as it does when an object it cannot parse comes before it has seen a
// catalogue): tried on a second document over the same file, since a rebuild cannot be taken back.
constexpr int kRebuildGivesUp = -1;

// MuPDF's rebuild lists only the objects that stand in the file itself: those kept in object
// streams (a page tree often is) are listed from the streams it found. A broken object stream is
// passed over.
void list_objects_in_object_streams(fz_context* ctx, pdf_document* doc) {
  fz_try(ctx) pdf_repair_obj_stms(ctx, doc);
  fz_catch(ctx) fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
}

int pages_after_rebuild(fz_context* ctx, pdf_document* doc, const unsigned char* bytes, size_t size) {
  pdf_document* probe = nullptr;
  int pages = kRebuildGivesUp;
  fz_var(probe);
  fz_var(pages);
  fz_try(ctx) {
    probe = pdf_open_document_with_stream(ctx, doc->file);
    pdf_repair_xref(ctx, probe);
    list_objects_in_object_streams(ctx, probe);
    list_hidden_objects(ctx, probe, bytes, size);
    TreeWalk walk;
    pages = walk_pages(ctx, probe, &walk);
  }
  fz_always(ctx) { pdf_drop_document(ctx, probe); }
  fz_catch(ctx) fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
  return pages;
}

// Rebuilds the table from the file once: by MuPDF's scan, or where that gives up, from the objects'
// own headers. Either way the table is never rebuilt again.
void rebuild_table(fz_context* ctx, pdf_document* doc, const unsigned char* bytes, size_t size, bool gives_up) {
  if (gives_up) {
    doc->repair_attempted = 1;
    list_objects_by_headers(ctx, doc, bytes, size);
    return;
  }
  pdf_repair_xref(ctx, doc);
  list_objects_in_object_streams(ctx, doc);
  list_hidden_objects(ctx, doc, bytes, size);
}

// A catalogue that reads as a stream (damage ran its dictionary into the next object's data, or
// a writer made it one) is given a dictionary of its own keys as a new object: a file whose
// catalogue is a stream is written as one no other reader opens.
void catalogue_as_dictionary(fz_context* ctx, pdf_document* doc) {
  pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  if (!pdf_is_stream(ctx, catalog)) return;
  pdf_obj* keys = nullptr;
  pdf_obj* ref = nullptr;
  fz_var(keys);
  fz_var(ref);
  fz_try(ctx) {
    keys = pdf_copy_dict(ctx, pdf_resolve_indirect(ctx, catalog));
    for (pdf_obj* key : {PDF_NAME(Length), PDF_NAME(Filter), PDF_NAME(DecodeParms), PDF_NAME(F), PDF_NAME(DL)})
      pdf_dict_del(ctx, keys, key);
    ref = pdf_add_object(ctx, doc, keys);
    pdf_dict_put(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root), ref);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, ref);
    pdf_drop_obj(ctx, keys);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

void mend_page_tree(fz_context* ctx, pdf_document* doc, const unsigned char* bytes, size_t size,
                    MendReport* report) {
  // A table MuPDF already rebuilt while opening may have missed objects another reader finds.
  if (doc->repair_attempted) list_hidden_objects(ctx, doc, bytes, size);
  TreeWalk check;
  check.report = report;
  const int pages = walk_pages(ctx, doc, &check);
  // MuPDF rebuilds the table the first time it reads an object that is not where its entry
  // says (a save reads them all), and its rebuild drops every change made since opening, this
  // function's own included: the change would be lost while the save reported success. So the
  // table is rebuilt now, while nothing is changed (unless the rebuilt one would lose pages), and
  // never again after opening.
  // Where MuPDF's rebuild gives up, the objects' own headers rebuild the table instead; where a
  // damaged chunk hides the catalogue or the tree from its scan, the file's own table reads better.
  int rebuilt_pages = 0;
  bool rebuild = false;
  if (!doc->repair_attempted && (check.missing || table_has_misplaced_object(ctx, doc))) {
    rebuilt_pages = pages_after_rebuild(ctx, doc, bytes, size);
    rebuild = check.missing || rebuilt_pages == kRebuildGivesUp || rebuilt_pages >= pages;
  }
  int found = pages;
  if (rebuild) {
    // The same repair MuPDF makes when an object cannot be parsed: rebuild the table by
    // scanning the file for objects, then look again.
    rebuild_table(ctx, doc, bytes, size, rebuilt_pages == kRebuildGivesUp);
    check = TreeWalk{};
    check.report = report;
    found = walk_pages(ctx, doc, &check);
  }
  if (report != nullptr) report->unreadable = check.unreadable;
  // After any rebuild of the table, which would drop the new object.
  catalogue_as_dictionary(ctx, doc);
  if (!check.damaged) return;
  // A tree that lost a node (or all of itself) may have left pages standing in the file: they
  // are looked for, as other readers' reconstructions do, among the objects the tree missed.
  CutOffPages cut_off;
  TreeWalk reach;
  reach.keep_seen = true;
  fz_var(cut_off);
  fz_var(reach);
  fz_try(ctx) {
    if (check.missing || check.kidless || found == 0) {
      walk_pages(ctx, doc, &reach);
      find_cut_off_pages(ctx, doc, reach.seen, reach.seen_length, &cut_off);
    }
    rebuild_flat(ctx, doc, &cut_off, check.listed_again, report);
  }
  fz_always(ctx) {
    fz_free(ctx, reach.seen);
    drop_cut_off_pages(ctx, &cut_off);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

void mend_stream_lengths(fz_context* ctx, pdf_document* doc, const unsigned char* file_bytes,
                         size_t file_size) {
  for (int num = 1; num < pdf_xref_len(ctx, doc); ++num) {
    mend_stream_length(ctx, doc, num, file_bytes, file_size);
  }
}

bool written_file_is_sound(fz_context* ctx, fz_buffer* written, int expected_pages) {
  fz_stream* stream = nullptr;
  pdf_document* check = nullptr;
  bool sound = false;
  fz_var(stream);
  fz_var(check);
  fz_var(sound);
  fz_try(ctx) {
    stream = fz_open_buffer(ctx, written);
    check = pdf_open_document_with_stream(ctx, stream);
    // A file encrypted with a user password cannot be looked into here; it was written by the
    // same writer from a document that read back fine.
    if (pdf_needs_password(ctx, check) && !pdf_authenticate_password(ctx, check, "")) {
     
    } else if (!check->repair_attempted) {
      TreeWalk walk;
      walk.salvage_left = 0;  // what was written must read back as it is
      const int pages = walk_pages(ctx, check, &walk);
      sound = !walk.damaged && pages == expected_pages && !check->repair_attempted;
    }
  }
  fz_always(ctx) {
    pdf_drop_document(ctx, check);
    fz_drop_stream(ctx, stream);
  }
  fz_catch(ctx) {
    fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
    sound = false;
  }
  return sound;
}

}  // namespace folvane_pdf
