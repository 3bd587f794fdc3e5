#include <algorithm>
#include <cmath>

#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

using PageRender = LibraryTest;

// pdftoppm (Poppler) as the independent judge of what a page looks like.
Picture poppler_render(const std::string& pdf, const TempDir& dir, int page, int width, int height) {
  const std::string prefix = dir.file("poppler");
  const std::string command = "pdftoppm -q -singlefile -f " + std::to_string(page + 1) + " -l " +
                              std::to_string(page + 1) + " -scale-to-x " + std::to_string(width) +
                              " -scale-to-y " + std::to_string(height) + " '" + pdf + "' '" + prefix + "'";
  if (run_command(command) != 0) return {};
  return read_ppm(prefix + ".ppm");
}

TEST_F(PageRender, MatchesAnIndependentRenderer) {
  const char* files[] = {"001-trivial/minimal-document.pdf",
                         "002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf",
                         "003-pdflatex-image/pdflatex-image.pdf", "024-annotations/annotated_pdf.pdf"};
  TempDir dir;
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string path = corpus_path(file);
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    LoadedDocument loaded(path);
    ASSERT_NE(loaded.doc, nullptr);
    LoadedPage page(loaded.doc, 0);
    const int width = 400;
    const int height = static_cast<int>(std::lround(FPDF_GetPageHeightF(page.page) * width / FPDF_GetPageWidthF(page.page)));
    const Picture ours = render_page(page.page, width, height);
    const Picture theirs = poppler_render(path, dir, 0, width, height);
    EXPECT_GT(ink_pixels(ours), 100u);
    EXPECT_LT(mean_difference(ours, theirs), 4.0);
  }
}

// JBIG2 data of one page and one generic region, both `width` by `height`, whose coded bits go
// on for `coded` bytes: the decoder fills the whole region before anything reads a byte of it.
std::string jbig2_picture(std::uint32_t width, std::uint32_t height, size_t coded) {
  const auto four = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  std::string region = four(width) + four(height) + four(0) + four(0) + '\0';  // size, place, how combined
  region += std::string("\0\x03\xff\xfd\xff\x02\xfe\xfe\xfe", 9);               // template 0 and its pixels
  region += "\xac\x01";
  for (size_t i = 0; i < coded / 2; ++i) region += "\xff\x7f";
  const std::string page_info = four(width) + four(height) + four(0) + four(0) + std::string(3, '\0');
  return four(0) + "\x30" + '\0' + '\x01' + four(static_cast<std::uint32_t>(page_info.size())) + page_info +
         four(1) + "\x26" + '\0' + '\x01' + four(static_cast<std::uint32_t>(region.size())) + region;
}

std::string hex_of(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
  return hex + ">";
}

TEST_F(PageRender, ContentDeclaringAHugePictureIsRefusedBeforeItIsDecoded) {
  // A content stream filtered as a JBIG2 picture is decoded whole before its first operator is
  // read, by a decoder nothing can stop: 100,000 by 100,000 pixels held the engine for a minute
  // at every drawing, reading and change of the page. Such a page is refused at once, with the
  // sentence of the budget it would have run past; a small picture is still read.
  const std::string huge = jbig2_picture(100000, 100000, 20000);
  struct Case {
    const char* name;
    std::string filter;
    std::string data;
    bool refused;
  };
  const Case cases[] = {
      {"a huge picture", "/JBIG2Decode", huge, true},
      {"a huge picture behind another filter", "[/ASCIIHexDecode /JBIG2Decode]", hex_of(huge), true},
      {"a region of open height", "/JBIG2Decode", jbig2_picture(100, 0xffffffffu, 20), true},
      {"a small picture", "/JBIG2Decode", jbig2_picture(64, 64, 20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = "BT /F1 24 Tf 20 100 Td (Page one) Tj ET";
    LoadedDocument loaded(make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [4 0 R 5 0 R] "
         "/Resources << /Font << /F1 6 0 R >> >> >>",
         "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
         "<< /Length " + std::to_string(c.data.size()) + " /Filter " + c.filter + " >>\nstream\n" + c.data +
             "\nendstream",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    ASSERT_NE(loaded.doc, nullptr);
    LoadedPage page(loaded.doc, 0);
    ASSERT_NE(page.page, nullptr);
    const Picture picture = render_page(page.page, 200, 200);
    const unsigned long render_error = FPDF_GetLastError();
    FPDF_TEXTPAGE text_page = FPDFText_LoadPage(page.page);
    if (c.refused) {
      EXPECT_EQ(render_error, static_cast<unsigned long>(FPDF_ERR_TIME_BUDGET));
      ASSERT_NE(text_page, nullptr);  // its characters are read on first use
      EXPECT_EQ(FPDFText_CountChars(text_page), -1);
      EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_TEXT_TIME_BUDGET));
      EXPECT_EQ(FPDFPage_CountObjects(page.page), -1);
      EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_CHANGE_TIME_BUDGET));
    } else {
      EXPECT_GT(ink_pixels(picture), 50u);
      ASSERT_NE(text_page, nullptr);
      EXPECT_GE(FPDFText_CountChars(text_page), 8);
      EXPECT_GE(FPDFPage_CountObjects(page.page), 1);
    }
    if (text_page != nullptr) FPDFText_ClosePage(text_page);
  }
}

