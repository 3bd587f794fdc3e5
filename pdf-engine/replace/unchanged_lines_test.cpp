// Lines the user sent back as they were stay exactly as they stand: a block sent back whole is
// accepted without touching a pixel, and when one line of a block changes, the others are neither
// rewritten, nor covered and set again, nor read back by the check.
#include "replace/unchanged_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "editor/save_document.hpp"
#include "raster/page_render.hpp"
#include "replace/new_text_check.hpp"
#include "testing/producer_page_test.hpp"
#include "replace/replace_driver.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/line_read_back.hpp"
#include "text/pick.hpp"
#include "text/text_runs.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using app_core::Align;
using app_core::Block;

const fs::path kProducers = FOLVANE_PRODUCER_PDF_DIR;

app_core::BlockLine line_reading(const std::string& text, float baseline) {
  return app_core::BlockLine{{1}, text, app_core::Rect{72, baseline - 3, 300, baseline + 10}, baseline, 12};
}

TEST(UnchangedLines, ALineIsLeftWhenItsTextComesBackTrimmedAtTheEnd) {
  Block block;
  block.lines = {line_reading("Contents  ", 700), line_reading("Tides 3", 680), line_reading(" ", 660)};
  struct Case {
    std::vector<std::string> texts;
    std::vector<bool> left;  // per line
    bool whole_block_left;
  } cases[] = {
      {{"Contents", "Tides 3", ""}, {true, true, true}, true},
      {{"Contents \t", "Tides 3 ", "  "}, {true, true, true}, true},
      {{"Contents", "Tides 4", ""}, {true, false, true}, false},
      {{" Contents", "Tides 3", ""}, {false, true, true}, false},  // a blank put at the start is set
      {{"Contents", "Tides 3"}, {true, true, true}, true},          // no text for a blank line
      {{"Contents"}, {true, false, true}, false},                   // a line without a text goes
      {{"Contents", "Tides 3", "", "Moon 9"}, {true, true, true}, false},  // a text set below
      {{"Contents", "Tides 3", "", " "}, {true, true, true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts.size() > 1 ? c.texts[1] : c.texts[0]);
    for (std::size_t i = 0; i < block.lines.size(); ++i) EXPECT_EQ(line_left_as_it_was(block, c.texts, i), c.left[i]) << i;
    EXPECT_EQ(block_left_as_it_was(block, c.texts), c.whole_block_left);
  }
}

TEST(UnchangedLines, TheBandCoversOnlyWhatChanges) {
  Block block;
  block.lines = {line_reading("One", 700), line_reading("Two", 680), line_reading("Three", 660)};
  const EditBand whole = edit_band_for(block, 3);
  const EditBand first = edit_band_for_changes(block, {"Uno", "Two", "Three"});
  EXPECT_FLOAT_EQ(first.high, whole.high);
  EXPECT_GT(first.low, 690.0f - 3);  // the second line's letters lie outside it
  const EditBand below = edit_band_for_changes(block, {"One", "Two", "Three", "Four"});
  EXPECT_LT(below.low, 660.0f - 20 + 1);  // the text set below the last line is inside
  EXPECT_GT(below.high, 670.0f);
  EXPECT_LT(below.high, 680.0f);  // and the lines above it are not
  const EditBand all = edit_band_for_changes(block, {"Uno", "Dos", "Tres"});
  EXPECT_FLOAT_EQ(all.low, whole.low);
  EXPECT_FLOAT_EQ(all.high, whole.high);
}

// Pixels of which any byte of blue, green or red differs.
std::uint64_t differing_pixels(const RegionPicture& a, const RegionPicture& b) {
  if (a.pixels.size() != b.pixels.size()) return a.width * a.height;
  std::uint64_t count = 0;
  for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4)
    count += a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2];
  return count;
}

// A box across four fifths of the page's width, from `low` to `high` of its height, that takes
// several lines.
struct BoxedPage {
  const char* file;
  float low = 0.4f, high = 0.6f;
  // How pdftotext reads the changed first line in the saved file, where it is checked. On
  // cairo's justified page the box's top edge runs through that line, its ligatures are glyphs
  // of a second font whose taller boxes leave them outside the box, and the line's first
  // ligature lies left of it: the "fl" stays where it stood, the others are the line's.
  const char* first_line_reads = nullptr;
  // The sentence the covering attempt is refused with, the page left exactly as it was: set
  // whole in an installed font, cairo's justified line runs past the page's edge.
  const char* covered_refused = nullptr;
};
const BoxedPage kBoxedPages[] = {{"groff/report-gropdf.pdf"},
                                 {"groff/report-ps2pdf.pdf"},
                                 {"cairo-pango/cairo-mixed-styles.pdf", 0.4f, 0.6f,
                                  "flMoved iers and find flaws in the final draft. The office", kPushesOutOfSightSentence},
                                 {"groff/man-ps2pdf.pdf", 0.7f, 0.85f},
                                 {"chromium/article.pdf"},
                                 {"libreoffice/columns.pdf", 0.72f, 0.88f}};

