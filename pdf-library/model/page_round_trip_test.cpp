// Every page of the corpus: parse -> write new content with no change -> save -> reload ->
// render must give the same pixels in MuPDF, and in Poppler as an independent judge.
#include <gtest/gtest.h>

#include <memory>

#include "model/page_model.hpp"
#include "model/test_support.hpp"

namespace folvane_pdf::model {
namespace {

using testing::TestContext;

std::vector<std::string> corpus_files() { return testing::files_under(FOLVANE_CORPUS_DIR, ".pdf"); }

const char* password_for(const std::string& file) {
  return file.find("password") != std::string::npos ? "openpassword" : nullptr;
}

const std::string kBrokenPageTree = "017-unreadable-meta-data/unreadablemetadata.pdf";

class CorpusRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRoundTrip, UnchangedPagesRenderTheSame) {
  TestContext test;
  fz_context* ctx = test.ctx();
  const std::string path = std::string(FOLVANE_CORPUS_DIR) + "/" + GetParam();
  const char* password = password_for(GetParam());
  std::string original = testing::read_file(path);
  pdf_document* doc = testing::open_pdf(ctx, original, password);
  ASSERT_NE(doc, nullptr);
  const int pages = pdf_count_pages(ctx, doc);
  pdf_drop_document(ctx, doc);
  // The one corpus file whose page tree is broken has no page to round-trip; should MuPDF ever
  // find its pages, they are round-tripped like any other file's.
  if (GetParam() == kBrokenPageTree) {
    EXPECT_EQ(pages, 0) << "MuPDF now finds its pages: round-trip them";
    return;
  }
  ASSERT_GT(pages, 0) << "MuPDF finds no pages in this file";
  std::vector<std::string> problems = testing::round_trip_differences(ctx, original, password);
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, ::testing::ValuesIn(corpus_files()), test_name);

}  // namespace
}  // namespace folvane_pdf::model
