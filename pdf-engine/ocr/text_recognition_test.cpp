/*
 * Checks the way from locale settings to recognised words: which language gets chosen, how
 * recognize_region fails and what it reads from rendered pages. The language tests work on made-up
 * environments and a temporary folder, so the settings of the machine do not reach them. The scan
 * tests render a PDF, hand the pixels to the recogniser and, where they judge the wording, compare
 * it with what mutool reads from the source PDF. Tests that use the default setup need recognition
 * data installed on the machine.
 */
#include "ocr/text_recognition.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "export/text_export.hpp"
#include "testing/ocr_test_pages.hpp"
#include "ocr/recognition_languages.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine::testing {
namespace {

// The reader holds its own copy of the map, so it stays valid after the argument is gone. An unset
// name gives nullopt while a name set to "" gives an empty string; the LC_ALL case below depends
// on that difference.
EnvironmentReader environment_of(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(RecognitionLanguages, LocaleNamesMapToRecognitionCodes) {
  // Encoding and modifier are ignored, and a bare language is enough. Only for Chinese does the
  // country decide here: zh_CN gives chi_sim, zh_TW gives chi_tra. Locales that name no known
  // language give nullopt rather than a default.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"en_US.UTF-8", "eng"}, {"de_AT.UTF-8@euro", "deu"}, {"fr", "fra"},  {"pt_BR", "por"},
      {"zh_CN.UTF-8", "chi_sim"}, {"zh_TW.Big5", "chi_tra"}, {"nb_NO", "nor"}, {"C", std::nullopt},
      {"POSIX", std::nullopt}, {"C.UTF-8", std::nullopt}, {"", std::nullopt}, {"xx_YY", std::nullopt},
  };
  for (const auto& [locale, code] : cases) EXPECT_EQ(recognition_code_of_locale(locale), code) << locale;
}

TEST(RecognitionLanguages, UserLanguagesInOrderOfPreference) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::vector<std::string> codes;
  };
  // LANGUAGE is a list that comes before LANG: fr_CA:en_GB:fr with de_DE gives fra, eng, deu, the
  // second French entry being dropped as a duplicate. Otherwise the first non-empty one of LC_ALL,
  // LC_MESSAGES and LANG counts alone, so an empty LC_ALL lets es_ES through.
  const std::vector<Case> cases = {
      {{{"LANG", "de_DE.UTF-8"}}, {"deu"}},
      {{{"LANGUAGE", "fr_CA:en_GB:fr"}, {"LANG", "de_DE.UTF-8"}}, {"fra", "eng", "deu"}},
      {{{"LC_ALL", "it_IT.UTF-8"}, {"LC_MESSAGES", "es_ES"}, {"LANG", "de_DE"}}, {"ita"}},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "es_ES"}, {"LANG", "de_DE"}}, {"spa"}},
      {{{"LANG", "C.UTF-8"}}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(user_recognition_codes(environment_of(c.environment)), c.codes);
}

TEST(RecognitionLanguages, ChoiceAmongInstalledData) {
  TempFolder folder;
  for (const char* name : {"osd.traineddata", "fra.traineddata", "deu.traineddata", "notes.txt"}) {
    write_bytes(folder / name, "x");
  }
  fs::create_directory(folder / "eng.traineddata");  // a folder is no data
  const auto installed = installed_recognition_codes(folder.path());
  // The codes come back sorted, without the osd data, which names no language, and without files
  // of another extension.
  EXPECT_EQ(installed, (std::vector<std::string>{"deu", "fra"}));
  // A later preference that is installed beats the first installed code: eng is missing, so fra
  // wins over deu.
  EXPECT_EQ(choose_recognition_code({"eng", "fra"}, installed), "fra");
  EXPECT_EQ(choose_recognition_code({"eng"}, installed), "deu") << "else the first installed";
  EXPECT_EQ(choose_recognition_code({"eng"}, {}), std::nullopt);
  EXPECT_EQ(default_recognition_data_folder(environment_of({{"TESSDATA_PREFIX", folder.path().string()}})),
            folder.path());
}

