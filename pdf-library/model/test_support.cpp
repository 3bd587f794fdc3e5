/*
 * Gives tests a quiet MuPDF context, builds small PDF files in memory, and opens, renders, saves
 * and compares documents. PDF files travel as byte strings: build_pdf makes them, open_pdf turns
 * them into a document that the caller must drop, and save_pdf turns a document back into bytes.
 * MuPDF errors inside these open, render and save steps end there and come back as a null
 * document, an empty picture or an empty string. round_trip_differences joins the parts: it
 * renders, rewrites and saves a document, then compares pictures from MuPDF and, on request, from
 * Poppler run as a separate process.
 */
#include "model/test_support.hpp"

#include "model/page_model.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace folvane_pdf::model::testing {

TestContext::TestContext() {
  // No lock functions are passed, so this context must not be shared between threads through
  // clones.
  ctx_ = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx_) throw std::runtime_error("no MuPDF context");
  fz_register_document_handlers(ctx_);
  // Empty callbacks replace MuPDF's default printing to stderr, so files that are broken on
  // purpose do not clutter the test output.
  fz_set_warning_callback(ctx_, [](void*, const char*) {}, nullptr);
  fz_set_error_callback(ctx_, [](void*, const char*) {}, nullptr);
}

TestContext::~TestContext() { fz_drop_context(ctx_); }

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The bytes are copied into the buffer, so the caller's string may go away while the document is
// open.
pdf_document* open_pdf(fz_context* ctx, const std::string& bytes, const char* password) {
  pdf_document* doc = nullptr;
  fz_buffer* buffer = nullptr;
  fz_stream* stream = nullptr;
  // fz_try is built on setjmp: without fz_var, a local assigned inside the block could have a
  // stale value in the always and catch blocks, and the wrong pointer would be dropped.
  fz_var(doc);
  fz_var(buffer);
  fz_var(stream);
  fz_try(ctx) {
    buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.data()),
                                            bytes.size());
    stream = fz_open_buffer(ctx, buffer);
    doc = pdf_open_document_with_stream(ctx, stream);
    // By now the document is open, so a missing or wrong password must throw: the catch block then
    // drops it and the caller gets null.
    if (pdf_needs_password(ctx, doc) && (!password || !pdf_authenticate_password(ctx, doc, password)))
      fz_throw(ctx, FZ_ERROR_GENERIC, "password");
  }
  fz_always(ctx) {
    // The document holds its own reference to the stream, and the stream to the buffer, so these
    // drops give up only the local references.
    fz_drop_stream(ctx, stream);
    fz_drop_buffer(ctx, buffer);
  }
  fz_catch(ctx) {
    pdf_drop_document(ctx, doc);
    doc = nullptr;
  }
  return doc;
}

Picture render_page(fz_context* ctx, pdf_document* doc, int index, float dpi) {
  Picture picture;
  fz_page* page = nullptr;
  fz_pixmap* pixmap = nullptr;
  fz_device* device = nullptr;
  fz_var(page);
  fz_var(pixmap);
  fz_var(device);
  fz_try(ctx) {
    page = fz_load_page(ctx, &doc->super, index);
    // PDF units are 1/72 inch: at 144 dpi the scale is 2, and a 300 x 300 page becomes 600 x 600
    // pixels.
    fz_matrix ctm = fz_scale(dpi / 72, dpi / 72);
    fz_rect bounds = fz_transform_rect(fz_bound_page(ctx, page), ctm);
    fz_irect box = fz_round_rect(bounds);
    // The last argument asks for no alpha channel, which leaves exactly three bytes per pixel; the
    // row copy below relies on that.
    pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 0);
    // A new pixmap has undefined contents; 255 in each component gives white paper under the page.
    fz_clear_pixmap_with_value(ctx, pixmap, 255);
    device = fz_new_draw_device(ctx, fz_identity, pixmap);
    fz_run_page(ctx, page, device, ctm, nullptr);
    // Closing finishes pending drawing and must come before the drop. It stays inside the try
    // block because it can throw.
    fz_close_device(ctx, device);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, device);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, pixmap);
    pixmap = nullptr;
  }
  if (!pixmap) return picture;
  picture.width = fz_pixmap_width(ctx, pixmap);
  picture.height = fz_pixmap_height(ctx, pixmap);
  int stride = fz_pixmap_stride(ctx, pixmap);
  unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  // Rows are copied one by one because the pixmap's stride may be longer than width * 3, while
  // Picture rows are packed.
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(samples + static_cast<size_t>(y) * stride, picture.width * 3,
                picture.pixels.begin() + static_cast<size_t>(y) * picture.width * 3);
  fz_drop_pixmap(ctx, pixmap);
  return picture;
}