// A page filled with a tiling pattern of blue squares (`step` apart, uncoloured, blue given by the
// content) by `fill`, then a black square at (10, 10) to show drawing went on.
std::vector<unsigned char> pattern_page(const std::string& fill, const std::string& step) {
  const std::string content = "q /Cs1 cs 0 0 1 /P1 scn " + fill + " Q 0 g 10 10 20 20 re f";
  const std::string tile = "0 0 " + step + " " + step + " re f";
  return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                   "/Resources << /ColorSpace << /Cs1 [/Pattern /DeviceRGB] >> /Pattern << /P1 5 0 R >> >> >>",
                   "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                   "<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 " + step + " " + step + "] /XStep " +
                       step + " /YStep " + step + " /Resources << >> /Length " + std::to_string(tile.size()) +
                       " >>\nstream\n" + tile + "\nendstream"});
}

TEST_F(PageRender, PatternFillsAreCostedByTheAreaTheyPaint) {
  struct Case {
    const char* name;
    std::string fill;
    std::string step;
    bool drawn;         // false: refused as over the time budget
    bool blue_middle;   // the pattern shows in the page's middle
  };
  const Case cases[] = {
      // A path of one point has an empty box: nothing to paint, and nothing to refuse.
      {"a fill of one point", "100 100 m f", "1", true, false},
      {"a fill of a line", "100 100 m 100 150 l f", "1", true, false},
      // Only the part on the page is painted: 200 by 200 tiles, not 200,000 by 200,000.
      {"a fill far beyond the page", "-100000 -100000 200000 200000 re f", "1", true, true},
      {"a fill beside the page", "5000 5000 100000 100000 re f", "0.01", true, false},
      // Tiles of a thousandth of a point over the page would take hours: still refused.
      {"tiny tiles over the page", "0 0 200 200 re f", "0.001", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedDocument loaded(pattern_page(c.fill, c.step));
    ASSERT_NE(loaded.doc, nullptr);
    LoadedPage page(loaded.doc, 0);
    ASSERT_NE(page.page, nullptr);
    const Picture picture = render_page(page.page, 200, 200);
    if (!c.drawn) {
      EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_TIME_BUDGET));
      continue;
    }
    EXPECT_NE(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_TIME_BUDGET));
    EXPECT_EQ(picture.at(20, 180)[0], 0);  // the black square after the pattern
    const unsigned char* middle = picture.at(100, 100);
    EXPECT_EQ(middle[0] < 100 && middle[2] > 200, c.blue_middle) << int{middle[0]} << " " << int{middle[2]};
  }
}