TEST(TextRecognition, SentencesForSizeAndMissingData) {
  TempFolder empty;
  const RecognitionSetup nothing_installed{empty.path(), {"eng"}};
  // One buffer serves every shape below: 9001 pixels of 4 bytes cover a single row as well as a
  // single column.
  const std::vector<std::uint8_t> white((kLargestRecognisedSide + 1) * 4, 255);

  // The setup has no language data either, so getting the size sentence shows that the size is
  // checked before the data.
  const auto too_wide = recognize_region(nothing_installed, white.data(), kLargestRecognisedSide + 1, 1, 4);
  ASSERT_FALSE(too_wide);
  EXPECT_EQ(error_text(too_wide.error()), kRegionTooLargeSentence) << "checked before any recogniser";
  const auto too_high = recognize_region(white.data(), 1, kLargestRecognisedSide + 1, 4);
  ASSERT_FALSE(too_high);
  EXPECT_EQ(error_text(too_high.error()), kRegionTooLargeSentence);

  // A picture of 100 by 1 passes the size check, so the empty data folder decides the outcome.
  const auto no_data = recognize_region(nothing_installed, white.data(), 100, 1, 4);
  ASSERT_FALSE(no_data);
  EXPECT_EQ(error_text(no_data.error()),
            "This computer cannot read text in pictures yet: install the text recognition data for a language "
            "(for example the package tesseract-ocr-eng).");

  // Exactly the largest side is read (white: no words).
  const auto widest = recognize_region(white.data(), kLargestRecognisedSide, 1, 4);
  // The default setup is used here, so this fails with the missing data sentence on a machine
  // without any language installed.
  ASSERT_TRUE(widest) << error_text(widest.error());
  EXPECT_TRUE(widest->empty());
}

