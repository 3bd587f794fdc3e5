// The page-object functions through the library's C interface: objects added with the path and
// image functions render where and as asked, and removing an object changes only its pixels.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdfium_interface.h"

namespace {

std::string read_corpus(const char* name) {
  // Opened in binary because PDF offsets count bytes. A missing file yields an empty string, which
  // then shows up as a failed load in open.
  std::ifstream in(std::string(FOLVANE_CORPUS_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Deriving from the C struct lets the callback cast the pointer it receives back to Writer and
// reach bytes. The lambda captures nothing, so it converts to the plain function pointer that the
// struct needs, and it returns 1 to report success.
struct Writer : FPDF_FILEWRITE {
  std::string bytes;
  Writer() {
    version = 1;
    WriteBlock = [](FPDF_FILEWRITE* self, const void* data, unsigned long size) {
      static_cast<Writer*>(self)->bytes.append(static_cast<const char*>(data), size);
      return 1;
    };
  }
};

struct Rendered {
  int width = 0, height = 0;
  std::vector<unsigned char> bgra;
  // Four bytes per pixel in the order blue, green, red, alpha, with the top row first. In a
  // picture 100 wide, pixel (3, 2) starts at (2 * 100 + 3) * 4 = 812.
  const unsigned char* at(int x, int y) const { return &bgra[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Renders at 144 dpi; page point (x, y) is pixel (2x, height - 2y) on an unturned page.
Rendered render(FPDF_PAGE page) {
  Rendered r;
  r.width = static_cast<int>(std::lround(FPDF_GetPageWidthF(page) * 2));
  r.height = static_cast<int>(std::lround(FPDF_GetPageHeightF(page) * 2));
  r.bgra.assign(static_cast<size_t>(r.width) * r.height * 4, 0);
  // The bitmap draws straight into the vector's memory, so destroying the handle leaves the pixels
  // in r.bgra. The white fill stands for the paper, as a page does not paint its own background.
  FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(r.width, r.height, FPDFBitmap_BGRA, r.bgra.data(), r.width * 4);
  FPDFBitmap_FillRect(bitmap, 0, 0, r.width, r.height, 0xFFFFFFFF);
  FPDF_RenderPageBitmap(bitmap, page, 0, 0, r.width, r.height, 0, 0);
  FPDFBitmap_Destroy(bitmap);
  return r;
}

class PageObjectApi : public ::testing::Test {
 protected:
  void SetUp() override { FPDF_InitLibrary(); }
  void open(const std::string& bytes) {
    // The bytes are kept in the fixture because a document loaded from memory goes on reading
    // them. They have to outlive doc_.
    bytes_ = bytes;
    doc_ = FPDF_LoadMemDocument64(bytes_.data(), bytes_.size(), nullptr);
    ASSERT_NE(doc_, nullptr);
    page_ = FPDF_LoadPage(doc_, 0);
    ASSERT_NE(page_, nullptr);
  }
  // Writes the page, saves, reloads the saved bytes and renders the first page.
  Rendered save_and_render() {
    // Content must be generated before saving, or the edits would stay in the model and never
    // reach the file. Rendering a reloaded copy then checks what was written rather than what is
    // in memory.
    EXPECT_TRUE(FPDFPage_GenerateContent(page_));
    Writer writer;
    EXPECT_TRUE(FPDF_SaveAsCopy(doc_, &writer, FPDF_NO_INCREMENTAL));
    saved_ = writer.bytes;
    FPDF_DOCUMENT again = FPDF_LoadMemDocument64(saved_.data(), saved_.size(), nullptr);
    EXPECT_NE(again, nullptr);
    FPDF_PAGE page = FPDF_LoadPage(again, 0);
    Rendered r = render(page);
    FPDF_ClosePage(page);
    FPDF_CloseDocument(again);
    return r;
  }
  void TearDown() override {
    // The page goes before its document, and objects inserted in it go with the page's model.
    if (page_) FPDF_ClosePage(page_);
    if (doc_) FPDF_CloseDocument(doc_);
  }
  std::string bytes_, saved_;
  FPDF_DOCUMENT doc_ = nullptr;
  FPDF_PAGE page_ = nullptr;
};

// A mark built with the same calls, in the same order, as the engine makes them.
FPDF_PAGEOBJECT mark(float l, float b, float r, float t, const char* kind) {
  // Creating the path already adds a move to (l, b), and the MoveTo below adds the same one again.
  FPDF_PAGEOBJECT path = FPDFPageObj_CreateNewPath(l, b);
  EXPECT_TRUE(FPDFPath_MoveTo(path, l, b));
  bool outline = std::string(kind) == "outline";
  if (outline) {
    EXPECT_TRUE(FPDFPageObj_SetStrokeColor(path, 255, 0, 0, 255));
    EXPECT_TRUE(FPDFPageObj_SetStrokeWidth(path, 4));
  } else if (std::string(kind) == "highlight") {
    EXPECT_TRUE(FPDFPageObj_SetFillColor(path, 255, 224, 102, 150));
  } else {
    EXPECT_TRUE(FPDFPageObj_SetFillColor(path, 255, 255, 255, 255));
  }
  EXPECT_TRUE(FPDFPath_SetDrawMode(path, outline ? FPDF_FILLMODE_NONE : FPDF_FILLMODE_WINDING, outline));
  // Closing here leaves the current point at (l, b), so the lines run up to (l, t), across to (r,
  // t), down to (r, b) and back with the second close. The last move to (r, t) draws nothing.
  EXPECT_TRUE(FPDFPath_Close(path));
  EXPECT_TRUE(FPDFPath_LineTo(path, l, t));
  EXPECT_TRUE(FPDFPath_LineTo(path, r, t));
  EXPECT_TRUE(FPDFPath_LineTo(path, r, b));
  EXPECT_TRUE(FPDFPath_Close(path));
  EXPECT_TRUE(FPDFPath_MoveTo(path, r, t));
  if (std::string(kind) == "highlight") FPDFPageObj_SetBlendMode(path, "Multiply");
  return path;
}

TEST_F(PageObjectApi, MarksRenderWhereAndAsAsked) {
  open(read_corpus("001-trivial/minimal-document.pdf"));
  Rendered before = render(page_);
  int count = FPDFPage_CountObjects(page_);
  ASSERT_GT(count, 0);
  // Highlight over the first text object, white-out and outline in the empty lower part.
  FPDF_PAGEOBJECT text = FPDFPage_GetObject(page_, 0);
  ASSERT_EQ(FPDFPageObj_GetType(text), FPDF_PAGEOBJ_TEXT);
  float l, b, r, t;
  ASSERT_TRUE(FPDFPageObj_GetBounds(text, &l, &b, &r, &t));
  FPDFPage_InsertObject(page_, mark(l, b, r, t, "highlight"));
  FPDFPage_InsertObject(page_, mark(100, 100, 200, 150, "cover"));
  FPDFPage_InsertObject(page_, mark(300, 100, 400, 150, "outline"));
  // The inserts return nothing, so the count is what shows that the three marks were accepted.
  EXPECT_EQ(FPDFPage_CountObjects(page_), count + 3);
  Rendered after = save_and_render();
  ASSERT_EQ(after.width, before.width);
  const int h = after.height;
  // Highlight: paper turns yellow under Multiply, ink stays dark.
  bool yellow = false, dark = false;
  // Pixel rows count down from the top, so the top edge t gives the first row. The range stops a
  // pixel or so short of each edge to keep clear of anti-aliased borders.
  for (int y = h - static_cast<int>(t * 2) + 1; y < h - static_cast<int>(b * 2) - 1; ++y)
    for (int x = static_cast<int>(l * 2) + 1; x < static_cast<int>(r * 2) - 1; ++x) {
      const unsigned char* p = after.at(x, y);
      // On white paper, 255, 224, 102 at alpha 150/255 (about 0.59) comes out near red 255, green
      // 237 and blue 165, which passes these limits. Black ink stays black, as multiplying by zero
      // gives zero.
      if (p[2] > 240 && p[1] > 200 && p[0] < 200) yellow = true;
      if (p[2] < 60 && p[1] < 60 && p[0] < 60) dark = true;
    }
  EXPECT_TRUE(yellow);
  EXPECT_TRUE(dark);
  // Cover: opaque white. Outline: red border, untouched inside.
  const unsigned char* cover = after.at(300, h - 250);
  EXPECT_EQ(cover[0], 255);
  EXPECT_EQ(cover[2], 255);
  // This is page point (300, 125), on the outline's left edge. The 4 point stroke is centred there
  // and covers pixels 596 to 604. The next check looks at x = 350, in the middle of the outline,
  // where the page must match the first rendering exactly.
  const unsigned char* edge = after.at(600, h - 250);
  EXPECT_GT(edge[2], 200);
  EXPECT_LT(edge[1], 60);
  EXPECT_EQ(std::vector<unsigned char>(after.at(700, h - 250), after.at(700, h - 250) + 4),
            std::vector<unsigned char>(before.at(700, h - 250), before.at(700, h - 250) + 4));
  // Outside the marks (and the outline's half width with 2 pixels around them) nothing changed.
  const float marks[3][4] = {{l, b, r, t}, {100, 100, 200, 150}, {300, 100, 400, 150}};
  long outside = 0;
  // The first corner starts larger than a pixel coordinate can be here and the last at -1, so the
  // first stray pixel sets both. They serve only to locate a failure in the message.
  int first_x = 1 << 30, first_y = 1 << 30, last_x = -1, last_y = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < after.width; ++x) {
      // A translucent mark makes MuPDF draw the page in a transparency group, which moves
      // anti-aliased edges elsewhere by a level or two.
      bool near = true;
      for (int c = 0; c < 3; ++c) near &= std::abs(after.at(x, y)[c] - before.at(x, y)[c]) <= 6;
      if (near) continue;
      // Each mark is widened by 8 pixels on all sides: the outline covers x from 300 * 2 - 8 = 592
      // to 400 * 2 + 8 = 808.
      bool inside = false;
      for (const auto& m : marks)
        inside |= x >= m[0] * 2 - 8 && x <= m[2] * 2 + 8 && y >= h - m[3] * 2 - 8 && y <= h - m[1] * 2 + 8;
      if (!inside) {
        ++outside;
        first_x = std::min(first_x, x), first_y = std::min(first_y, y);
        last_x = std::max(last_x, x), last_y = std::max(last_y, y);
      }
    }
  EXPECT_EQ(outside, 0) << "pixels " << first_x << "," << first_y << " to " << last_x << "," << last_y;
}

TEST_F(PageObjectApi, RemovingAnObjectChangesOnlyItsOwnPixels) {
  open(read_corpus("004-pdflatex-4-pages/pdflatex-4-pages.pdf"));
  Rendered before = render(page_);
  int count = FPDFPage_CountObjects(page_);
  ASSERT_GT(count, 4);
  // A word in the middle of the page.
  FPDF_PAGEOBJECT victim = nullptr;
  float l = 0, b = 0, r = 0, t = 0;
  // The loop ends as soon as a victim is found, so l, b, r and t still hold that object's bounds.
  // They must be taken before the removal, as they are needed later to judge the pixels. A width
  // above 10 points leaves enough ink to notice.
  for (int i = count / 2; i < count && !victim; ++i) {
    FPDF_PAGEOBJECT object = FPDFPage_GetObject(page_, i);
    if (FPDFPageObj_GetType(object) == FPDF_PAGEOBJ_TEXT && FPDFPageObj_GetBounds(object, &l, &b, &r, &t) &&
        r - l > 10)
      victim = object;
  }
  ASSERT_NE(victim, nullptr);
  ASSERT_TRUE(FPDFPage_RemoveObject(page_, victim));
  EXPECT_EQ(FPDFPage_CountObjects(page_), count - 1);
  // Removal handed the object to the test, so it has to be destroyed here.
  FPDFPageObj_Destroy(victim);
  Rendered after = save_and_render();
  ASSERT_EQ(after.bgra.size(), before.bgra.size());
  long changed = 0, outside = 0;
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width; ++x) {
      // Blue, green and red are compared exactly, without the tolerance of the marks test.
      if (std::equal(after.at(x, y), after.at(x, y) + 3, before.at(x, y))) continue;
      ++changed;
      // Turns the pixel back into page points, the reverse of the mapping in render. One point of
      // slack, 2 pixels, allows for anti-aliasing at the edges of the word.
      float px = x / 2.0f, py = (after.height - y) / 2.0f;
      if (px < l - 1 || px > r + 1 || py < b - 1 || py > t + 1) ++outside;
    }
  // Without this check, a removal that changed nothing would pass, since no pixel would then lie
  // outside.
  EXPECT_GT(changed, 0);
  EXPECT_EQ(outside, 0);
}

TEST_F(PageObjectApi, BitmapImageWithTransparencyIsPlacedByItsMatrix) {
  open(read_corpus("001-trivial/minimal-document.pdf"));
  FPDF_PAGEOBJECT image = FPDFPageObj_NewImageObj(doc_);
  ASSERT_NE(image, nullptr);
  // 2 x 2: red, green / blue, transparent (BGRA, top row first).
  unsigned char pixels[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0};
  FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(2, 2, FPDFBitmap_BGRA, pixels, 8);
  ASSERT_TRUE(FPDFImageObj_SetBitmap(nullptr, 0, image, bitmap));
  // The bitmap can go before the page is saved, because its pixels were copied into the image.
  FPDFBitmap_Destroy(bitmap);
  // An image fills the unit square, so this matrix puts it at x 50 to 150 and y 60 to 160. Each of
  // its four pixels covers 50 by 50 points, with centres at x 75 and 125 and y 85 and 135.
  FPDFPageObj_Transform(image, 100, 0, 0, 100, 50, 60);
  FS_MATRIX m;
  ASSERT_TRUE(FPDFPageObj_GetMatrix(image, &m));
  EXPECT_FLOAT_EQ(m.a, 100);
  EXPECT_FLOAT_EQ(m.f, 60);
  FPDFPage_InsertObject(page_, image);
  Rendered after = save_and_render();
  const int h = after.height;
  auto pixel = [&](float x, float y) { return after.at(static_cast<int>(x * 2), h - static_cast<int>(y * 2)); };
  EXPECT_GT(pixel(75, 135)[2], 200);  // red, upper left
  EXPECT_LT(pixel(75, 135)[1], 60);
  EXPECT_GT(pixel(125, 135)[1], 200);  // green, upper right
  EXPECT_GT(pixel(75, 85)[0], 200);    // blue, lower left
  EXPECT_LT(pixel(75, 85)[2], 60);
  // The transparent pixel's colour bytes are zero, so if alpha were lost this spot would be black.
  const unsigned char* clear = pixel(125, 85);  // transparent: the paper shows
  EXPECT_GT(clear[0], 240);
  EXPECT_GT(clear[1], 240);
  EXPECT_GT(clear[2], 240);
}

std::string red_jpeg() {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that has to be set before this call.
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  unsigned char row[48];
  for (int i = 0; i < 16; ++i) row[i * 3] = 255, row[i * 3 + 1] = 0, row[i * 3 + 2] = 0;
  while (info.next_scanline < 16) {
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // jpeg_mem_dest allocates the output itself, and the pointer and size are final only after
  // jpeg_finish_compress. The bytes are copied out first, then the caller frees the buffer.
  std::string bytes(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&info);
  free(out);
  return bytes;
}

TEST_F(PageObjectApi, JpegGoesInUnchanged) {
  open(read_corpus("001-trivial/minimal-document.pdf"));
  std::string jpeg = red_jpeg();
  FPDF_FILEACCESS access{};
  access.m_FileLen = jpeg.size();
  access.m_Param = &jpeg;
  access.m_GetBlock = [](void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
    auto* bytes = static_cast<std::string*>(param);
    // A read past the end returns 0, which the loader treats as failure.
    if (position + size > bytes->size()) return 0;
    std::copy_n(bytes->data() + position, size, buffer);
    return 1;
  };
  FPDF_PAGEOBJECT image = FPDFPageObj_NewImageObj(doc_);
  ASSERT_TRUE(FPDFImageObj_LoadJpegFileInline(nullptr, 0, image, &access));
  FPDFPageObj_Transform(image, 40, 0, 0, 40, 200, 200);
  FPDFPage_InsertObject(page_, image);
  Rendered after = save_and_render();
  // The image covers 200 to 240 points both ways, so pixel 440 is page point 220, its centre.
  const unsigned char* p = after.at(440, after.height - 440);
  EXPECT_GT(p[2], 200);
  EXPECT_LT(p[0], 60);
  // The JPEG's own bytes are in the file, DCT-compressed as they were.
  EXPECT_NE(saved_.find("/DCTDecode"), std::string::npos);
  // Finding the first 64 bytes verbatim in the saved file shows that the stream was stored without
  // another filter around it.
  EXPECT_NE(saved_.find(jpeg.substr(0, 64)), std::string::npos);

  // Not a JPEG: refused, nothing changes.
  std::string png = "\x89PNG\r\n\x1a\n";
  // The same callback now serves the other string. At 8 bytes it is long enough for the length
  // test, so it is the first byte, 0x89 where 0xFF is required, that gets it refused.
  access.m_FileLen = png.size();
  access.m_Param = &png;
  FPDF_PAGEOBJECT other = FPDFPageObj_NewImageObj(doc_);
  EXPECT_FALSE(FPDFImageObj_LoadJpegFileInline(nullptr, 0, other, &access));
  FPDFPageObj_Destroy(other);
}

TEST_F(PageObjectApi, ReadsTypesColoursAndRejectsBadCalls) {
  open(read_corpus("003-pdflatex-image/pdflatex-image.pdf"));
  int count = FPDFPage_CountObjects(page_);
  bool image = false, text = false;
  for (int i = 0; i < count; ++i) {
    FPDF_PAGEOBJECT object = FPDFPage_GetObject(page_, i);
    int type = FPDFPageObj_GetType(object);
    if (type == FPDF_PAGEOBJ_IMAGE) image = true;
    if (type == FPDF_PAGEOBJ_TEXT && !text) {
      text = true;
      unsigned int r, g, b, a;
      ASSERT_TRUE(FPDFPageObj_GetFillColor(object, &r, &g, &b, &a));
      // The values are unsigned, so a sum of zero means that all three are zero: black text.
      EXPECT_EQ(r + g + b, 0u);
      EXPECT_EQ(a, 255u);
      FS_QUADPOINTSF quad;
      EXPECT_TRUE(FPDFPageObj_GetRotatedBounds(object, &quad));
      // The quad starts at the lower left and goes on to the lower right, so x1 below x2 means
      // that the text runs from left to right.
      EXPECT_LT(quad.x1, quad.x2);
    }
  }
  EXPECT_TRUE(image);
  EXPECT_TRUE(text);
  // Valid indexes end at count - 1, so count is the first one past the end.
  EXPECT_EQ(FPDFPage_GetObject(page_, count), nullptr);
  EXPECT_EQ(FPDFPage_GetObject(page_, -1), nullptr);
  FPDF_PAGEOBJECT path = FPDFPageObj_CreateNewPath(0, 0);
  EXPECT_FALSE(FPDFPage_InsertObjectAtIndex(page_, path, count + 1));  // still the caller's
  EXPECT_TRUE(FPDFPage_InsertObjectAtIndex(page_, path, 0));
  EXPECT_FALSE(FPDFPage_InsertObjectAtIndex(page_, path, 0));  // already on the page
  EXPECT_EQ(FPDFPage_GetObject(page_, 0), path);
  // These three calls sit just outside the accepted ranges: an unknown fill mode, a negative width
  // and a colour value one above 255.
  EXPECT_FALSE(FPDFPath_SetDrawMode(path, 7, 0));
  EXPECT_FALSE(FPDFPageObj_SetStrokeWidth(path, -1));
  EXPECT_FALSE(FPDFPageObj_SetFillColor(path, 256, 0, 0, 255));
  EXPECT_TRUE(FPDFPage_RemoveObject(page_, path));
  // The first removal cleared the owner, so the second finds that the object is not on this page.
  // The test owns the path from then on and destroys it.
  EXPECT_FALSE(FPDFPage_RemoveObject(page_, path));
  FPDFPageObj_Destroy(path);
}

}  // namespace