long differing_pixels(const Picture& a, const Picture& b) {
  // One more than a's pixel count: above what a comparison of equal sizes can give, and nonzero
  // even when a is empty. For a 2 x 2 picture it is 5.
  if (a.width != b.width || a.height != b.height) return static_cast<long>(a.width) * a.height + 1;
  long count = 0;
  for (size_t i = 0; i + 2 < a.pixels.size(); i += 3)
    if (a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] ||
        a.pixels[i + 2] != b.pixels[i + 2])
      ++count;
  return count;
}

long differing_pixels_outside(const Picture& a, const Picture& b, const fz_irect& box) {
  if (a.width != b.width || a.height != b.height) return static_cast<long>(a.width) * a.height + 1;
  long count = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1) continue;
      // Index of the pixel's red byte: with width 4, x 1 and y 2 it is (2 * 4 + 1) * 3 = 27.
      size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
      if (a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] ||
          a.pixels[i + 2] != b.pixels[i + 2])
        ++count;
    }
  }
  return count;
}

Picture parse_ppm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255) return {};
  // Exactly one byte is skipped, not a run of white space, since the first sample may itself have
  // the value of a blank or newline.
  in.get();  // the one white-space byte before the samples
  // Three bytes per pixel, so a 2 x 2 picture takes 12 bytes; anything after them is ignored.
  size_t size = static_cast<size_t>(width) * height * 3;
  size_t offset = static_cast<size_t>(in.tellg());
  if (offset + size > bytes.size()) return {};
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(bytes.begin() + offset, bytes.begin() + offset + size);
  return picture;
}

std::string save_pdf(fz_context* ctx, pdf_document* doc) {
  std::string result;
  fz_buffer* buffer = nullptr;
  fz_output* out = nullptr;
  bool ok = true;
  fz_var(buffer);
  fz_var(out);
  fz_try(ctx) {
    buffer = fz_new_buffer(ctx, 1 << 16);
    out = fz_new_output_with_buffer(ctx, buffer);
    pdf_write_options options = pdf_default_write_options;
    // Garbage level 1 leaves out objects nothing refers to, and do_compress deflates streams, so
    // the result is not byte for byte like the input even when nothing was edited.
    options.do_garbage = 1;
    options.do_compress = 1;
    pdf_write_document(ctx, doc, out, &options);
    // Closing flushes what the output still holds into the buffer; it has to happen before the
    // storage is read.
    fz_close_output(ctx, out);
  }
  fz_always(ctx) { fz_drop_output(ctx, out); }
  fz_catch(ctx) { ok = false; }
  if (ok) {
    unsigned char* data = nullptr;
    // The pointer leads into the buffer's own memory, so the bytes are copied before the buffer is
    // dropped.
    size_t length = fz_buffer_storage(ctx, buffer, &data);
    result.assign(reinterpret_cast<const char*>(data), length);
  }
  fz_drop_buffer(ctx, buffer);
  return result;
}

std::string make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "folvane-model-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the string returned is the real folder name.
  // The caller removes the folder.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  return pattern;
}