class UnchangedBlocks : public testing::ProducerPageTest {
 protected:
  Block pick_in(app_core::Area area) {
    auto picked = pick(state, "pdf_1", 0, area);
    EXPECT_TRUE(picked && picked->block) << (picked ? picked->why.value_or("") : error_text(picked.error()));
    return picked && picked->block ? *picked->block : Block{};
  }
  // A box across four fifths of the first page's width, from `low` to `high` of its height.
  Block pick_across(float low = 0.4f, float high = 0.6f) {
    auto g = document_page_geometry(state, "pdf_1", 0);
    EXPECT_TRUE(g);
    return pick_in(app_core::RectArea{app_core::Rect{0.1f * g->width, low * g->height, 0.9f * g->width, high * g->height}});
  }
  RegionPicture page_now() {
    auto picture = with_document_page(state, "pdf_1", 0);
    EXPECT_TRUE(picture) << error_text(picture.error());
    return picture ? *picture : RegionPicture{};
  }
  static std::vector<std::string> texts_of(const Block& block) {
    std::vector<std::string> texts;
    for (const app_core::BlockLine& line : block.lines) texts.push_back(line.text);
    return texts;
  }
};

// Blocks of several lines that were refused "would not show as typed" or came back with pixels
// moved when sent back as they were.
TEST_F(UnchangedBlocks, ABlockSentBackAsItWasIsAcceptedAndChangesNoPixel) {
  for (const BoxedPage& c : kBoxedPages) {
    SCOPED_TRACE(c.file);
    open(kProducers / c.file);
    const Block block = pick_across(c.low, c.high);
    ASSERT_GE(block.lines.size(), 2u);
    const RegionPicture before = page_now();
    auto reply = replace(state, "pdf_1", block, texts_of(block), block.align);
    EXPECT_TRUE(reply) << error_text(reply.error());
    if (!reply) continue;
    EXPECT_FALSE(reply->note) << *reply->note;
    EXPECT_EQ(differing_pixels(before, page_now()), 0u);
    // Nothing changed, so there is nothing to undo and nothing to save.
    EXPECT_EQ(state.documents.at("pdf_1").edits, 0u);
    EXPECT_FALSE(reply->doc.can_undo);
  }
}

// A change to the first line of a block leaves every pixel below that line as it was, in place
// and when the lines are covered and set anew.
TEST_F(UnchangedBlocks, OnlyTheChangedLineOfABlockIsWritten) {
  for (const bool covered : {false, true}) {
    for (const BoxedPage& c : kBoxedPages) {
      SCOPED_TRACE(std::string(c.file) + (covered ? ", covered" : ", in place"));
      open(kProducers / c.file);
      const Block block = pick_across(c.low, c.high);
      ASSERT_GE(block.lines.size(), 2u);
      std::vector<std::string> texts = texts_of(block);
      texts[0] = "Moved " + texts[0];
      const RegionPicture before = page_now();
      // The covering attempt is reached by spoiling the two before it far from the block.
      const ReplaceAttempt real = default_replace_attempt();
      ReplaceStrategy taken = ReplaceStrategy::InPlace;
      auto reply = replace(state, "pdf_1", block, texts, Align::Left, [&](EngineState& s, AttemptRequest request) {
        taken = request.strategy;
        const std::uint32_t page = request.block.page;
        auto done = real(s, std::move(request));
        if (done && covered && taken != ReplaceStrategy::Over &&
            !testing::paint_rect(s.documents.at("pdf_1"), page, PageRect{0, 0, 40, 40}, 0xff0000))
          return EngineResult<app_core::EditReply>(engine_failure("painting failed"));
        return done;
      });
      if (covered && c.covered_refused) {
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().message, c.covered_refused);
        EXPECT_EQ(differing_pixels(before, page_now()), 0u);
        continue;
      }
      EXPECT_TRUE(reply) << error_text(reply.error());
      if (!reply) continue;
      if (c.first_line_reads && !covered) {
        const fs::path saved = temp.path() / "saved.pdf";
        ASSERT_TRUE(save_document(state, "pdf_1", saved));
        std::string read;
        const app_core::Rect& line = block.lines[0].rect;
        for (const testing::ReadWord& word : testing::pdftotext_words(saved, 0).words) {
          const float middle = (word.bottom + word.top) / 2;
          if (middle > line.bottom && middle < line.top) read += (read.empty() ? "" : " ") + word.text;
        }
        EXPECT_EQ(read, c.first_line_reads);
      }
      if (covered) {
        EXPECT_EQ(taken, ReplaceStrategy::Over) << testing::take_logged_warnings();
      }
      const RegionPicture after = page_now();
      // Rows from just below the first line's letters down are as they were.
      const app_core::BlockLine& first = block.lines[0];
      const app_core::BlockLine& second = block.lines[1];
      const float gap_top = std::fmin(first.baseline - 0.3f * first.size, second.rect.top + 0.5f * (first.rect.bottom - second.rect.top));
      auto g = document_page_geometry(state, "pdf_1", 0);
      ASSERT_TRUE(g);
      const auto from_row = static_cast<std::size_t>(std::ceil(before.scale * (g->height - gap_top)));
      std::uint64_t moved = 0;
      for (std::size_t r = from_row; r < before.height; ++r)
        for (std::size_t c = 0; c < before.width; ++c) {
          const std::size_t i = (r * before.width + c) * 4;
          moved += before.pixels[i] != after.pixels[i] || before.pixels[i + 1] != after.pixels[i + 1] ||
                   before.pixels[i + 2] != after.pixels[i + 2];
        }
      EXPECT_EQ(moved, 0u) << "below row " << from_row;
    }
  }
}