TEST_F(PageRender, TurnedPageIsDrawnTurned) {
  // A black square in the page's lower-left corner; a quarter turn clockwise puts it top left.
  LoadedDocument loaded(make_single_page_pdf("/MediaBox [0 0 200 100] /Rotate 90", "", "0 g 0 0 20 20 re f"));
  LoadedPage page(loaded.doc, 0);
  ASSERT_FLOAT_EQ(FPDF_GetPageWidthF(page.page), 100);
  const Picture picture = render_page(page.page, 100, 200);
  EXPECT_EQ(picture.at(5, 5)[0], 0);
  EXPECT_EQ(picture.at(95, 195)[0], 255);
  EXPECT_EQ(picture.at(5, 195)[0], 255);
}

TEST_F(PageRender, ByteOrderFlagPutsRedFirst) {
  LoadedDocument loaded(make_single_page_pdf("/MediaBox [0 0 10 10]", "", "1 0 0 rg 0 0 10 10 re f"));
  LoadedPage page(loaded.doc, 0);
  for (int flags : {0, FPDF_REVERSE_BYTE_ORDER}) {
    FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(10, 10, FPDFBitmap_BGRA, nullptr, 0);
    FPDFBitmap_FillRect(bitmap, 0, 0, 10, 10, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bitmap, page.page, 0, 0, 10, 10, 0, flags);
    const auto* p = static_cast<const unsigned char*>(FPDFBitmap_GetBuffer(bitmap)) + 5 * 40 + 5 * 4;
    const int red_at = flags ? 0 : 2;
    EXPECT_EQ(p[red_at], 255);
    EXPECT_EQ(p[2 - red_at], 0);
    EXPECT_EQ(p[3], 255);
    FPDFBitmap_Destroy(bitmap);
  }
}

// A region drawn through an offset device rectangle equals the same pixels of a whole-page
// rendering, and pixels outside the page keep what the caller put there.
TEST_F(PageRender, OffsetRenderingIsClippedToTheBitmap) {
  LoadedDocument loaded(corpus_path("001-trivial/minimal-document.pdf"));
  LoadedPage page(loaded.doc, 0);
  const int width = 612, height = 792;
  const Picture whole = render_page(page.page, width, height);
  const int gx = 100, gy = 80, w = 300, h = 50;
  FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGRA, nullptr, 0);
  FPDFBitmap_FillRect(bitmap, 0, 0, w, h, 0xFFFFFFFF);
  FPDF_RenderPageBitmap(bitmap, page.page, -gx, -gy, width, height, 0, FPDF_ANNOT);
  const auto* p = static_cast<const unsigned char*>(FPDFBitmap_GetBuffer(bitmap));
  int differing = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* ours = p + y * w * 4 + x * 4;
      const unsigned char* full = whole.at(gx + x, gy + y);
      if (std::abs(ours[2] - full[0]) > 2 || std::abs(ours[0] - full[2]) > 2) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  FPDFBitmap_Destroy(bitmap);
}

TEST_F(PageRender, ExtremeDeviceRectanglesDoNotCrash) {
  LoadedDocument loaded(corpus_path("001-trivial/minimal-document.pdf"));
  LoadedPage page(loaded.doc, 0);
  FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(16, 16, FPDFBitmap_BGRA, nullptr, 0);
  FPDF_RenderPageBitmap(bitmap, page.page, -1000000, -1000000, 2000000000, 2000000000, 0, FPDF_ANNOT);
  FPDF_RenderPageBitmap(bitmap, page.page, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0);
  FPDF_RenderPageBitmap(bitmap, page.page, 0, 0, 0, -5, 0, 0);
  FPDF_RenderPageBitmap(bitmap, page.page, 0, 0, 16, 16, 3, 0);
  FPDF_RenderPageBitmap(nullptr, page.page, 0, 0, 16, 16, 0, 0);
  FPDFBitmap_Destroy(bitmap);
}

TEST_F(PageRender, AnnotationsAreDrawnWithTheFlag) {
  LoadedDocument loaded(corpus_path("024-annotations/annotated_pdf.pdf"));
  ASSERT_NE(loaded.doc, nullptr);
  LoadedPage page(loaded.doc, 0);
  const int width = 300;
  const int height = static_cast<int>(std::lround(FPDF_GetPageHeightF(page.page) * width / FPDF_GetPageWidthF(page.page)));
  const Picture with = render_page(page.page, width, height, FPDF_ANNOT);
  const Picture without = render_page(page.page, width, height, 0);
  EXPECT_GT(mean_difference(with, without), 0.05);
  TempDir dir;
  EXPECT_LT(mean_difference(with, poppler_render(corpus_path("024-annotations/annotated_pdf.pdf"), dir, 0, width, height)), 4.0);
}

