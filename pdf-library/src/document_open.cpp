// Opening, making and closing documents.
#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "document_handle.hpp"
#include "document_mending.hpp"
#include "budgets.hpp"
#include "form_handle.hpp"
#include "guarded_call.hpp"
#include "hidden_objects.hpp"
#include "open_reading.hpp"
#include "page_handle.hpp"

namespace folvane_pdf {
namespace {

// Whether a PDF header appears within the first KiB, as most readers require. A file without
// one is read only when it holds pages: MuPDF alone would "repair" any file into an empty
// document, where other readers still read a PDF whose first line was lost.
bool has_pdf_header(std::span<const unsigned char> bytes) {
  static constexpr char kHeader[] = "%PDF-";
  const size_t window = std::min<size_t>(bytes.size(), 1024);
  auto end = bytes.begin() + static_cast<std::ptrdiff_t>(window);
  return std::search(bytes.begin(), end, kHeader, kHeader + 5) != end;
}

// MuPDF reads only the standard password security; for a file locked by any other handler
// (certificates, a vendor's own) its open fails with this message, which is no damage.
bool other_security_handler(const MupdfFailure& failure) {
  return failure.message.starts_with("unknown encryption handler");
}

// Open documents of the library. When the last one closes, MuPDF's store of decoded fonts and
// pictures is emptied: nothing can use them any more, and they would hold their memory for the
// life of the process.
int open_documents = 0;

void release(DocumentHandle* handle) {
  fz_context* ctx = handle->ctx;
  for (PageHandle* page : handle->open_pages) {
    page->model.reset();
    pdf_drop_obj(ctx, page->page_obj);
    page->page_obj = nullptr;
    page->document = nullptr;
  }
  handle->open_pages.clear();
  if (handle->form != nullptr) {
    handle->form->document = nullptr;
    handle->form = nullptr;
  }
  pdf_drop_document(ctx, handle->doc);
  fz_drop_stream(ctx, handle->stream);
  delete handle;
  if (--open_documents == 0) guarded_call(ctx, [&]() noexcept { fz_empty_store(ctx); });
}

enum class OpenStep { kOpened, kNotPdf, kNeedsPassword, kWrongPassword, kSecurity };

// Loads a document from bytes in memory, copying them first or reading them where they lie.
FPDF_DOCUMENT load_document(const void* data_buf, size_t size, FPDF_BYTESTRING password, bool copy) {
  return api_call<FPDF_DOCUMENT>(nullptr, [&]() -> FPDF_DOCUMENT {
    fz_context* ctx = library_context();
    if (ctx == nullptr) {
      set_last_error(FPDF_ERR_UNKNOWN);
      return nullptr;
    }
    if (data_buf == nullptr && size > 0) {
      set_last_error(FPDF_ERR_FILE);
      return nullptr;
    }
    auto* handle = new DocumentHandle;
    handle->ctx = ctx;
    const auto* first = static_cast<const unsigned char*>(data_buf);
    if (copy) {
      handle->owned_bytes.assign(first, first + size);
      handle->bytes = handle->owned_bytes;
    } else {
      handle->bytes = std::span<const unsigned char>(first, size);
    }
    const bool headed = has_pdf_header(handle->bytes);

    OpenStep step = OpenStep::kOpened;
    bool user_password = false;
    MendReport mended;
    int kept_in_part[MendReport::kMaxListed];
    int kept_in_part_count = 0;
    const char* pw = password;
    bool from_headers = false;
    int page_count = 0;
    OpenReading reading;
    const auto open = [&]() noexcept {
      start_open_reading(&reading, handle->bytes.size());
      handle->stream = open_reading_stream(ctx, handle->bytes, &reading);
      handle->doc = pdf_open_document_with_stream(ctx, handle->stream);
      // The repair ran out of budget: what it left is no good, and mending it would only load
      // object after object again, each failing at once but still paying its set-up.
      if (reading.spent) return;
      // Asked once only: asking again after authenticating resets the decryption key.
      if (pdf_needs_password(ctx, handle->doc)) {
        if (pw == nullptr || pw[0] == '\0') {
          step = OpenStep::kNeedsPassword;
          return;
        }
        const int how = pdf_authenticate_password(ctx, handle->doc, pw);
        if (how == 0) {
          step = OpenStep::kWrongPassword;
          return;
        }
        user_password = true;
      }
      if (pdf_trailer(ctx, handle->doc) == nullptr ||
          pdf_dict_get(ctx, pdf_trailer(ctx, handle->doc), PDF_NAME(Root)) == nullptr) {
        step = OpenStep::kNotPdf;
        return;
      }
      // Objects kept in object streams have no header of their own to be found by.
      if (from_headers) {
        fz_try(ctx) pdf_repair_obj_stms(ctx, handle->doc);
        fz_catch(ctx) fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
      }
      mend_page_tree(ctx, handle->doc, handle->bytes.data(), handle->bytes.size(), &mended);
      const int pages = pdf_count_pages(ctx, handle->doc);
      page_count = pages;
      if (!headed && pages == 0) {
        step = OpenStep::kNotPdf;
        return;
      }
      for (int index = 0; index < pages && mended.salvaged_count > 0; ++index) {
        const int num = pdf_to_num(ctx, pdf_lookup_page_obj(ctx, handle->doc, index));
        if (std::find(mended.salvaged, mended.salvaged + mended.salvaged_count, num) !=
            mended.salvaged + mended.salvaged_count)
          kept_in_part[kept_in_part_count++] = index;
      }
      // From here on the table is never rebuilt: a rebuild drops the document's changes. An
      // object found broken later reads as null instead.
      handle->doc->repair_attempted = 1;
    };
    bool opened = guarded_call(ctx, open, FPDF_ERR_FORMAT);
    end_open_reading(handle->stream);
    // A read past the budget ends MuPDF's repair as if the file ended there: the open is no good.
    const bool spent = reading.spent;
    if (spent) opened = false;
    const MupdfFailure failure = opened || spent ? MupdfFailure{} : last_mupdf_failure();
    // Read without a catalogue or without a page, the file may still hold them where MuPDF's
    // rebuild does not look (a chunk of it moved over the catalogue, into another object's
    // stream): its objects' headers are tried, and the first reading stands if they hold no page.
    const bool pageless =
        opened && (step == OpenStep::kNotPdf || (step == OpenStep::kOpened && page_count == 0));
    if (pageless || (!opened && failure.code != FZ_ERROR_MEMORY && !other_security_handler(failure))) {
      // The file's own table and MuPDF's rebuild of it both failed: read it by its objects' headers.
      std::vector<unsigned char> rebuilt = with_table_of_headers(handle->bytes);
      if (!rebuilt.empty()) {
        pdf_document* first_doc = handle->doc;
        fz_stream* first_stream = handle->stream;
        std::vector<unsigned char> first_owned = std::move(handle->owned_bytes);
        const std::span<const unsigned char> first_bytes = handle->bytes;
        const OpenStep first_step = step;
        const bool first_user_password = user_password;
        const MendReport first_mended = mended;
        if (!pageless) {
          pdf_drop_document(ctx, first_doc);
          fz_drop_stream(ctx, first_stream);
        }
        handle->doc = nullptr;
        handle->stream = nullptr;
        handle->owned_bytes = std::move(rebuilt);
        handle->bytes = handle->owned_bytes;
        step = OpenStep::kOpened;
        user_password = false;
        mended = MendReport{};
        kept_in_part_count = 0;
        from_headers = true;
        page_count = 0;
        opened = guarded_call(ctx, open, FPDF_ERR_FORMAT);
        end_open_reading(handle->stream);
        if (reading.spent) opened = false;
        if (pageless) {
          if (opened && step == OpenStep::kOpened && page_count > 0) {
            pdf_drop_document(ctx, first_doc);
            fz_drop_stream(ctx, first_stream);
          } else {
            pdf_drop_document(ctx, handle->doc);
            fz_drop_stream(ctx, handle->stream);
            handle->doc = first_doc;
            handle->stream = first_stream;
            handle->owned_bytes = std::move(first_owned);
            handle->bytes = first_bytes;
            step = first_step;
            user_password = first_user_password;
            mended = first_mended;
            kept_in_part_count = 0;
            opened = true;
          }
        }
      }
    }
    if (!opened && reading.spent) set_last_error(FPDF_ERR_FORMAT);
    if (!opened && other_security_handler(failure)) set_last_error(FPDF_ERR_SECURITY);
    if (opened && step != OpenStep::kOpened) {
      set_last_error(step == OpenStep::kNotPdf ? FPDF_ERR_FORMAT : FPDF_ERR_PASSWORD);
    }
    if (!opened || step != OpenStep::kOpened) {
      pdf_drop_document(ctx, handle->doc);
      fz_drop_stream(ctx, handle->stream);
      delete handle;
      return nullptr;
    }
    handle->needed_user_password = user_password;
    handle->pages_kept_in_part.assign(kept_in_part, kept_in_part + kept_in_part_count);
    handle->pages_left_out = mended.unreadable;
    handle->pages_found_outside_tree = mended.found_outside;
    ++open_documents;
    set_last_error(FPDF_ERR_SUCCESS);
    return to_handle(handle);
  });
}

}  // namespace

void DocumentHandle::forget_page(PageHandle* page) {
  open_pages.erase(std::remove(open_pages.begin(), open_pages.end(), page), open_pages.end());
}

}  // namespace folvane_pdf

