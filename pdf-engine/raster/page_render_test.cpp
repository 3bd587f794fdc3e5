/*
 * Checks page rendering against the real library on small PDFs written for the test and on corpus
 * files. Whole-page cases decode the PNG and look at its size, at a few telling pixels and at the
 * error sentences. Region cases load the page themselves and call the region renderer directly,
 * comparing size, offset and scale with figures worked out by hand, including the side limit,
 * areas off the page and extreme input. Documents are opened under an id in the fixture's state
 * before they are rendered.
 */
#include "raster/page_render.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/document_page.hpp"
#include "editor/engine_test_support.hpp"
#include "editor/open_document.hpp"

namespace pdf_engine::testing {
namespace {

using RenderPage = EngineTest;

TEST(RoundToInt32, HalvesAwayAndSaturates) {
  // The first value is the height of a 612 by 792 page drawn 800 pixels wide: 792 * 800 / 612.
  EXPECT_EQ(round_to_int32(1035.29), 1035);
  EXPECT_EQ(round_to_int32(2.5), 3);
  EXPECT_EQ(round_to_int32(-2.5), -3);
  EXPECT_EQ(round_to_int32(1e20), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(round_to_int32(-1e20), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(round_to_int32(std::nan("")), 0);
}

TEST_F(RenderPage, WidthIsKeptInRangeAndHeightFollows) {
  write_bytes(dir.path / "letter.pdf", single_page_pdf("/MediaBox [0 0 612 792]", "0 0 1 rg 0 0 306 396 re f"));
  write_bytes(dir.path / "turned.pdf", single_page_pdf("/MediaBox [0 0 612 792] /Rotate 90", "0 0 1 rg 0 0 306 396 re f"));
  ASSERT_TRUE(open_document(state, "pdf_1", dir.path / "letter.pdf", std::nullopt));
  ASSERT_TRUE(open_document(state, "pdf_2", dir.path / "turned.pdf", std::nullopt));
  struct Case {
    const char* id;
    std::int32_t asked;
    unsigned width, height;
  };
  // Heights are the clamped width times 792 / 612, rounded: 16 gives 20.7 and so 21, 3200 gives
  // 4141.2 and so 4141. The turned page swaps its sides: 800 * 612 / 792 is 618.2.
  const Case cases[] = {{"pdf_1", 10, 16, 21},     {"pdf_1", 0, 16, 21},       {"pdf_1", -7, 16, 21},
                        {"pdf_1", 17, 17, 22},     {"pdf_1", 5000, 3200, 4141}, {"pdf_1", 3200, 3200, 4141},
                        {"pdf_1", 800, 800, 1035}, {"pdf_2", 800, 800, 618}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.asked));
    auto png = render_page(state, c.id, 0, c.asked);
    ASSERT_TRUE(png) << error_text(png.error());
    const DecodedPng picture = decode_png(*png);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
  }
  // Upright: the blue quarter is bottom left. Turned a quarter clockwise: top left.
  const DecodedPng upright = decode_png(*render_page(state, "pdf_1", 0, 800));
  // Index 2 is blue and index 0 red, so these also fail if the two channels are swapped. The blue
  // quarter covers columns below 400 and rows from about 518 down; (790, 10) is bare paper.
  EXPECT_EQ(upright.at(10, 1030)[2], 255);
  EXPECT_EQ(upright.at(10, 1030)[0], 0);
  EXPECT_EQ(upright.at(790, 10)[0], 255);
  const DecodedPng turned = decode_png(*render_page(state, "pdf_2", 0, 800));
  EXPECT_EQ(turned.at(10, 10)[2], 255);
  EXPECT_EQ(turned.at(10, 10)[0], 0);
  EXPECT_EQ(turned.at(790, 610)[0], 255);
  EXPECT_EQ(turned.at(10, 10)[3], 255);
}

TEST_F(RenderPage, FailuresAreSentences) {
  // Nothing has been opened yet, so the id is unknown.
  auto none = render_page(state, "pdf_1", 0, 100);
  ASSERT_FALSE(none);
  EXPECT_EQ(error_text(none.error()), "That PDF is not open any more.");
  ASSERT_TRUE(open_document(state, "pdf_1", corpus("001-trivial/minimal-document.pdf"), std::nullopt));
  // Page indexes count from 0 and the sentence counts from 1, hence page 8 for index 7.
  auto past = render_page(state, "pdf_1", 7, 100);
  ASSERT_FALSE(past);
  EXPECT_EQ(error_text(past.error()), "This PDF has no page 8.");
}

// A page far taller than wide asks for more pixels than the library makes: a sentence, not a
// crash or an exhausted memory.
TEST_F(RenderPage, ExtremePageShapeGivesTheLibrarySentence) {
  // At 3200 pixels wide, one point is 3200 pixels and the height 46,080,000; at four bytes a pixel
  // that is about 590 GB, against a limit of 512 MiB.
  write_bytes(dir.path / "strip.pdf", single_page_pdf("/MediaBox [0 0 1 14400]"));
  ASSERT_TRUE(open_document(state, "pdf_1", dir.path / "strip.pdf", std::nullopt));
  auto png = render_page(state, "pdf_1", 0, 3200);
  ASSERT_FALSE(png);
  EXPECT_NE(error_text(png.error()).find("could not make a picture"), std::string::npos) << error_text(png.error());
}

TEST_F(RenderPage, FormFieldValuesAndAnnotationsAreShown) {
  ASSERT_TRUE(open_document(state, "pdf_1", corpus("012-libreoffice-form/libreoffice-form.pdf"), std::nullopt));
  auto png = render_page(state, "pdf_1", 0, 600);
  ASSERT_TRUE(png);
  const DecodedPng picture = decode_png(*png);
  // "Alice" sits in the first field, left of x = 200 at about y = 128 (see the corpus page).
  int dark = 0;
  // Counts pixels whose red is below 160 in a window of 82 by 13. More than 20 of the 1066 must be
  // dark, which shows there is text without depending on exact glyph shapes.
  for (unsigned y = 122; y < 135; ++y) {
    for (unsigned x = 118; x < 200; ++x) dark += picture.at(x, y)[0] < 160;
  }
  EXPECT_GT(dark, 20);
}

// The rectangle and scale go in; the fields from `width` on are the expected results. used_scale
// differs from scale where the side limit applies.
struct RegionCase {
  const char* name;
  std::string media_box;
  float x0, y0, x1, y1, scale;
  std::uint64_t width, height;
  float origin_x, origin_y, used_scale, box_top;
};

TEST_F(RenderPage, RegionArithmetic) {
  // The poster would be 12000 pixels high at scale 4, so it drops to 3. The zero-width strip keeps
  // the offset of the first case but is widened to one pixel.
  const RegionCase cases[] = {
      {"letter strip", "0 0 612 792", 100, 500, 200, 520, 4, 400, 80, 400, 1088, 4, 792},
      {"poster", "0 0 2000 3000", 0, 0, 2000, 3000, 4, 6000, 9000, 0, 0, 3, 3000},
      {"zero width", "0 0 612 792", 100, 500, 100, 520, 4, 1, 80, 400, 1088, 4, 792},
  };
  int n = 0;
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Documents stay open across the loop, so each case gets its own id and file.
    const std::string id = "pdf_" + std::to_string(++n);
    write_bytes(dir.path / (id + ".pdf"), single_page_pdf("/MediaBox [" + c.media_box + "]"));
    ASSERT_TRUE(open_document(state, id, dir.path / (id + ".pdf"), std::nullopt));
    auto page = load_document_page(*state.library, state.documents.at(id).pdf.handle(), 0);
    ASSERT_TRUE(page);
    auto region = render_page_region(*state.library, page->get(), nullptr, c.x0, c.y0, c.x1, c.y1, c.scale);
    ASSERT_TRUE(region) << error_text(region.error());
    EXPECT_EQ(region->width, c.width);
    EXPECT_EQ(region->height, c.height);
    EXPECT_FLOAT_EQ(region->origin_x, c.origin_x);
    EXPECT_FLOAT_EQ(region->origin_y, c.origin_y);
    EXPECT_FLOAT_EQ(region->scale, c.used_scale);
    EXPECT_FLOAT_EQ(region->box_top, c.box_top);
    // Also proves that rows carry no padding, which bgra_view relies on.
    EXPECT_EQ(region->pixels.size(), c.width * c.height * 4);
  }
}

// A region whose longer side is capped comes out at most kMaxRegionSide pixels on every side, and
// a whole wide page at exactly that many: one pixel more and the recogniser refuses it. A tall
// narrow page keeps a whole number of pixels across, so its height lands a few pixels short.
TEST_F(RenderPage, ACappedRegionHoldsTheLargestSideExactly) {
  struct Case {
    const char* media_box;
    float x0, y0, x1, y1, scale;
    std::uint64_t longer;  // 0: at most kMaxRegionSide, and no more than 1 % short of it
  };
  // The wide pages fill the limit exactly: 2300 points would be 9200 pixels at scale 4, and the
  // cap brings them to 9000. For 150 by 2300 the box is first 587 pixels across, which makes the
  // height 9001; at 586 it is 8986. The last two start between pixels, so their edges can straddle
  // one more.
  const Case cases[] = {
      {"0 0 2300 150", 0, 0, 2300, 150, 4, 9000},
      {"0 0 3100 200", 0, 0, 3100, 200, 4, 9000},
      {"0 0 3100 200", 0, 0, 3100, 200, 3, 9000},
      {"0 0 150 2300", 0, 0, 150, 2300, 4, 0},
      {"0 0 612 3100", 0, 0, 612, 3100, 4, 0},
      {"0 0 7000 100", 0, 0, 7000, 100, 4, 9000},
      {"0 0 2400 150", 0.3f, 10, 2300.3f, 40, 4, 0},
      {"0 0 3300 150", 99.7f, 10, 3199.7f, 40, 4, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.media_box) + " at " + std::to_string(c.scale) + " from " + std::to_string(c.x0));
    const std::string id = "pdf_" + std::to_string(++n);
    write_bytes(dir.path / (id + ".pdf"), single_page_pdf(std::string("/MediaBox [") + c.media_box + "]"));
    ASSERT_TRUE(open_document(state, id, dir.path / (id + ".pdf"), std::nullopt));
    auto page = load_document_page(*state.library, state.documents.at(id).pdf.handle(), 0);
    ASSERT_TRUE(page);
    auto region = render_page_region(*state.library, page->get(), nullptr, c.x0, c.y0, c.x1, c.y1, c.scale);
    ASSERT_TRUE(region) << error_text(region.error());
    const std::uint64_t longer = std::max(region->width, region->height);
    if (c.longer != 0) {
      EXPECT_EQ(longer, c.longer);
    } else {
      EXPECT_LE(longer, static_cast<std::uint64_t>(kMaxRegionSide));
      // One percent short is about 8910 pixels, which stops the retries from shrinking a region
      // far more than needed.
      EXPECT_GE(longer, static_cast<std::uint64_t>(kMaxRegionSide * 0.99f));
    }
  }
}

