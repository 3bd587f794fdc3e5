#include "engine/document_summary.hpp"

#include <algorithm>

#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

std::filesystem::path last_path_component(const std::filesystem::path& path) {
  std::string text = path.native();
  // A trailing separator or "." is not a component of its own.
  for (;;) {
    if (text.size() > 1 && text.back() == '/') {
      text.pop_back();
    } else if (text.size() > 2 && text.ends_with("/.")) {
      text.resize(text.size() - 2);
    } else {
      break;
    }
  }
  size_t slash = text.rfind('/');
  std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
  if (last == ".." || last == "." ) return {};
  return last;
}

std::vector<app_core::PageInfo> document_summary_pages(const Document& document) {
  std::vector<app_core::PageInfo> pages;
  FPDF_DOCUMENT pdf = document.pdf.handle();
  if (pdf == nullptr || !pdfium_bound()) return pages;
  const PdfiumCalls& library = pdfium();
  int count = library.FPDF_GetPageCount(pdf);
  pages.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int index = 0; index < count; ++index) {
    // By index through the library's page maps: no page is loaded, so the list costs one step
    // per page however long the document. A page whose size cannot be read keeps its place at
    // the default Letter size, so the list still holds every page and the ones after it keep
    // their numbers.
    FS_SIZEF size{};
    if (!library.FPDF_GetPageSizeByIndexF(pdf, index, &size)) size = FS_SIZEF{612.0f, 792.0f};
    app_core::PageInfo info;
    info.width = size.width;
    info.height = size.height;
    size_t slot = static_cast<size_t>(index);
    info.version = slot < document.page_versions.size() ? document.page_versions[slot] : 0;
    pages.push_back(info);
  }
  return pages;
}

app_core::DocSummary document_summary(const Document& document) {
  app_core::DocSummary summary;
  summary.id = document.id;
  summary.name = path_display_text(last_path_component(document.path));
  summary.path = path_display_text(document.path);
  summary.pages = document_summary_pages(document);
  summary.edits = document.edits;
  summary.can_undo = !document.undo.steps.empty();
  summary.dirty = document.dirty != 0;
  if (document.saved_to) summary.saved_to = path_display_text(*document.saved_to);
  summary.locked = document.locked != 0;
  summary.fresh = document.fresh != 0 && !document.saved_to;
  return summary;
}

}  // namespace pdf_engine
