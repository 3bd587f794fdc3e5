// Saving a whole document through the caller's block writer.
#include "document_handle.hpp"
#include "document_mending.hpp"
#include "guarded_call.hpp"
#include "page_map.hpp"

using namespace folvane_pdf;

namespace {

// The caller's writer and how many bytes it has taken.
struct CallerOutput {
  FPDF_FILEWRITE* writer;
  int64_t written;
};

void write_to_caller(fz_context* ctx, void* state, const void* data, size_t size) {
  auto* output = static_cast<CallerOutput*>(state);
  FPDF_FILEWRITE* writer = output->writer;
  while (size > 0) {
    const unsigned long chunk = size > (1ul << 30) ? (1ul << 30) : static_cast<unsigned long>(size);
    if (!writer->WriteBlock(writer, data, chunk)) fz_throw(ctx, FZ_ERROR_GENERIC, "the writer refused the data");
    output->written += static_cast<int64_t>(chunk);
    data = static_cast<const unsigned char*>(data) + chunk;
    size -= chunk;
  }
}

// Whether the file's bytes reopen as the document stands, without a password: nothing was
// changed since loading, and the file needs no password that a reopening would not have.
bool unchanged_since_loading(DocumentHandle& doc) {
  if (doc.stream == nullptr || doc.bytes.empty() || doc.needed_user_password) return false;
  int changed = 1;
  if (!guarded_call(doc.ctx, [&]() noexcept { changed = pdf_has_unsaved_changes(doc.ctx, doc.doc); })) return false;
  return changed == 0;
}

// Whether object `num` of the table is one the file cannot give (an object stream that does not
// hold it); it is then set to null, as every reader takes it.
bool nulled_if_unreadable(fz_context* ctx, pdf_document* doc, int num) {
  if (guarded_call(ctx, [&]() noexcept { pdf_drop_obj(ctx, pdf_load_object(ctx, doc, num)); })) return false;
  if (last_mupdf_failure().code == FZ_ERROR_MEMORY) return false;
  return guarded_call(ctx, [&]() noexcept { pdf_update_object(ctx, doc, num, PDF_NULL); });
}

// Sets every object the file cannot give to null: MuPDF's writer stops at the first such object.
// Returns how many were set.
int null_unreadable_objects(fz_context* ctx, pdf_document* doc) {
  int count = 0;
  if (!guarded_call(ctx, [&]() noexcept { count = pdf_xref_len(ctx, doc); })) return 0;
  int set = 0;
  for (int num = 1; num < count; ++num) set += nulled_if_unreadable(ctx, doc, num) ? 1 : 0;
  return set;
}

// Whether `obj` (its direct parts; references are not followed) holds the empty name "/".
bool holds_empty_name(fz_context* ctx, pdf_obj* obj, int depth) {
  if (depth > 64 || obj == nullptr || pdf_is_indirect(ctx, obj)) return false;
  if (pdf_is_name(ctx, obj)) return pdf_to_name(ctx, obj)[0] == '\0';
  if (pdf_is_array(ctx, obj)) {
    for (int i = 0; i < pdf_array_len(ctx, obj); ++i)
      if (holds_empty_name(ctx, pdf_array_get(ctx, obj, i), depth + 1)) return true;
  } else if (pdf_is_dict(ctx, obj)) {
    for (int i = 0; i < pdf_dict_len(ctx, obj); ++i)
      if (holds_empty_name(ctx, pdf_dict_get_key(ctx, obj, i), depth + 1) ||
          holds_empty_name(ctx, pdf_dict_get_val(ctx, obj, i), depth + 1))
        return true;
  }
  return false;
}

// MuPDF's compact writing puts nothing between a name and a number after it, as "/" ends a name:
// the empty name as a key ("/" then "15 0 R", a Type 3 glyph's name in /CharProcs) would read
// back as the name /15. A document holding one is written spaced out. Objects that cannot be
// read are skipped: the writer makes them null.
bool document_holds_empty_name(fz_context* ctx, pdf_document* doc) {
  const int count = pdf_xref_len(ctx, doc);
  bool found = false;
  fz_var(found);
  for (int num = 1; num < count && !found; ++num) {
    pdf_obj* obj = nullptr;
    fz_var(obj);
    fz_try(ctx) {
      obj = pdf_load_object(ctx, doc, num);
      found = holds_empty_name(ctx, obj, 0);
    }
    fz_always(ctx) pdf_drop_obj(ctx, obj);
    fz_catch(ctx) fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
  }
  return found;
}

// A page's content listed as an object that is no stream (its dictionary does not parse, so the
// writer makes it null) draws nothing, but other readers refuse a content list holding it: it is
// left out of the list. A page that cannot be found is left to the check of what was written.
// Runs inside the caller's guarded_call.
void drop_unreadable_contents(fz_context* ctx, DocumentHandle& document) {
  const int pages = pdf_count_pages(ctx, document.doc);
  for (int index = 0; index < pages; ++index) {
    pdf_obj* page = nullptr;
    fz_var(page);
    fz_try(ctx) {
      page = keep_page_at(document, index);
      pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
      for (int item = pdf_array_len(ctx, contents) - 1; item >= 0; --item)
        if (!pdf_is_stream(ctx, pdf_array_get(ctx, contents, item))) pdf_array_delete(ctx, contents, item);
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx) fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
  }
}

}  // namespace