// Pixels of a region that reach past the page are white, not black ink.
TEST_F(RenderPage, RegionPastThePageIsWhite) {
  write_bytes(dir.path / "page.pdf", single_page_pdf("/MediaBox [0 0 100 100]", "0 g 0 0 100 100 re f"));
  ASSERT_TRUE(open_document(state, "pdf_1", dir.path / "page.pdf", std::nullopt));
  auto page = load_document_page(*state.library, state.documents.at("pdf_1").pdf.handle(), 0);
  // At scale 1 the offsets are 50 across and 100 - 150 = -50 down, so the black page covers only
  // columns 0..49 and rows 50..99 of the region, its lower left quarter.
  auto region = render_page_region(*state.library, page->get(), nullptr, 50, 50, 150, 150, 1);
  ASSERT_TRUE(region);
  ASSERT_EQ(region->width, 100u);
  auto pixel = [&](unsigned x, unsigned y) { return &region->pixels[(y * region->width + x) * 4]; };
  EXPECT_EQ(pixel(10, 90)[0], 0);     // inside the page: black
  EXPECT_EQ(pixel(90, 10)[0], 255);   // past its top right: white
  EXPECT_EQ(pixel(90, 10)[3], 255);
}

TEST_F(RenderPage, ExtremeRegionsGiveSentences) {
  ASSERT_TRUE(open_document(state, "pdf_1", corpus("001-trivial/minimal-document.pdf"), std::nullopt));
  auto page = load_document_page(*state.library, state.documents.at("pdf_1").pdf.handle(), 0);
  // At this size adding 1 does not change a float, so the rectangle is empty and comes out as one
  // pixel; its offset, far beyond the int range, is what gets it refused.
  const float huge = 1e30f;
  auto far = render_page_region(*state.library, page->get(), nullptr, huge, huge, huge + 1, huge + 1, 4);
  EXPECT_FALSE(far);
  // The longer side is 10 points, so the cap alone sets the scale at about 900 pixels a point, and
  // the zero height becomes one row.
  auto nan = render_page_region(*state.library, page->get(), nullptr, 0, 0, 10, 0, std::nanf(""));
  EXPECT_TRUE(nan) << "a scale that is not a number gives way to the cap";
}

