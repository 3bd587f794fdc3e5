// Every page of the corpus: parse -> write new content with no change -> save -> reload ->
// render must give the same pixels in MuPDF, and in Poppler as an independent judge.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "model/page_model.hpp"
#include "model/test_support.hpp"

namespace folvane_pdf::model {
namespace {

using testing::TestContext;

std::vector<std::string> corpus_files() {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto& entry : std::filesystem::recursive_directory_iterator(FOLVANE_CORPUS_DIR, ec))
    if (entry.path().extension() == ".pdf")
      files.push_back(std::filesystem::relative(entry.path(), FOLVANE_CORPUS_DIR).string());
  std::sort(files.begin(), files.end());
  return files;
}

const char* password_for(const std::string& file) {
  return file.find("password") != std::string::npos ? "openpassword" : nullptr;
}

class CorpusRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRoundTrip, UnchangedPagesRenderTheSame) {
  TestContext test;
  fz_context* ctx = test.ctx();
  const std::string path = std::string(FOLVANE_CORPUS_DIR) + "/" + GetParam();
  const char* password = password_for(GetParam());
  std::string original = testing::read_file(path);
  pdf_document* doc = testing::open_pdf(ctx, original, password);
  ASSERT_NE(doc, nullptr);
  int pages = pdf_count_pages(ctx, doc);
  if (pages == 0) {
    pdf_drop_document(ctx, doc);
    GTEST_SKIP() << "MuPDF finds no pages in this file (its page tree is broken)";
  }

  std::vector<testing::Picture> before;
  for (int i = 0; i < pages; ++i) {
    before.push_back(testing::render_page(ctx, doc, i));
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
    std::string error;
    auto model = PageModel::parse(ctx, doc, page, &error);
    ASSERT_NE(model, nullptr) << "page " << i + 1 << ": " << error;
    ASSERT_TRUE(model->generate(&error)) << "page " << i + 1 << ": " << error;
  }
  std::string saved = testing::save_pdf(ctx, doc);
  ASSERT_FALSE(saved.empty());
  pdf_drop_document(ctx, doc);

  pdf_document* reloaded = testing::open_pdf(ctx, saved, password);
  ASSERT_NE(reloaded, nullptr);
  ASSERT_EQ(pdf_count_pages(ctx, reloaded), pages);
  for (int i = 0; i < pages; ++i) {
    testing::Picture after = testing::render_page(ctx, reloaded, i);
    EXPECT_EQ(testing::differing_pixels(before[i], after), 0) << "page " << i + 1;
  }
  pdf_drop_document(ctx, reloaded);

  // Poppler reads both files on its own.
  std::string dir = testing::make_temp_dir();
  testing::write_file(dir + "/after.pdf", saved);
  auto poppler_before = testing::poppler_pages(path, password);
  auto poppler_after = testing::poppler_pages(dir + "/after.pdf", password);
  testing::remove_dir(dir);
  ASSERT_EQ(poppler_before.size(), poppler_after.size());
  for (size_t i = 0; i < poppler_before.size(); ++i)
    EXPECT_TRUE(poppler_before[i] == poppler_after[i]) << "Poppler, page " << i + 1;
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
