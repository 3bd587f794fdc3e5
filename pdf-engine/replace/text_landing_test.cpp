// Where a replacement's text lands inside its band, on pages of the producers that showed each
// fault: the edited line is read back with pdftotext -bbox (the new words in order, none on top
// of another, none outside the page) and the page is looked at. An attempt whose text prints
// over other text, pushes a run out of sight or does not show is taken back like one that
// spoils the page, and when no attempt lands soundly the sentence says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/engine_test_support.hpp"
#include "editor/save_document.hpp"
#include "replace/new_text_check.hpp"
#include "replace/replace_driver.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/line_read_back.hpp"
#include "testing/temp_folder.hpp"
#include "text/pick.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using app_core::Align;
using app_core::Block;

fs::path producer_pdf(const std::string& relative) { return fs::path(FOLVANE_PRODUCER_PDF_DIR) / relative; }

// Pixels of the page's rendering close to a colour.
int pixels_near(const testing::Picture& picture, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  int count = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.at(x, y);
      count += std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
    }
  return count;
}

class TextLanding : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
    testing::take_logged_warnings();
  }

  // Opens a copy of the file and picks the line through the word `word` (the `nth` from the top).
  Block pick_line(const fs::path& source, const std::string& word, int nth = 0) {
    state.documents.clear();
    const fs::path copy = temp / source.filename();
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    testing::open_test_document(state, "pdf_1", copy, temp.path());
    const testing::ReadPage read = testing::pdftotext_words(copy, 0);
    std::vector<const testing::ReadWord*> found;
    for (const auto& w : read.words)
      if (w.text == word) found.push_back(&w);
    EXPECT_GT(found.size(), static_cast<std::size_t>(nth)) << "\"" << word << "\" on the page";
    if (found.size() <= static_cast<std::size_t>(nth)) return Block{};
    std::stable_sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->top > b->top; });
    const testing::ReadWord& at = *found[nth];
    auto picked = pick(state, "pdf_1", 0, app_core::PointArea{(at.left + at.right) / 2, (at.bottom + at.top) / 2});
    EXPECT_TRUE(picked && picked->block) << word;
    return picked && picked->block ? *picked->block : Block{};
  }

  // Replaces the picked block, watching which attempts ran; the saved file is read back.
  EngineResult<app_core::EditReply> replace_watched(const Block& block, const std::vector<std::string>& texts) {
    tried.clear();
    const ReplaceAttempt real = default_replace_attempt();
    auto watched = [&](EngineState& s, AttemptRequest request) {
      tried.push_back(request.strategy);
      return real(s, std::move(request));
    };
    auto reply = replace(state, "pdf_1", block, texts, Align::Left, watched);
    if (reply) {
      const fs::path saved = temp / "saved.pdf";
      EXPECT_TRUE(save_document(state, "pdf_1", saved));
      reading = testing::judge_edited_lines(testing::pdftotext_words(saved, 0), block, texts);
    }
    return reply;
  }

  EngineState state;
  testing::TempFolder temp;
  std::vector<ReplaceStrategy> tried;
  testing::LineReading reading;
};

// Each edit either lands where a reader reads it as typed, or is refused with the reason; before,
// each was accepted in place, silently, with the new text on top of other text or out of sight.
TEST_F(TextLanding, EditsThatWouldPrintOverOrHideTextLandSoundlyOrAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    fs::path file;
    std::string word;
    int nth;
    std::function<std::vector<std::string>(const std::string&)> texts;
    const char* refusal;
  } cases[] = {
      {"Chromium's print header, one object per word: a word inserted before the next kept word",
       producer_pdf("chromium/notice.pdf"), "Harbour", 0,
       [](const std::string& old) {
         std::string text = old;
         text.insert(text.find("Harbour") + 7, " main");
         return std::vector<std::string>{text};
       },
       kPrintsOverTextSentence},
      {"two lines typed where one was (Shift+Enter): the second over the paragraph's next line",
       producer_pdf("chromium/notice.pdf"), "weekly", 1,
       [](const std::string& old) { return std::vector<std::string>{old, "and a second line typed under it"}; },
       kPrintsOverTextSentence},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Block block = pick_line(c.file, c.word, c.nth);
    ASSERT_FALSE(block.lines.empty());
    const std::vector<std::string> texts = c.texts(block.lines[0].text);
    auto reply = replace_watched(block, texts);
    const std::string warnings = testing::take_logged_warnings();
    if (!reply) {
      EXPECT_EQ(reply.error().message, c.refusal) << warnings;
      continue;
    }
    EXPECT_TRUE(reading.reads_typed && !reading.words_overlap && !reading.outside_page)
        << reading.problem << "\nstrategies tried: " << tried.size() << "\n" << warnings;
  }
}

// A right-aligned Chromium line whose last run is bold and green: a longer word before it, kept
// to the left, pushes the green run past the page's clip, where it vanishes.
TEST_F(TextLanding, ALongerLineDoesNotPushItsGreenRunOutOfSight) {
  const Block block = pick_line(producer_pdf("chromium/notice.pdf"), "Ships");
  ASSERT_FALSE(block.lines.empty());
  const testing::Picture before = testing::render_with_library(state.documents.at("pdf_1"), 0, 420);
  const int green_before = pixels_near(before, 0x00, 0xaa, 0x77);
  ASSERT_GT(green_before, 20) << "the green run is drawn";
  std::string text = block.lines[0].text;
  text.replace(text.find("Ships"), 5, "Big ships");
  auto reply = replace_watched(block, {text});
  const std::string warnings = testing::take_logged_warnings();
  if (!reply) {
    EXPECT_NE(warnings.find("would push text on it out of sight (InPlace)"), std::string::npos) << warnings;
    EXPECT_TRUE(reply.error().message == kPushesOutOfSightSentence || reply.error().message == kPrintsOverTextSentence)
        << reply.error().message;
    return;
  }
  const testing::Picture after = testing::render_with_library(state.documents.at("pdf_1"), 0, 420);
  EXPECT_GT(pixels_near(after, 0x00, 0xaa, 0x77), green_before * 9 / 10) << "the green run is still in sight\n" << warnings;
  EXPECT_TRUE(reading.reads_typed && !reading.words_overlap) << reading.problem;
}

