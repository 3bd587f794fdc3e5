#include "replace/edit_band.hpp"

#include <gtest/gtest.h>

namespace pdf_engine {
namespace {

using app_core::Block;
using app_core::BlockLine;
using app_core::Rect;

BlockLine line_at(float baseline, float size) {
  BlockLine line;
  line.objects = {0};
  line.baseline = baseline;
  line.size = size;
  line.rect = Rect{100, baseline - 0.2f * size, 200, baseline + 0.8f * size};
  return line;
}

TEST(EditBand, CoversTheLinesAndTheTextsSetBelowThem) {
  struct Case {
    const char* name;
    std::vector<BlockLine> lines;
    size_t texts;
    float low, high;
  } cases[] = {
      // 0.6 x size above the highest top and below the lowest bottom.
      {"one line", {line_at(700, 10)}, 1, 698 - 6, 708 + 6},
      {"fewer texts than lines", {line_at(700, 10), line_at(688, 10)}, 1, 686 - 6, 708 + 6},
      // Two extra texts below a one-line block: 700 - 2 x 12 - 3, then 6 more.
      {"two extra texts", {line_at(700, 10)}, 3, 667, 714},
      // Spacing from the last two baselines (14), the largest size decides the margins.
      {"spacing of the block", {line_at(700, 12), line_at(686, 10)}, 3, 686 - 14 - 3.6f - 7.2f, 709.6f + 7.2f},
      // Tiny text still gets a margin of 0.6 pt on each side.
      {"size below one", {line_at(700, 0.5f)}, 1, 699.9f - 0.6f, 700.4f + 0.6f},
  };
  for (const auto& c : cases) {
    Block block;
    block.lines = c.lines;
    EditBand band = edit_band_for(block, c.texts);
    EXPECT_NEAR(band.low, c.low, 1e-3) << c.name;
    EXPECT_NEAR(band.high, c.high, 1e-3) << c.name;
  }
}

TEST(EditBand, ABlockWithoutLinesCoversTheWholePage) {
  EditBand band = edit_band_for(Block{}, 2);
  EXPECT_LT(band.low, -1e37f);
  EXPECT_GT(band.high, 1e37f);
}

// A white 10 x 10 rendering of a 10 x 10 point page at one pixel a point.
RegionPicture white_picture() {
  RegionPicture p;
  p.width = 10;
  p.height = 10;
  p.scale = 1;
  p.box_left = 0;
  p.box_top = 10;
  p.pixels.assign(10 * 10 * 4, 255);
  return p;
}

void set_pixel(RegionPicture& p, int c, int r, int channel, int value) {
  p.pixels[(static_cast<size_t>(r) * p.width + c) * 4 + channel] = static_cast<unsigned char>(value);
}

TEST(ChangedPixels, CountsColourChangesAboveFortyOutsideTheBand) {
  const EditBand band{4, 6};  // rows 4 and 5 (centres 4.5 and 5.5)
  RegionPicture before = white_picture();
  RegionPicture after = white_picture();
  set_pixel(after, 0, 0, 0, 255 - 40);  // blue moved by 40: not counted
  set_pixel(after, 1, 0, 1, 255 - 41);  // green by 41: counted
  set_pixel(after, 2, 0, 2, 0);         // red: counted
  set_pixel(after, 3, 0, 3, 0);         // alpha alone: not counted
  set_pixel(after, 5, 4, 2, 0);         // inside the band: not counted
  set_pixel(after, 9, 5, 2, 0);         // inside the band at the far column: not counted
  set_pixel(after, 5, 3, 2, 0);         // the row above the band: counted
  set_pixel(after, 5, 6, 2, 0);         // the row below it: counted
  EXPECT_EQ(count_changed_pixels(before, after, band), 4u);
  EXPECT_EQ(count_changed_pixels(before, before, band), 0u);
}

TEST(ChangedPixels, RenderingsOfDifferentSizesCountAsWhollyChanged) {
  RegionPicture before = white_picture();
  RegionPicture after = white_picture();
  after.height = 9;
  after.pixels.resize(10 * 9 * 4);
  EXPECT_EQ(count_changed_pixels(before, after, EditBand{-1e9f, 1e9f}), 100u);
}

TEST(ChangedPixels, BudgetIsOneInTenThousandAndSixty) {
  RegionPicture letter;
  letter.width = 918;
  letter.height = 1188;
  EXPECT_EQ(change_budget(letter), 169u);
  letter.width = letter.height = 1;
  EXPECT_EQ(change_budget(letter), 60u);
}

}  // namespace
}  // namespace pdf_engine
