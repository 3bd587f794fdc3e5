// Helpers for the model's tests: a MuPDF context, documents from bytes, rendering and saving.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <string>
#include <vector>

namespace folvane_pdf::model::testing {

class TestContext {
 public:
  TestContext();
  ~TestContext();
  fz_context* ctx() const { return ctx_; }

 private:
  fz_context* ctx_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Opens PDF bytes (null on failure); the password is tried when the file asks for one.
pdf_document* open_pdf(fz_context* ctx, const std::string& bytes, const char* password = nullptr);

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // RGB rows
  bool operator==(const Picture&) const = default;
};
// Renders a page with annotations at `dpi`, as the program shows it.
Picture render_page(fz_context* ctx, pdf_document* doc, int index, float dpi = 144);
// Number of pixels that differ between two pictures of the same size (all when sizes differ).
long differing_pixels(const Picture& a, const Picture& b);
// The same, counting only pixels outside `box` (device pixels, x1 and y1 excluded).
long differing_pixels_outside(const Picture& a, const Picture& b, const fz_irect& box);
// A binary PPM (P6, as pdftoppm writes) as a picture; empty when the bytes are not one.
Picture parse_ppm(const std::string& bytes);

// Saves the whole document into bytes (a full rewrite without unused objects).
std::string save_pdf(fz_context* ctx, pdf_document* doc);

// A unique empty folder for one test.
std::string make_temp_dir();
void remove_dir(const std::string& dir);

// Renders every page of the file with Poppler's pdftoppm at `dpi`; one PPM file's bytes per page.
std::vector<std::string> poppler_pages(const std::string& pdf_path, const char* password,
                                       int dpi = 144);

// Parses every page, writes its content back unchanged, saves, reloads and renders: every
// difference (MuPDF at 144 dpi, and Poppler's pdftoppm as an independent judge) is one line of
// the result. `saved` receives the saved bytes.
// Poppler's pictures of the saved file are compared with those of the original file, or with
// those of the file saved by the same full rewrite without new content (which leaves out what the
// save alone changes: MuPDF rewrites every real number of the file, such as font widths, at float
// precision, and Poppler reads them as doubles). None: Poppler does not judge.
enum class PopplerBaseline { Original, SavedUnchanged, None };
std::vector<std::string> round_trip_differences(fz_context* ctx, const std::string& pdf,
                                                const char* password, std::string* saved = nullptr,
                                                PopplerBaseline baseline = PopplerBaseline::Original);
// The file after a full rewrite with nothing changed; empty when it does not open or save.
std::string saved_unchanged(fz_context* ctx, const std::string& pdf, const char* password);

// Files with the given extension under `dir`, relative to it and sorted.
std::vector<std::string> files_under(const std::string& dir, const std::string& extension);

// A PDF file made of the given object bodies (object 1 is the catalog).
std::string build_pdf(const std::vector<std::string>& objects);
// A one-page PDF (300 x 300) whose content is `streams` and whose resources hold one of every
// kind: fonts /F1 (Helvetica), /T3 (Type 3, codes A and B) and /F2 (Identity-H, not embedded),
// images /Im1, form /Fm1, ExtGStates /GS1 (alpha, blending) and /GS2 (line style), shading
// /Sh1, pattern /P1, colour space /CS0 (a separation) and optional content /oc1 (shown) and
// /oc2 (hidden). `page_entries` are added to the page dictionary.
std::string page_with_every_resource(const std::vector<std::string>& streams,
                                     const std::string& page_entries = "");
// An object body for a stream with the given dictionary entries.
std::string stream_object(const std::string& data, const std::string& entries = "");

}  // namespace folvane_pdf::model::testing
