/*
 * Carries out one page tool on an open PDF as a single undoable change. apply_page_tool first does
 * what can fail without touching the document: it finds it, checks the indices and loads the other
 * PDF of an insertion. Only then does it start the change, run the helper for the tool's kind, and
 * either take the change back or finish it. Page versions and caches are brought up to date last,
 * since they depend on the pages as they now stand.
 */
#include "editor/page_tools.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#include "editor/document_page.hpp"
#include "editor/open_document.hpp"
#include "editor/page_geometry.hpp"
#include "engine/document_summary.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "undo/change_protocol.hpp"

namespace pdf_engine {

namespace {

using app_core::DeletePage;
using app_core::InsertBlankPage;
using app_core::InsertPdfPages;
using app_core::MovePage;
using app_core::RotatePage;

EngineError no_such_page(uint32_t index) {
  // Widened before adding 1, so index 4294967295 reads as page 4294967296 instead of wrapping to
  // 0.
  return EngineError("There is no page " + std::to_string(static_cast<uint64_t>(index) + 1) +
                     " any more.");
}

EngineError page_call_failure(const char* what) {
  return pdf_error_message(BindingFailure{std::string("The PDF library could not ") + what + "."});
}

// Checks that need the document but change nothing.
std::optional<EngineError> check_tool(const app_core::PageTool& tool, uint32_t n) {
  if (const auto* rotate = std::get_if<RotatePage>(&tool)) {
    if (rotate->page >= n) return no_such_page(rotate->page);
  } else if (const auto* remove = std::get_if<DeletePage>(&tool)) {
    if (remove->page >= n) return no_such_page(remove->page);
    // Comes after the range check, so asking a one-page PDF for page 6 reports the missing page,
    // not this rule.
    if (n < 2) return EngineError("A PDF needs at least one page.");
  } else if (const auto* move = std::get_if<MovePage>(&tool)) {
    if (move->page >= n) return no_such_page(move->page);
    if (move->to >= n) return no_such_page(move->to);
    if (move->page == move->to) return EngineError("The page is there already.");
  }
  // Insertions pass without a check because their positions are clamped to the page count later.
  return std::nullopt;
}

EngineResult<void> rotate_page(FPDF_DOCUMENT pdf, const RotatePage& tool) {
  auto page = load_document_page(pdfium(), pdf, tool.page);
  if (!page) return app_core::unexpected(std::move(page).error());
  // Unsigned arithmetic keeps negative quarters right: -1 becomes 4294967295, and its low two bits
  // are 3. Wrapping at 2^32 does no harm because that is a multiple of 4, so masking the sum with
  // 3 gives the turn from 0 to 3.
  uint32_t turned = static_cast<uint32_t>(page_geometry(pdfium(), page->get()).rotation) +
                    static_cast<uint32_t>(tool.quarters);
  pdfium().FPDFPage_SetRotation(page->get(), static_cast<int>(turned & 3u));
  return {};
}

EngineResult<void> delete_page(FPDF_DOCUMENT pdf, const DeletePage& tool) {
  auto page = load_document_page(pdfium(), pdf, tool.page);
  if (!page) return app_core::unexpected(std::move(page).error());
  const PdfiumCalls& library = pdfium();
  // FPDFPage_Delete returns nothing, so a count that has not dropped by exactly one is the only
  // sign of failure here.
  int before = library.FPDF_GetPageCount(pdf);
  library.FPDFPage_Delete(pdf, static_cast<int>(tool.page));
  if (library.FPDF_GetPageCount(pdf) != before - 1) {
    return app_core::unexpected(page_call_failure("delete the page"));
  }
  return {};
}

// The page stays the same page object, so links, outlines and form fields that point at it
// keep working.
EngineResult<void> move_page(FPDF_DOCUMENT pdf, const MovePage& tool) {
  int index = static_cast<int>(tool.page);
  // The target is the index the page has afterwards: moving 0 to 2 turns the order 1234 into 2314.
  if (!pdfium().FPDF_MovePages(pdf, &index, 1, static_cast<int>(tool.to))) {
    return app_core::unexpected(page_call_failure("move the page"));
  }
  return {};
}

EngineResult<void> insert_blank_page(FPDF_DOCUMENT pdf, const InsertBlankPage& tool, uint32_t n) {
  // A new page may go at n, which is after the last one, but its model must exist, hence n - 1
  // below. With four pages, 99 and 99 become 4 and 3.
  uint32_t at = std::min(tool.at, n);
  uint32_t like = std::min(tool.like, n - 1);
  float width = 0, height = 0;
  {
    auto page = load_document_page(pdfium(), pdf, like);
    if (!page) return app_core::unexpected(std::move(page).error());
    // These sizes are of the page as shown, so a 595 by 842 page turned a quarter gives 842 by
    // 595. The new page gets that size and no rotation of its own.
    width = pdfium().FPDF_GetPageWidthF(page->get());
    height = pdfium().FPDF_GetPageHeightF(page->get());
  }
  FPDF_PAGE made = pdfium().FPDFPage_New(pdf, static_cast<int>(at), width, height);
  if (made == nullptr) return app_core::unexpected(page_call_failure("make a new page"));
  // FPDFPage_New hands back an open page that the caller must close; the page itself stays in the
  // document.
  pdfium().FPDF_ClosePage(made);
  return {};
}

// The other PDF of insertPdf, read and loaded before anything changes.
struct OtherPdf {
  PdfDocument document;
  int pages = 0;
};

EngineResult<OtherPdf> load_other_pdf(const InsertPdfPages& tool) {
  auto bytes = read_whole_file(tool.path);
  if (!bytes) return app_core::unexpected(std::move(bytes).error());
  // An empty password is passed on as it is.
  auto loaded = load_pdf_document(pdfium(), std::move(bytes).value(), tool.password);
  if (!loaded) return app_core::unexpected(pdf_error_message(loaded.error()));
  OtherPdf other{std::move(loaded).value(), 0};
  other.pages = pdfium().FPDF_GetPageCount(other.document.handle());
  // Refused here so that import_pages can turn the count into a vector size without meeting a
  // negative number.
  if (other.pages <= 0) return engine_failure("That PDF has no pages.");
  return other;
}

EngineResult<void> import_pages(FPDF_DOCUMENT pdf, const OtherPdf& other, uint32_t at) {
  std::vector<int> indices(static_cast<size_t>(other.pages));
  // Lists 0 to pages - 1, so the whole PDF goes in, in its own order, starting at index at.
  std::iota(indices.begin(), indices.end(), 0);
  if (!pdfium().FPDF_ImportPagesByIndex(pdf, other.document.handle(), indices.data(),
                                        static_cast<unsigned long>(indices.size()),
                                        static_cast<int>(at))) {
    return app_core::unexpected(page_call_failure("insert the pages"));
  }
  return {};
}

std::string added_pages_note(int pages, const std::string& path) {
  return "Added " + std::to_string(pages) + " page" + (pages == 1 ? "" : "s") + " from " +
         path_display_text(last_path_component(path)) + ".";
}

// Adding, removing or reordering pages makes the interface fetch every page afresh, so each page
// gets a version none of the earlier pages ever had.
void renumber_all_pages(Document& document) {
  // Versions 0, 2, 1, 0 give 3 for the pages that remain. The count is read after the change, so
  // the list also takes its new length.
  uint32_t newest = 0;
  for (uint32_t version : document.page_versions) newest = std::max(newest, version);
  int count = pdfium().FPDF_GetPageCount(document.pdf.handle());
  document.page_versions.assign(static_cast<size_t>(std::max(count, 0)), newest + 1);
}

}  // namespace

EngineResult<app_core::EditReply> apply_page_tool(EngineState& state, const std::string& id,
                                                  app_core::PageTool tool) {
  auto found = document_by_id(state, id);
  if (!found) return app_core::unexpected(std::move(found).error());
  Document& document = **found;
  int count = pdfium().FPDF_GetPageCount(document.pdf.handle());
  // A negative count is treated as no pages, which makes check_tool refuse any page index.
  const uint32_t n = count < 0 ? 0 : static_cast<uint32_t>(count);
  if (auto refused = check_tool(tool, n)) return app_core::unexpected(std::move(*refused));

  std::optional<OtherPdf> other;
  // Loaded before start_change, so a missing file or wrong password leaves no trace in the
  // document.
  if (const auto* insert = std::get_if<InsertPdfPages>(&tool)) {
    auto loaded = load_other_pdf(*insert);
    if (!loaded) return app_core::unexpected(std::move(loaded).error());
    other.emplace(std::move(loaded).value());
  }

  // From here on the change has to end in take_back_failed_change or finish_change.
  auto start = start_change(document);
  if (!start) return app_core::unexpected(std::move(start).error());

  FPDF_DOCUMENT pdf = document.pdf.handle();
  EngineResult<void> changed = std::visit(
      [&](const auto& kind) -> EngineResult<void> {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, RotatePage>) return rotate_page(pdf, kind);
        if constexpr (std::is_same_v<Kind, DeletePage>) return delete_page(pdf, kind);
        if constexpr (std::is_same_v<Kind, MovePage>) return move_page(pdf, kind);
        if constexpr (std::is_same_v<Kind, InsertBlankPage>) return insert_blank_page(pdf, kind, n);
        if constexpr (std::is_same_v<Kind, InsertPdfPages>) {
          return import_pages(pdf, *other, std::min(kind.at, n));
        }
      },
      tool);
  // The note needs the page count of the other PDF, so it is made before that PDF is dropped.
  std::optional<std::string> note;
  if (other) note = added_pages_note(other->pages, std::get<InsertPdfPages>(tool).path);
  other.reset();
  if (!changed) {
    return app_core::unexpected(
        take_back_failed_change(state.documents, id, std::move(start).value(), std::move(changed).error()));
  }

  auto finished = finish_change(state.documents, id, std::move(start->snapshot));
  if (!finished) return app_core::unexpected(std::move(finished).error());
  Document& doc = *finished->document;
  if (const auto* rotate = std::get_if<RotatePage>(&tool)) {
    // A turn leaves the other pages where they are, so one version and one page's caches are
    // enough. The bounds check covers a version list shorter than the document.
    if (rotate->page < doc.page_versions.size()) doc.page_versions[rotate->page] += 1;
    forget_page_caches(doc, rotate->page);
  } else {
    // After the other tools an index may stand for a different page, so anything kept by index is
    // out of date.
    renumber_all_pages(doc);
    forget_all_page_caches(doc);
  }
  return app_core::EditReply{document_summary(doc), change_note(std::move(note), finished->lost)};
}

}  // namespace pdf_engine