void remove_dir(const std::string& dir) {
  // With an error code remove_all reports failure without throwing; a folder that cannot be
  // removed does not fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

std::vector<std::string> poppler_pages(const std::string& pdf_path, const char* password, int dpi) {
  std::string dir = make_temp_dir();
  std::string prefix = dir + "/page";
  std::string resolution = std::to_string(dpi);
  // The array holds bare pointers into resolution, prefix and the arguments, which must stay alive
  // until the exec. It is built before the fork, so the child has nothing to allocate.
  std::vector<const char*> argv = {"pdftoppm", "-q", "-r", resolution.c_str()};
  if (password) {
    argv.push_back("-upw");
    argv.push_back(password);
  }
  argv.push_back(pdf_path.c_str());
  argv.push_back(prefix.c_str());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execvp("pdftoppm", const_cast<char* const*>(argv.data()));
    // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers copied
    // from the parent, which would otherwise run or be written twice.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::vector<std::string> files;
  for (auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path().string());
  // Directory order is unspecified. pdftoppm pads page numbers to equal width, so sorting by name
  // gives page order.
  std::sort(files.begin(), files.end());
  std::vector<std::string> pages;
  for (auto& file : files) pages.push_back(read_file(file));
  remove_dir(dir);
  return pages;
}

// Goes through the same open_pdf and save_pdf as the round trip, so the two files differ only by
// what the page models wrote.
std::string saved_unchanged(fz_context* ctx, const std::string& pdf, const char* password) {
  pdf_document* doc = open_pdf(ctx, pdf, password);
  if (!doc) return {};
  std::string saved = save_pdf(ctx, doc);
  pdf_drop_document(ctx, doc);
  return saved;
}

std::vector<std::string> round_trip_differences(fz_context* ctx, const std::string& pdf,
                                                const char* password, std::string* saved_out,
                                                PopplerBaseline baseline) {
  std::vector<std::string> problems;
  pdf_document* doc = open_pdf(ctx, pdf, password);
  if (!doc) return {"the file does not open"};
  int pages = pdf_count_pages(ctx, doc);
  std::vector<Picture> before;
  for (int i = 0; i < pages; ++i) {
    // The picture must be taken before generate writes new content for this page.
    before.push_back(render_page(ctx, doc, i));
    std::string error;
    auto model = PageModel::parse(ctx, doc, pdf_lookup_page_obj(ctx, doc, i), &error);
    // A page that fails is noted and the loop goes on, so before keeps one picture per page.
    if (!model || !model->generate(&error))
      problems.push_back("page " + std::to_string(i + 1) + ": " + error);
  }
  std::string saved = save_pdf(ctx, doc);
  pdf_drop_document(ctx, doc);
  // Handed over before the check, so a failed save gives the caller an empty string.
  if (saved_out) *saved_out = saved;
  if (saved.empty()) return {"the document does not save"};

  pdf_document* reloaded = open_pdf(ctx, saved, password);
  if (!reloaded) return {"the saved document does not open"};
  if (pdf_count_pages(ctx, reloaded) != pages) problems.push_back("page count changed");
  // Bounded by both counts, so before[i] exists and a changed page count is reported once instead
  // of once per page.
  for (int i = 0; i < pages && i < pdf_count_pages(ctx, reloaded); ++i) {
    long differ = differing_pixels(before[i], render_page(ctx, reloaded, i));
    if (differ)
      problems.push_back("MuPDF, page " + std::to_string(i + 1) + ": " + std::to_string(differ) +
                         " pixels differ");
  }
  pdf_drop_document(ctx, reloaded);

  if (baseline == PopplerBaseline::None) return problems;
  std::string dir = make_temp_dir();
  // SavedUnchanged compares two files that went through the same rewrite, so differences made by
  // saving alone cancel out.
  write_file(dir + "/before.pdf", baseline == PopplerBaseline::Original
                                      ? pdf
                                      : saved_unchanged(ctx, pdf, password));
  write_file(dir + "/after.pdf", saved);
  auto poppler_before = poppler_pages(dir + "/before.pdf", password);
  auto poppler_after = poppler_pages(dir + "/after.pdf", password);
  remove_dir(dir);
  if (poppler_before.size() != poppler_after.size()) problems.push_back("Poppler page count");
  // The PPM files are compared byte for byte, so a single differing sample reports the page.
  for (size_t i = 0; i < poppler_before.size() && i < poppler_after.size(); ++i)
    if (poppler_before[i] != poppler_after[i])
      problems.push_back("Poppler, page " + std::to_string(i + 1) + " differs");
  return problems;
}

std::vector<std::string> files_under(const std::string& dir, const std::string& extension) {
  std::vector<std::string> files;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception. The extension is matched with its dot, as in ".pdf".
  std::error_code ec;
  for (auto& entry : std::filesystem::recursive_directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() == extension)
      files.push_back(std::filesystem::relative(entry.path(), dir).string());
  std::sort(files.begin(), files.end());
  return files;
}

// Length counts only the data, not the newline before endstream: "q Q" gives /Length 3.
std::string stream_object(const std::string& data, const std::string& entries) {
  return "<< /Length " + std::to_string(data.size()) + " " + entries + " >>\nstream\n" + data +
         "\nendstream";
}

// Objects refer to each other by number, and a number is the position in the list: the nineteen
// fixed objects must keep their order, and the streams follow from 20. Two streams give the
// contents array [20 0 R 21 0 R ].
std::string page_with_every_resource(const std::vector<std::string>& streams,
                                     const std::string& page_entries) {
  std::vector<std::string> objects;
  std::string contents;
  if (streams.size() == 1) {
    contents = "20 0 R";
  } else {
    contents = "[";
    for (size_t i = 0; i < streams.size(); ++i) contents += std::to_string(20 + i) + " 0 R ";
    contents += "]";
  }
  objects.push_back(
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [15 0 R 16 0 R] /D << /OFF [16 0 R] "
      ">> >> >>");
  objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources 4 0 R "
                    "/Contents " + contents + " " + page_entries + " >>");
  objects.push_back(
      "<< /Font << /F1 6 0 R /T3 7 0 R /F2 19 0 R >> /XObject << /Im1 8 0 R /Fm1 9 0 R >> /ExtGState << "
      "/GS1 10 0 R /GS2 11 0 R >> /Shading << /Sh1 12 0 R >> /Pattern << /P1 13 0 R >> "
      "/ColorSpace << /CS0 14 0 R >> /Properties << /oc1 15 0 R /oc2 16 0 R >> >>");
  // Object 5 is referred to by nothing; the null keeps the numbers after it in step.
  objects.push_back("null");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  // Codes 65 and 66 draw /sq and /tri. With the matrix's 0.001 their widths of 1000 and 800
  // advance 1 and 0.8 em.
  objects.push_back(
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /sq 17 0 R /tri 18 0 R >> /Encoding << /Type /Encoding /Differences [65 /sq "
      "/tri] >> /FirstChar 65 /LastChar 66 /Widths [1000 800] /Resources << >> >>");
  // Four RGB pixels in hex, red and green above blue and yellow; the > ends the data.
  objects.push_back(stream_object("FF0000 00FF00 0000FF FFFF00>",
                                  "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace "
                                  "/DeviceRGB /BitsPerComponent 8 /Filter /ASCIIHexDecode"));
  objects.push_back(stream_object(
      "0 0 1 rg 0 0 50 50 re f BT /F1 12 Tf 5 60 Td (Form) Tj ET",
      "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /F1 6 0 R >> >>"));
  objects.push_back("<< /Type /ExtGState /ca 0.5 /CA 0.5 /BM /Multiply >>");
  objects.push_back("<< /Type /ExtGState /LW 4 /LC 1 /D [[6 3] 0] >>");
  objects.push_back(
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 "
      "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >>");
  // The matrix moves shading 12 by 20 units each way, so its red to blue run goes from x 20 to x
  // 120.
  objects.push_back("<< /Type /Pattern /PatternType 2 /Shading 12 0 R /Matrix [1 0 0 1 20 20] >>");
  // Tint 0 is white and tint 1 dark green; the function is linear, so tint 0.5 gives 0.5 0.75 0.5.
  objects.push_back(
      "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0.5 0] "
      "/N 1 >>]");
  objects.push_back("<< /Type /OCG /Name (Shown) >>");
  objects.push_back("<< /Type /OCG /Name (Hidden) >>");
  // d0 lets this glyph set its own colour, while the d1 of the next one makes it take the fill
  // colour of the text.
  objects.push_back(stream_object("1000 0 d0 0.2 0.5 0.8 rg 100 100 800 800 re f"));
  objects.push_back(stream_object("800 0 0 0 800 800 d1 0 0 m 800 0 l 400 800 l f"));
  // CIDs 1 and 2 are 500 and 700 wide, 3 to 10 are 550 and the others 600. There is neither a font
  // file nor a ToUnicode map.
  objects.push_back(
      "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H "
      "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 "
      "/W [1 [500 700] 3 10 550] /FontDescriptor << /Type /FontDescriptor /FontName /DejaVuSans "
      "/Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
      "/CapHeight 700 /StemV 80 >> >>] >>");
  for (const std::string& content : streams) objects.push_back(stream_object(content));
  return build_pdf(objects);
}

std::string build_pdf(const std::vector<std::string>& objects) {
  // The bytes above 127 in the second line mark the file as binary for tools that would otherwise
  // treat it as text.
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is appended. The header is 15 bytes long, so object 1
    // starts at 15.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  // Entry 0 is the head of the free list, which is why the table and /Size count one more than the
  // objects.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (size_t offset : offsets) {
    // A table entry must be exactly 20 bytes, so the blank before the newline counts: the first is
    // "0000000015 00000 n " plus the newline.
    snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace folvane_pdf::model::testing