TEST_F(RenderPage, WholePageAtOneAndAHalf) {
  // The crop box is itself 612 by 792, so ignoring the clipping would give 918 by 1188 instead.
  // The top edge is then the media box's 792, not 812.
  write_bytes(dir.path / "letter.pdf", single_page_pdf("/MediaBox [0 0 612 792] /CropBox [10 20 622 812]"));
  ASSERT_TRUE(open_document(state, "pdf_1", dir.path / "letter.pdf", std::nullopt));
  auto region = with_document_page(state, "pdf_1", 0);
  ASSERT_TRUE(region) << error_text(region.error());
  EXPECT_FLOAT_EQ(region->scale, 1.5f);
  EXPECT_EQ(region->width, 903u);   // the crop box clipped to the media box: 602 points
  EXPECT_EQ(region->height, 1158u);  // 772 points
  EXPECT_EQ(region->origin_x, 0);
  EXPECT_EQ(region->origin_y, 0);
  EXPECT_FLOAT_EQ(region->box_left, 10);
  EXPECT_FLOAT_EQ(region->box_top, 792);
  // This id was not opened in this test, so the lookup fails before anything is drawn.
  EXPECT_FALSE(with_document_page(state, "pdf_2", 0));
}

}  // namespace
}  // namespace pdf_engine::testing
