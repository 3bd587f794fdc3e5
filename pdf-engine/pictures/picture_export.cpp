/*
 * Draws the pages of an open document one after another and writes each as a picture file. The
 * page count decides beforehand whether the single path or the folder is used, and a missing one
 * is refused before anything is drawn or created. Each page is loaded, drawn and saved before the
 * next, so one page's pixels are held at a time.
 */
#include "pictures/picture_export.hpp"

#include <cerrno>
#include <system_error>

#include "editor/document_page.hpp"
#include "engine/document_summary.hpp"
#include "pictures/picture_write.hpp"
#include "raster/page_pixels.hpp"

namespace pdf_engine {

namespace {

// The stem of the path's last component by the rule that names documents: a trailing separator
// or "." is not a component of its own, so "…/rep.png/" still gives "rep".
std::string file_stem(const std::filesystem::path& path) {
  const std::filesystem::path last = last_path_component(path);
  if (last.empty()) return "page";
  return path_display_text(last.stem());
}

}  // namespace

std::int32_t export_pixel_width(float points, float dpi) {
  // A point is 1/72 inch: 612 points at 150 dpi give 1275 pixels. At 36 dpi, 20 points give 10,
  // which is raised to 16.
  const std::int32_t width = round_to_int32(points * dpi / 72.0f);
  if (width < 17) return 16;
  if (width >= 8000) return 8000;
  return width;
}

std::string numbered_picture_name(const std::string& stem, std::uint32_t number, std::uint32_t count,
                                  const std::string& format) {
  // With 12 pages the width is two digits, so page 3 becomes "03"; equal widths make names sort in
  // page order.
  const std::size_t digits = std::to_string(count).size();
  std::string text = std::to_string(number);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return stem + " " + text + "." + format;
}

EngineResult<std::vector<std::filesystem::path>> export_pictures(
    const PdfiumCalls& library, Document& document, const std::string& format, float dpi,
    const std::filesystem::path& path, const std::filesystem::path& dir) {
  const FPDF_DOCUMENT pdf = document.pdf.handle();
  const int count = library.FPDF_GetPageCount(pdf);
  // A count of zero or below becomes 0, which passes both checks below without needing a path or a
  // folder.
  const std::uint32_t pages = count > 0 ? static_cast<std::uint32_t>(count) : 0;
  if (pages == 1 && path.empty()) return engine_failure(kNoFileNameSentence);
  if (pages >= 2 && dir.empty()) return engine_failure(kNoFolderSentence);
  const std::string stem = file_stem(path);
  if (pages >= 2) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return engine_failure(create_error(dir, error.value()));
  }
  std::vector<std::filesystem::path> written;
  for (int index = 0;; ++index) {
    FPDF_PAGE loaded = library.FPDF_LoadPage(pdf, index);
    if (loaded == nullptr) break;  // past the last page, or a page the library cannot load
    LoadedPage page(library, loaded);
    // The library's page width already takes the page's rotation into account, so a turned page is
    // measured as shown.
    const std::int32_t width = export_pixel_width(library.FPDF_GetPageWidthF(page.get()), dpi);
    auto picture = render_page_pixels(library, page.get(), document.pdf.form(), width);
    if (!picture) return engine_failure(std::move(picture.error()));
    const std::uint32_t number = static_cast<std::uint32_t>(index) + 1;
    const std::filesystem::path target =
        pages == 1 ? path : dir / numbered_picture_name(stem, number, pages, format);
    auto saved = write_picture(*picture, format, target, dpi);
    if (!saved) return engine_failure(std::move(saved.error()));
    // Added after the save succeeded, so the list names finished files alone.
    written.push_back(target);
  }
  return written;
}

}  // namespace pdf_engine
