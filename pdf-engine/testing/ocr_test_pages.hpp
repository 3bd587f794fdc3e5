#pragma once
// Pages for the tests of text in pictures: text set by cairo/Pango, scans of real pages made by
// rendering them with Poppler and adding light noise, MuPDF's reading of where the lines are,
// and our library's rendering of page regions.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/engine_test_support.hpp"
#include "raster/page_render.hpp"
#include "testing/engine_fixture.hpp"

namespace pdf_engine::testing {

// A PDF page set by pango-view: `text` in `font` (a Pango description such as
// "Liberation Serif 12"), with a 36-point margin, one pixel per point; `text` may be Pango
// markup when `markup` is set.
fs::path pango_pdf(const fs::path& folder, const std::string& name, const std::string& font,
                   const std::string& text, const std::string& foreground = "#000000",
                   const std::string& background = "#ffffff", bool markup = false);

// Page `page` (from 1) of `source` as a scanner would give it: rendered by pdftoppm at `dpi`
// in grey, turned by `skew_degrees` clockwise about its middle when that is not 0 (a sheet fed
// a little askew), light noise added, and put alone on a page of the source page's size. Made
// once and kept in `folder` under a name that holds every one of these choices.
fs::path scanned_pdf(const fs::path& source, int page, int dpi, const fs::path& folder, double skew_degrees = 0);

// Where the source page's point (x, y) (points, y upwards) lies on a scan of a `width` by
// `height` page turned by `skew_degrees`.
struct PagePoint {
  double x = 0;
  double y = 0;
};
PagePoint skewed_point(PagePoint point, double width, double height, double skew_degrees);

// The PDFs the build's producers made in `folder` whose text is visible (Tesseract's own holds a scan under
// invisible words), in name order.
std::vector<fs::path> producer_pdfs_with_visible_text(const fs::path& folder);

// The lines of a page (from 1) as MuPDF reads them, in points from the page's top-left corner.
struct ReadLine {
  std::string text;
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  double baseline = 0;
  double size = 0;
  std::string colour;  // "#rrggbb"
  std::vector<std::string> fonts;  // the fonts of its characters other than blanks, each once
};
std::vector<ReadLine> read_lines_with_mutool(const fs::path& pdf, int page);

// The page-space rectangle of page `index` at `scale` pixels per point, as the engine renders it.
RegionPicture render_region(const Document& document, std::uint32_t index, float x0, float y0, float x1,
                            float y1, float scale);
// The page's whole visible box.
RegionPicture render_whole_page(const Document& document, std::uint32_t index, float scale);

// The picture in grey as a binary PGM file, so that the tesseract command reads the same pixels
// as our recogniser.
void write_grey_pgm(const RegionPicture& picture, const fs::path& path);

// The words of a text, split at white space.
std::vector<std::string> words_of(const std::string& text);

// The letters and digits of a text in lower case: what a reading is compared by.
std::string letters_and_digits(const std::string& text);

// What the tesseract command reads in Poppler's 300 dpi rendering of page 1 across its width,
// between `top` and `bottom` points from the page's top edge.
std::string tesseract_reads_across(const fs::path& pdf, double top, double bottom, const fs::path& folder);

// The installed file fontconfig gives for a pattern ("Liberation Serif:bold").
fs::path installed_font_file(const std::string& pattern);

// The tesseract command on one thread reading `picture` at `dpi`, its text thrown away: the peer
// the recognition benchmarks time beside our own code.
std::string tesseract_command(const fs::path& picture, int dpi);

}  // namespace pdf_engine::testing