// A table of contents: each row a title at the left and its page number in a column at the
// right, picked together as one line. Changing one title, by the covering attempt too, leaves the
// other rows as they stand: their numbers stay in their column.
TEST_F(UnchangedBlocks, ATableOfContentsKeepsItsOtherRowsWhenOneTitleChanges) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"Introduction", "1"}, {"Tides of the harbour", "4"}, {"Moon and sun", "9"}, {"Spring tides", "12"},
      {"Neap tides", "15"}, {"Tables", "21"}, {"Index", "30"}};
  std::string content;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string y = std::to_string(700 - 20 * static_cast<int>(i));
    content += "BT /F1 12 Tf 72 " + y + " Td (" + rows[i].first + ") Tj ET\n";
    content += "BT /F1 12 Tf 500 " + y + " Td (" + rows[i].second + ") Tj ET\n";
  }
  open(testing::write_pdf(temp.path(), "contents.pdf", testing::pdf_with_content(content)));
  const Block block = pick_in(app_core::RectArea{app_core::Rect{60, 560, 540, 715}});
  ASSERT_EQ(block.lines.size(), rows.size());
  ASSERT_EQ(block.lines[1].text, "Tides of the harbour 4");
  std::vector<std::string> texts = texts_of(block);
  texts[0] = "Opening 1";
  const ReplaceAttempt real = default_replace_attempt();
  auto reply = replace(state, "pdf_1", block, texts, Align::Left, [&](EngineState& s, AttemptRequest request) {
    const bool spoil = request.strategy != ReplaceStrategy::Over;
    const std::uint32_t page = request.block.page;
    auto done = real(s, std::move(request));
    if (done && spoil && !testing::paint_rect(s.documents.at("pdf_1"), page, PageRect{0, 0, 40, 40}, 0xff0000))
      return EngineResult<app_core::EditReply>(engine_failure("painting failed"));
    return done;
  });
  ASSERT_TRUE(reply) << error_text(reply.error());
  const RegionPicture after = page_now();
  // Dark pixels in a page-space box.
  auto ink = [&](float left, float bottom, float right, float top) {
    std::size_t dark = 0;
    const auto c0 = static_cast<std::size_t>(after.scale * (left - after.box_left) - after.origin_x);
    const auto c1 = static_cast<std::size_t>(after.scale * (right - after.box_left) - after.origin_x);
    const auto r0 = static_cast<std::size_t>(after.scale * (after.box_top - top) - after.origin_y);
    const auto r1 = static_cast<std::size_t>(after.scale * (after.box_top - bottom) - after.origin_y);
    for (std::size_t r = r0; r < r1 && r < after.height; ++r)
      for (std::size_t c = c0; c < c1 && c < after.width; ++c) dark += after.pixels[(r * after.width + c) * 4 + 1] < 128;
    return dark;
  };
  EXPECT_GT(ink(72, 697, 110, 709), 20u);  // the new title
  for (std::size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].first);
    const float baseline = 700.0f - 20.0f * static_cast<float>(i);
    EXPECT_GT(ink(72, baseline - 3, 110, baseline + 9), 20u);     // the title's start
    EXPECT_GT(ink(499, baseline - 3, 515, baseline + 9), 10u);    // the number in its column
    EXPECT_EQ(ink(300, baseline - 3, 490, baseline + 9), 0u);     // and nothing between
  }
}

}  // namespace
}  // namespace pdf_engine