extern "C" {

// FPDF_NO_INCREMENTAL, FPDF_REMOVE_SECURITY and 0: a full rewrite with garbage collection, which
// drops content streams that edits replaced, and compression.
//
// FPDF_INCREMENTAL: the quickest copy that reopens as the same document, for copies kept a short
// while (an undo step): a document unchanged since it was loaded is its file's bytes as they
// are; a changed one is rewritten whole without garbage collection or compression, which a
// final save does anyway. (MuPDF 1.21 cannot append changes to an output in memory.)
FPDF_BOOL FPDF_SaveAsCopy(FPDF_DOCUMENT document, FPDF_FILEWRITE* file_write, FPDF_DWORD flags) {
  DocumentHandle* doc = from_handle(document);
  if (doc == nullptr || file_write == nullptr || file_write->WriteBlock == nullptr) return 0;
  fz_context* ctx = doc->ctx;
  set_last_error(FPDF_ERR_UNKNOWN);
  const bool quick = flags == FPDF_INCREMENTAL;
  if (quick && unchanged_since_loading(*doc)) {
    CallerOutput whole{file_write, 0};
    return guarded_call(ctx, [&]() noexcept {
      write_to_caller(ctx, &whole, doc->bytes.data(), doc->bytes.size());
    }) ? 1 : 0;
  }
  pdf_write_options options = pdf_default_write_options;
  // Without renumbering either way, so open handles stay valid.
  options.do_garbage = quick ? 0 : 1;
  options.do_compress = quick ? 0 : 1;
  options.do_compress_fonts = quick ? 0 : 1;
  // A file that needed its user password is written in the clear, so what was saved opens
  // again without one; otherwise the file's own encryption is kept.
  options.do_encrypt = (doc->needed_user_password || flags == FPDF_REMOVE_SECURITY)
                           ? PDF_ENCRYPT_NONE
                           : PDF_ENCRYPT_KEEP;
  // A full save is written into memory first and read back: a damaged document whose objects
  // cannot all be read might otherwise give a file without its catalogue or pages, saved over
  // the original. A quick copy is only ever read back by this library, which repairs.
  fz_buffer* written = nullptr;
  fz_output* out = nullptr;
  int expected_pages = 0;
  bool sound = false;
  auto write = [&]() noexcept {
    // The garbage collector's marking recurses without end on self-referring lengths.
    if (options.do_garbage) {
      mend_stream_lengths(ctx, doc->doc, doc->bytes.data(), doc->bytes.size());
      drop_unreadable_contents(ctx, *doc);
    }
    expected_pages = pdf_count_pages(ctx, doc->doc);
    options.do_pretty = document_holds_empty_name(ctx, doc->doc) ? 1 : 0;
    written = fz_new_buffer(ctx, 64 * 1024);
    out = fz_new_output_with_buffer(ctx, written);
    pdf_write_document(ctx, doc->doc, out, &options);
    fz_close_output(ctx, out);
    sound = quick || written_file_is_sound(ctx, written, expected_pages);
  };
  bool ok = guarded_call(ctx, write);
  if (!ok && last_mupdf_failure().code != FZ_ERROR_MEMORY && null_unreadable_objects(ctx, doc->doc) > 0) {
    fz_drop_output(ctx, out);
    fz_drop_buffer(ctx, written);
    out = nullptr;
    written = nullptr;
    ok = guarded_call(ctx, write);
  }
  if (!ok && quick && last_mupdf_failure().code != FZ_ERROR_MEMORY) {
    // A quick copy writes every object of the table, so one that no longer parses (a damaged
    // file whose table was rebuilt) fails it; written with garbage collection, only what the
    // document uses is written, and what of that cannot be read becomes null.
    fz_drop_output(ctx, out);
    fz_drop_buffer(ctx, written);
    out = nullptr;
    written = nullptr;
    options.do_garbage = 1;
    ok = guarded_call(ctx, write);
  }
  fz_drop_output(ctx, out);
  if (ok && !sound) set_last_error(FPDF_ERR_UNSOUND_SAVE);
  bool handed_over = false;
  if (ok && sound) {
    CallerOutput state{file_write, 0};
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, written, &data);
    handed_over = guarded_call(ctx, [&]() noexcept { write_to_caller(ctx, &state, data, size); });
  }
  fz_drop_buffer(ctx, written);
  if (handed_over) set_last_error(FPDF_ERR_SUCCESS);
  return handed_over ? 1 : 0;
}

}
