/*
 * Builds one-page PDFs in memory from lists of object bodies, writes them to disk, paints on and
 * picks text from documents the engine holds, and drains the warnings logged meanwhile. The two
 * page builders share one layout: catalog, page tree, page, content stream, font. Painting and
 * picking each load the page for themselves. The log stream and its sink are the only state kept
 * between calls.
 */
#include "replace/replace_test_pages.hpp"

#include <spdlog/sinks/ostream_sink.h>

#include <fstream>
#include <sstream>

#include "editor/document_page.hpp"
#include "editor/engine_test_support.hpp"
#include "engine/log_target.hpp"
#include "editor/page_geometry.hpp"
#include "engine/pdfium_binding.hpp"
#include "text/pick.hpp"

namespace pdf_engine::testing {

// `page_keys` is pasted unchanged into the page dictionary, so it must be whole key and value
// pairs, such as "/Rotate 90".
std::string letter_page_pdf(const std::string& page_keys) {
  const std::string content = "BT /F1 10 Tf 72 100 Td (Total 42) Tj ET";
  // The bodies refer to each other by position: the third is object 3, named by /Kids, so
  // reordering them breaks the references.
  return make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
       "/Resources << /Font << /F1 5 0 R >> >> " + page_keys + " >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

std::string pdf_with_content(const std::string& content, const std::string& resources, const std::string& fonts,
                             const std::vector<std::string>& more_objects) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R " + fonts + " >> " + resources + " >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  // Five bodies come first, so the first extra one is object 6 and `fonts` or `resources` can name
  // it as "6 0 R".
  objects.insert(objects.end(), more_objects.begin(), more_objects.end());
  return make_pdf(objects);
}

std::filesystem::path write_pdf(const std::filesystem::path& folder, const std::string& name,
                                const std::string& pdf) {
  std::filesystem::path file = folder / name;
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the path is returned. Binary mode keeps line endings, and with them the stream's /Length,
  // exact.
  std::ofstream(file, std::ios::binary) << pdf;
  return file;
}

bool paint_rect(Document& document, std::uint32_t page_index, const PageRect& r, std::uint32_t rgb) {
  const PdfiumCalls& library = pdfium();
  auto page = load_document_page(library, document.pdf.handle(), page_index);
  if (!page) return false;
  FPDF_PAGEOBJECT path = library.FPDFPageObj_CreateNewPath(r.left, r.bottom);
  // The chain stops at the first refused step, a null path included. The colour is read as
  // 0xRRGGBB: 0xFF8000 gives 255, 128, 0.
  bool ok = path != nullptr && library.FPDFPath_LineTo(path, r.right, r.bottom) &&
            library.FPDFPath_LineTo(path, r.right, r.top) &&
            library.FPDFPath_LineTo(path, r.left, r.top) && library.FPDFPath_Close(path) &&
            library.FPDFPageObj_SetFillColor(path, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255) &&
            library.FPDFPath_SetDrawMode(path, FPDF_FILLMODE_WINDING, 0);
  if (!ok) {
    // Until it is inserted, the path belongs to this function; afterwards the page owns it.
    if (path != nullptr) library.FPDFPageObj_Destroy(path);
    return false;
  }
  library.FPDFPage_InsertObject(page->get(), path);
  return library.FPDFPage_GenerateContent(page->get()) != 0;
}

std::optional<app_core::Block> pick_run_line(EngineState& state, const std::string& id,
                                             const std::function<bool(const TextRun&)>& which, bool alone) {
  std::optional<app_core::Area> area;
  {
    auto page = load_document_page(pdfium(), state.documents.at(id).pdf.handle(), 0);
    if (!page) return std::nullopt;
    const PageGeometry g = page_geometry(pdfium(), page->get());
    for (const TextRun& run : collect_text_runs(pdfium(), page->get())) {
      if (!which(run)) continue;
      // Subtracting the geometry's left and bottom turns page coordinates into visible-box ones:
      // with left 10, a run from 72 to 110 gives a box from 61 to 101, or a point at 81.
      if (alone)
        area = app_core::RectArea{app_core::Rect{run.box.left - g.left - 1, run.box.bottom - g.bottom,
                                                 run.box.right - g.left + 1, run.box.top - g.bottom}};
      else
        area = app_core::PointArea{(run.box.left + run.box.right) / 2 - g.left, (run.box.bottom + run.box.top) / 2 - g.bottom};
      break;
    }
  }
  if (!area) return std::nullopt;
  auto picked = pick(state, id, 0, *area);
  if (!picked || !picked->block) return std::nullopt;
  return *picked->block;
}

std::string take_logged_warnings() {
  // One destination for the whole process; its stream outlives every test.
  static std::ostringstream& log = *new std::ostringstream;
  // The sink is installed on the first call only, so warnings logged before that are not in the
  // stream.
  static const bool installed = [] {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
    sink->set_pattern("%l %n: %v");
    sink->set_level(spdlog::level::warn);
    return install_log_destination(sink, default_log_filter());
  }();
  (void)installed;
  std::string text = log.str();
  log.str("");
  return text;
}

}  // namespace pdf_engine::testing