TEST(TextRecognition, WordsNeedALetterOrDigit) {
  // The dash, the trade mark sign and the curly quotes fall in the excluded block 0x2000 to
  // 0x2BFF, and the bar lies below 0xC0. The accented and Cyrillic words pass because their
  // letters lie outside the listed sign ranges.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"word", true}, {"7", true}, {"1,250.00", true}, {"—", false}, {"|", false}, {"™", false}, {"...", false},
      {"\xC3\xA9t\xC3\xA9", true}, {"\xD0\xB4\xD0\xB0", true}, {"\xE2\x80\x9C\xE2\x80\x9D", false}, {"", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(has_letter_or_digit(text), expected) << text;
}

// The words of a text, punctuation kept.
std::multiset<std::string> words_of(const std::string& text) {
  // A multiset keeps repeats, so a word that occurs three times in the expected text weighs three
  // times in the shares computed below.
  std::multiset<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.insert(w);
  return words;
}

class RecognitionOnScans : public EngineTest {
 protected:
  // The folder is fixed at build time and goes to scanned_pdf as the place for its scans, apart
  // from the test's own dir.
  fs::path cache = fs::path(FOLVANE_OCR_TEST_CACHE);
};

TEST_F(RecognitionOnScans, ReadsTheLinesOfAScannedCorpusPage) {
  const fs::path source = corpus("002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf");
  const fs::path scan = scanned_pdf(source, 1, 300, cache);
  Document& document = open_test_document(state, "pdf_1", scan, dir.path / "undo");
  // 4 pixels per point make recognize_region announce 4 * 72 = 288 dots per inch to Tesseract.
  const RegionPicture page = render_whole_page(document, 0, 4.0f);
  ASSERT_GT(page.width, 0u);

  auto lines = recognize_region(page.pixels.data(), page.width, page.height, page.scale);
  ASSERT_TRUE(lines) << error_text(lines.error());
  const auto expected_lines = read_lines_with_mutool(source, 1);
  // Must stop the test on failure, since the first line is indexed right after.
  ASSERT_GE(lines->size(), 7u);
  std::string first_line = expected_lines[0].text;
  while (first_line.ends_with(' ')) first_line.pop_back();
  EXPECT_EQ(collect_ocr_boxes((*lines)[0]), first_line);

  // Nearly every word of the page, and word boxes on the page where the lines are.
  std::string all_expected, all_read;
  for (const auto& line : expected_lines) all_expected += line.text + " ";
  for (const auto& line : *lines) all_read += collect_ocr_boxes(line) + " ";
  const auto expected = words_of(all_expected);
  const auto read = words_of(all_read);
  std::size_t found = 0;
  // Each expected occurrence counts as found if the word was read at least once, so word order and
  // number of repeats are not checked.
  for (const auto& w : expected) found += read.count(w) > 0;
  EXPECT_GE(static_cast<double>(found) / static_cast<double>(expected.size()), 0.97) << all_read;
  const OcrWord& first = (*lines)[0][0];
  // Dividing by the scale turns pixels into points; at 4 pixels per point the tolerance of 2
  // points is 8 pixels.
  EXPECT_NEAR(first.left / page.scale, expected_lines[0].left, 2.0);
  // The box's bottom edge is held against the baseline, although letters such as p reach below it,
  // so the tolerance has to leave room for that.
  EXPECT_NEAR(first.bottom / page.scale, expected_lines[0].baseline, 2.5);
}

TEST_F(RecognitionOnScans, PhotographGivesNoWords) {
  Document& document =
      open_test_document(state, "pdf_1", corpus("003-pdflatex-image/pdflatex-image.pdf"), dir.path / "undo");
  // The photograph in the middle of the page, at the scale of a click.
  const RegionPicture photo = render_region(document, 0, 160, 430, 430, 600, 4.0f);
  auto lines = recognize_region(photo.pixels.data(), photo.width, photo.height, photo.scale);
  // Finding no words is a success with an empty list, not a failure.
  ASSERT_TRUE(lines) << error_text(lines.error());
  EXPECT_TRUE(lines->empty()) << collect_ocr_boxes(lines->empty() ? OcrLine{} : lines->front());
}

TEST_F(RecognitionOnScans, DeadlineGivesTheFailureSentence) {
  const fs::path scan = scanned_pdf(corpus("021-pdfa/crazyones-pdfa.pdf"), 1, 300, cache);
  Document& document = open_test_document(state, "pdf_1", scan, dir.path / "undo");
  const RegionPicture page = render_whole_page(document, 0, 3.0f);
  RecognitionSetup setup = default_recognition_setup();
  // Only the deadline changes, so data folder and languages stay usable and the failure can come
  // from the time limit. Tesseract asks past_deadline while it works, and recognize_region looks
  // at the passed flag before the status, which selects this sentence; 1 ms is printed as 0.001
  // seconds.
  setup.deadline = std::chrono::milliseconds(1);
  const auto lines = recognize_region(setup, page.pixels.data(), page.width, page.height, page.scale);
  ASSERT_FALSE(lines);
  EXPECT_EQ(error_text(lines.error()), "The text in the picture could not be read: it took longer than 0.001 seconds");
}

}  // namespace
}  // namespace pdf_engine::testing

namespace pdf_engine::testing {
namespace {

TEST_F(RecognitionOnScans, TextExportReadsAScannedPage) {
  const fs::path source = corpus("021-pdfa/crazyones-pdfa.pdf");
  Document& document = open_test_document(state, "pdf_1", scanned_pdf(source, 1, 300, cache), dir.path / "undo");
  const auto pages = read_page_lines(pdfium(), document, default_page_recognizer());
  ASSERT_TRUE(pages) << error_text(pages.error());
  ASSERT_EQ(pages->size(), 1u);

  std::string expected_text, read_text;
  for (const auto& line : read_lines_with_mutool(source, 1)) expected_text += line.text + " ";
  // The line break keeps the last word of one line apart from the first word of the next when
  // words_of splits the text.
  for (const auto& line : (*pages)[0]) read_text += line + "\n";
  const auto expected = words_of(expected_text);
  const auto read = words_of(read_text);
  std::size_t found = 0;
  for (const auto& w : expected) found += read.count(w) > 0;
  EXPECT_GE(static_cast<double>(found) / static_cast<double>(expected.size()), 0.95) << read_text;
}

}  // namespace
}  // namespace pdf_engine::testing