// A ligature's second letter has no width of its own and stands where the next letter starts: the
// line still reads as typed (a groff table row through ps2pdf, "Waﬄes", and a character Times lacks).
TEST_F(TextLanding, ALineWithALigatureReadsBackInItsOrder) {
  const Block block = pick_line(producer_pdf("groff/report-ps2pdf.pdf"), "Waffles");
  ASSERT_FALSE(block.lines.empty());
  std::string text = block.lines[0].text;
  text.insert(text.find(' '), " \u2603");
  auto reply = replace_watched(block, {text});
  ASSERT_TRUE(reply) << error_text(reply.error()) << "\n" << testing::take_logged_warnings();
  EXPECT_TRUE(reading.reads_typed && !reading.words_overlap) << reading.problem;
}

// A Chromium print clips its page to the printable area. A longer word rewritten in place moves
// the line's last character, the comma, past that clip (x 546.6 against 544.2), where it is no
// longer drawn: the attempt is taken back for that, and the comma is in sight afterwards.
TEST_F(TextLanding, ACharacterMovedPastItsLinesClipIsPushedOutOfSight) {
  fs::create_directories(temp / "source");
  const fs::path file = testing::write_pdf(
      temp / "source", "clipped.pdf",
      testing::pdf_with_content("q 0 0 544.2 792 re W n BT /F1 10 Tf 488.76 700 Td (Book early,) Tj ET Q"));
  const Block block = pick_line(file, "Book");
  ASSERT_EQ(block.lines.size(), 1u);
  ASSERT_EQ(block.lines[0].text, "Book early,");
  auto reply = replace_watched(block, {"Book at \u00d6BB,"});
  const std::string warnings = testing::take_logged_warnings();
  EXPECT_NE(warnings.find("would push text on it out of sight (InPlace)"), std::string::npos) << warnings;
  if (!reply) {
    EXPECT_EQ(reply.error().message, kPushesOutOfSightSentence);
    return;
  }
  // The comma is drawn right of the clip's edge: dark pixels around x 547 on the baseline.
  const testing::Picture after = testing::render_with_library(state.documents.at("pdf_1"), 0, 612);
  int ink = 0;
  for (int x = 545; x < 551; ++x)
    for (int y = 792 - 701; y < 792 - 696; ++y) ink += after.at(x, y)[0] < 128;
  EXPECT_GT(ink, 0) << warnings;
}

// The page's words "text 1" under an annotation that draws the same words over them: a text field
// showing its value (with no appearance of its own, made from the value; with one) and a stamp.
// Reversing the page's words would draw them under the annotation's, one text over the other:
// refused as printing over other text. Before, the attempt that covers the old line took every
// character inside the line's box for the page's own, under the cover, and printed "1 txet" over
// the annotation's "text 1".
TEST_F(TextLanding, NewWordsUnderAFormFieldsOwnTextPrintOverIt) {
  const std::string look = "/Tx BMC q 1 1 78 18 re W n BT /Helv 12 Tf 0 g 2 5 Td (text 1) Tj ET Q EMC";
  struct Case {
    const char* name;
    const char* form;        // the catalog's /AcroForm entries
    std::string annotation;  // the annotation's own keys
  } cases[] = {
      {"a field made from its value", "/Fields [6 0 R] /NeedAppearances true", "/Subtype /Widget /FT /Tx /T (Text1) /V (text 1)"},
      {"a field with its own appearance", "/Fields [6 0 R]", "/Subtype /Widget /FT /Tx /T (Text1) /V (text 1) /AP << /N 7 0 R >>"},
      {"a stamp", "/Fields []", "/Subtype /Stamp /AP << /N 7 0 R >>"},
  };
  const std::string content = "BT /F1 12 Tf 72 700 Td (text 1) Tj ET";
  fs::create_directories(temp / "source");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = testing::write_pdf(
        temp / "source", "form.pdf",
        testing::make_pdf({std::string("<< /Type /Catalog /Pages 2 0 R /AcroForm << ") + c.form +
                               " /DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [6 0 R] "
                           "/Resources << /Font << /F1 5 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                           "<< /Type /Annot " + c.annotation + " /F 4 /Rect [70 695 150 715] /DA (/Helv 12 Tf 0 g) /P 3 0 R >>",
                           "<< /Type /XObject /Subtype /Form /BBox [0 0 80 20] /Resources << /Font << /Helv 5 0 R >> >> "
                           "/Length " + std::to_string(look.size()) + " >>\nstream\n" + look + "\nendstream"}));
    const Block block = pick_line(file, "text");
    ASSERT_EQ(block.lines.size(), 1u);
    ASSERT_EQ(block.lines[0].text, "text 1");
    auto reply = replace_watched(block, {"1 txet"});
    const std::string warnings = testing::take_logged_warnings();
    if (reply) {
      ADD_FAILURE() << "accepted with strategies tried: " << tried.size() << "\n" << warnings;
      continue;
    }
    EXPECT_EQ(reply.error().message, kPrintsOverTextSentence) << warnings;
  }
}

}  // namespace
}  // namespace pdf_engine