using namespace folvane_pdf;

extern "C" {

FPDF_DOCUMENT FPDF_LoadMemDocument64(const void* data_buf, size_t size, FPDF_BYTESTRING password) {
  return load_document(data_buf, size, password, /*copy=*/true);
}

// PDFium's contract: the buffer is read where it lies and must outlive the document, so the file
// is held once.
FPDF_DOCUMENT FPDF_LoadMemDocument(const void* data_buf, int size, FPDF_BYTESTRING password) {
  if (size < 0) {
    set_last_error(FPDF_ERR_FILE);
    return nullptr;
  }
  return load_document(data_buf, static_cast<size_t>(size), password, /*copy=*/false);
}

FPDF_DOCUMENT FPDF_CreateNewDocument(void) {
  return api_call<FPDF_DOCUMENT>(nullptr, []() -> FPDF_DOCUMENT {
    fz_context* ctx = library_context();
    if (ctx == nullptr) return nullptr;
    auto* handle = new DocumentHandle;
    handle->ctx = ctx;
    if (!guarded_call(ctx, [&]() noexcept { handle->doc = pdf_create_document(ctx); })) {
      delete handle;
      return nullptr;
    }
    ++open_documents;
    return to_handle(handle);
  });
}

void FPDF_CloseDocument(FPDF_DOCUMENT document) {
  if (document != nullptr) release(from_handle(document));
}

int FPDF_GetPagesKeptInPart(FPDF_DOCUMENT document, int* pages, int length) {
  DocumentHandle* handle = from_handle(document);
  if (handle == nullptr) return 0;
  const int count = static_cast<int>(handle->pages_kept_in_part.size());
  for (int i = 0; pages != nullptr && i < count && i < length; ++i) pages[i] = handle->pages_kept_in_part[i];
  return count;
}

int FPDF_GetPagesLeftOut(FPDF_DOCUMENT document) {
  DocumentHandle* handle = from_handle(document);
  return handle == nullptr ? 0 : handle->pages_left_out;
}

int FPDF_GetPagesFoundOutsideTree(FPDF_DOCUMENT document) {
  DocumentHandle* handle = from_handle(document);
  return handle == nullptr ? 0 : handle->pages_found_outside_tree;
}

int FPDF_GetPageCount(FPDF_DOCUMENT document) {
  DocumentHandle* handle = from_handle(document);
  if (handle == nullptr) return 0;
  int count = 0;
  fz_context* ctx = handle->ctx;
  if (!guarded_call(ctx, [&]() noexcept { count = pdf_count_pages(ctx, handle->doc); })) return 0;
  return count;
}

}