// With a form environment the page leaves its fields to FPDF_FFLDraw, so each field is
// drawn once; without one the page draws them itself.
TEST_F(PageRender, FormFieldsAreDrawnOnce) {
  LoadedDocument loaded(corpus_path("010-pdflatex-forms/pdflatex-forms.pdf"));
  ASSERT_NE(loaded.doc, nullptr);
  EXPECT_EQ(FPDF_GetFormType(loaded.doc), FORMTYPE_ACRO_FORM);
  LoadedPage page(loaded.doc, 0);
  const int width = 600, height = 776;
  const Picture no_annots = render_page(page.page, width, height, 0x10);
  const Picture no_environment = render_page(page.page, width, height, 0x11);
  EXPECT_GT(mean_difference(no_annots, no_environment), 0.01);

  FPDF_FORMFILLINFO info{};
  info.version = 2;
  FPDF_FORMHANDLE form = FPDFDOC_InitFormFillEnvironment(loaded.doc, &info);
  ASSERT_NE(form, nullptr);
  const Picture page_only = render_page(page.page, width, height, 0x11);
  const Picture page_and_fields = render_page(page.page, width, height, 0x11, form);
  FPDFDOC_ExitFormFillEnvironment(form);
  EXPECT_EQ(mean_difference(no_annots, page_only), 0.0);
  EXPECT_GT(mean_difference(page_only, page_and_fields), 0.01);
}

TEST_F(PageRender, NoFormNoFormType) {
  LoadedDocument loaded(corpus_path("001-trivial/minimal-document.pdf"));
  EXPECT_EQ(FPDF_GetFormType(loaded.doc), FORMTYPE_NONE);
  EXPECT_EQ(FPDF_GetFormType(nullptr), FORMTYPE_NONE);
}

TEST_F(PageRender, FilledFieldValueIsVisible) {
  // 012's first field holds "Alice": Poppler and we agree on the filled page.
  const std::string path = corpus_path("012-libreoffice-form/libreoffice-form.pdf");
  LoadedDocument loaded(path);
  LoadedPage page(loaded.doc, 0);
  FPDF_FORMFILLINFO info{};
  info.version = 2;
  FPDF_FORMHANDLE form = FPDFDOC_InitFormFillEnvironment(loaded.doc, &info);
  const int width = 600;
  const int height = static_cast<int>(std::lround(FPDF_GetPageHeightF(page.page) * width / FPDF_GetPageWidthF(page.page)));
  const Picture page_only = render_page(page.page, width, height, 0x11);
  const Picture ours = render_page(page.page, width, height, 0x11, form);
  FPDFDOC_ExitFormFillEnvironment(form);
  EXPECT_GT(mean_difference(page_only, ours), 0.001);
  TempDir dir;
  EXPECT_LT(mean_difference(ours, poppler_render(path, dir, 0, width, height)), 4.0);
}

TEST_F(PageRender, HighlightIsDrawnOnlyWhenAsked) {
  LoadedDocument loaded(corpus_path("010-pdflatex-forms/pdflatex-forms.pdf"));
  LoadedPage page(loaded.doc, 0);
  FPDF_FORMFILLINFO info{};
  info.version = 2;
  FPDF_FORMHANDLE form = FPDFDOC_InitFormFillEnvironment(loaded.doc, &info);
  const Picture plain = render_page(page.page, 300, 388, 0x11, form);
  FPDF_SetFormFieldHighlightColor(form, 0, 0x0000FF);
  FPDF_SetFormFieldHighlightAlpha(form, 128);
  const Picture tinted = render_page(page.page, 300, 388, 0x11, form);
  FPDFDOC_ExitFormFillEnvironment(form);
  EXPECT_GT(mean_difference(plain, tinted), 0.05);
}

}  // namespace
}  // namespace folvane_pdf::testing
