// An edit undone, or taken back by the check, leaves the document, its fonts and the engine's
// caches as they were: the same edit made again gives the same page, and later edits that need
// new characters still work.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "raster/page_render.hpp"
#include "testing/producer_page_test.hpp"
#include "replace/replace_driver.hpp"
#include "replace/replace_test_pages.hpp"
#include "text/text_runs.hpp"
#include "undo/change_protocol.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using app_core::Align;
using app_core::Block;

const fs::path kProducers = FOLVANE_PRODUCER_PDF_DIR;

class RepeatAfterUndo : public testing::ProducerPageTest {
 protected:
  Block pick_holding(const std::string& text) {
    auto block = testing::pick_run_line(
        state, "pdf_1", [&](const TextRun& run) { return run.text.find(text) != std::string::npos; });
    EXPECT_TRUE(block) << "no run holds " << text;
    return block.value_or(Block{});
  }
  // The line holding `old_part` with that part replaced by `new_part`; the page afterwards.
  RegionPicture edit(const std::string& old_part, const std::string& new_part) {
    const Block block = pick_holding(old_part);
    if (block.lines.size() != 1) {
      ADD_FAILURE() << old_part << ": " << block.lines.size() << " lines";
      return {};
    }
    std::string text = block.lines[0].text;
    text.replace(text.find(old_part), old_part.size(), new_part);
    auto reply = replace(state, "pdf_1", block, {text}, Align::Left);
    EXPECT_TRUE(reply) << new_part << ": " << error_text(reply.error()) << "\n" << testing::take_logged_warnings();
    auto picture = with_document_page(state, "pdf_1", 0);
    EXPECT_TRUE(picture);
    return picture ? *picture : RegionPicture{};
  }
};

// groff's man and ms pages through Ghostscript: a character none of the page's fonts has, undone
// and typed again, then other new characters on the same page. With an earlier edit, the
// document already holds a subset of the installed font the edit grows (URW's Nimbus Roman, an
// OpenType file of CFF outlines): after the undo that subset is found in the file, and growing
// it again must keep the glyphs of the earlier edit.
TEST_F(RepeatAfterUndo, TheSameEditAfterAnUndoGivesTheSamePage) {
  struct Case {
    const char* file;
    const char* earlier_old;  // nullptr: no earlier edit
    const char* earlier_new;
    const char* old_part;
    const char* new_part;
    const char* later_old;
    const char* later_new;
  } cases[] = {
      {"groff/man-ps2pdf.pdf", nullptr, nullptr, "time zone.", "time zone \u00a9", "directory", "directory \u2248"},
      {"groff/report-ps2pdf.pdf", nullptr, nullptr, "smaller", "smaller \u00a9", "abstract", "abstract \u00bd"},
      {"groff/man-ps2pdf.pdf", "directory", "directory \u2248", "time zone.", "time zone \u00a9", "harbour named",
       "harbour named \u00bd"},
      {"groff/report-ps2pdf.pdf", "abstract", "abstract \u2248", "smaller", "smaller \u00a9", "Flyers",
       "Flyers \u00bd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.earlier_old ? " after an earlier edit" : ""));
    open(kProducers / c.file);
    if (c.earlier_old) edit(c.earlier_old, c.earlier_new);
    const RegionPicture first = edit(c.old_part, c.new_part);
    auto undone = undo_last_step(state, "pdf_1");
    ASSERT_TRUE(undone) << error_text(undone.error());
    const RegionPicture again = edit(c.old_part, c.new_part);
    EXPECT_EQ(first.pixels == again.pixels, true);
    edit(c.later_old, c.later_new);
  }
}

}  // namespace
}  // namespace pdf_engine
