// Every page of the PDFs that real producers make (build/producer-pdfs, written once per build by
// scripts/make-producer-pdfs.sh): writing the page's content again unchanged renders the same in
// MuPDF and in Poppler, a small mark in a corner changes no pixel outside it, and dropping or
// rewriting any one text object leaves every other text object exactly where it was.
//
// Poppler's pictures are compared with those of the file saved without new content: the full
// rewrite alone already changes Poppler's anti-aliasing on Chromium's files (see
// DISABLED_SavingAloneKeepsPopplersPixels).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "model/page_model.hpp"
#include "model/test_support.hpp"
#include "pdfium_interface.h"

namespace folvane_pdf::model {
namespace {

using testing::TestContext;

const char* const kProducers[] = {"cairo-pango", "chromium",  "ghostscript",
                                  "groff",       "tesseract", "libreoffice"};

std::string producer_path(const std::string& file) {
  return std::string(FOLVANE_PRODUCER_PDF_DIR) + "/" + file;
}

TEST(ProducerFiles, EveryProducerMadeItsFiles) {
  TestContext test;
  for (const char* producer : kProducers) {
    std::vector<std::string> files =
        testing::files_under(producer_path(producer), ".pdf");
    EXPECT_FALSE(files.empty()) << producer << " made no PDF (scripts/make-producer-pdfs.sh)";
    for (const std::string& file : files) {
      pdf_document* doc =
          testing::open_pdf(test.ctx(), testing::read_file(producer_path(producer) + "/" + file));
      ASSERT_NE(doc, nullptr) << producer << "/" << file;
      std::cout << producer << "/" << file << ": " << pdf_count_pages(test.ctx(), doc)
                << " pages\n";
      pdf_drop_document(test.ctx(), doc);
    }
  }
}

// The mark: a red square 12 pt wide, 4 pt from the top left corner of the page as shown.
constexpr float kDpi = 144;
constexpr fz_rect kMarkOnPage = {4, 4, 16, 16};

// Adds the mark to page `index` as a new path object in default user space and writes the page.
bool add_corner_mark(fz_context* ctx, pdf_document* doc, int index, std::string* error) {
  pdf_obj* page_obj = pdf_lookup_page_obj(ctx, doc, index);
  fz_matrix page_ctm = fz_identity;
  fz_rect mediabox;
  pdf_page* page = nullptr;
  fz_var(page);
  fz_try(ctx) {
    page = pdf_load_page(ctx, doc, index);
    pdf_page_transform(ctx, page, &mediabox, &page_ctm);
  }
  fz_always(ctx) { fz_drop_page(ctx, &page->super); }
  fz_catch(ctx) {
    *error = "the page does not load";
    return false;
  }
  fz_rect user = fz_transform_rect(kMarkOnPage, fz_invert_matrix(page_ctm));

  auto model = PageModel::parse(ctx, doc, page_obj, error);
  if (!model) return false;
  auto mark = std::make_unique<PageObject>();
  mark->type = FPDF_PAGEOBJ_PATH;
  auto state = std::make_shared<AbsoluteState>();
  state->fill.space = "DeviceRGB";
  state->fill.values = {0.8f, 0.1f, 0.1f};
  mark->state = std::move(state);
  mark->path.push_back(PathOp{'r', {user.x0, user.y0, user.x1 - user.x0, user.y1 - user.y0}});
  mark->fill_mode = 2;
  mark->changed = true;
  mark->owner = model.get();
  model->objects.push_back(std::move(mark));
  return model->generate(error);
}

class ProducerPages : public ::testing::TestWithParam<std::string> {};

TEST_P(ProducerPages, UnchangedPagesRenderTheSame) {
  TestContext test;
  std::string original = testing::read_file(producer_path(GetParam()));
  for (const std::string& problem : testing::round_trip_differences(
           test.ctx(), original, nullptr, nullptr, testing::PopplerBaseline::SavedUnchanged))
    ADD_FAILURE() << problem;
}

TEST_P(ProducerPages, ACornerMarkChangesNoPixelOutsideIt) {
  TestContext test;
  fz_context* ctx = test.ctx();
  std::string original = testing::read_file(producer_path(GetParam()));
  pdf_document* doc = testing::open_pdf(ctx, original);
  ASSERT_NE(doc, nullptr);
  int pages = pdf_count_pages(ctx, doc);
  std::vector<testing::Picture> before;
  for (int i = 0; i < pages; ++i) {
    before.push_back(testing::render_page(ctx, doc, i, kDpi));
    std::string error;
    EXPECT_TRUE(add_corner_mark(ctx, doc, i, &error)) << "page " << i + 1 << ": " << error;
  }
  std::string marked = testing::save_pdf(ctx, doc);
  pdf_drop_document(ctx, doc);
  ASSERT_FALSE(marked.empty());

  // The mark's pixels, with two pixels around it for anti-aliasing.
  fz_irect box = fz_round_rect(fz_transform_rect(kMarkOnPage, fz_scale(kDpi / 72, kDpi / 72)));
  box = {box.x0 - 2, box.y0 - 2, box.x1 + 2, box.y1 + 2};
  constexpr fz_irect kNowhere = {0, 0, 0, 0};

  pdf_document* reloaded = testing::open_pdf(ctx, marked);
  ASSERT_NE(reloaded, nullptr);
  for (int i = 0; i < pages; ++i) {
    testing::Picture after = testing::render_page(ctx, reloaded, i, kDpi);
    EXPECT_EQ(testing::differing_pixels_outside(before[i], after, box), 0)
        << "MuPDF, page " << i + 1;
    EXPECT_GT(testing::differing_pixels(before[i], after), 0)
        << "MuPDF, page " << i + 1 << ": the mark is not drawn";
  }
  pdf_drop_document(ctx, reloaded);

  std::string dir = testing::make_temp_dir();
  testing::write_file(dir + "/before.pdf", testing::saved_unchanged(ctx, original, nullptr));
  testing::write_file(dir + "/after.pdf", marked);
  auto poppler_before = testing::poppler_pages(dir + "/before.pdf", nullptr, kDpi);
  auto poppler_after = testing::poppler_pages(dir + "/after.pdf", nullptr, kDpi);
  testing::remove_dir(dir);
  ASSERT_EQ(poppler_before.size(), static_cast<size_t>(pages));
  ASSERT_EQ(poppler_after.size(), poppler_before.size());
  for (int i = 0; i < pages; ++i) {
    testing::Picture a = testing::parse_ppm(poppler_before[i]);
    testing::Picture b = testing::parse_ppm(poppler_after[i]);
    ASSERT_GT(a.width, 0);
    EXPECT_EQ(testing::differing_pixels_outside(a, b, box), 0) << "Poppler, page " << i + 1;
    EXPECT_GT(testing::differing_pixels_outside(a, b, kNowhere), 0)
        << "Poppler, page " << i + 1 << ": the mark is not drawn";
  }
}

// Where one text object is drawn: its text matrix and its full transform.
struct TextPlace {
  fz_matrix tm;
  fz_matrix ctm;
  size_t glyphs;
  bool operator==(const TextPlace& o) const {
    return std::memcmp(&tm, &o.tm, sizeof tm) == 0 && std::memcmp(&ctm, &o.ctm, sizeof ctm) == 0 &&
           glyphs == o.glyphs;
  }
};

std::vector<TextPlace> text_places(const PageModel& model) {
  std::vector<TextPlace> places;
  for (const auto& object : model.objects)
    if (object->type == FPDF_PAGEOBJ_TEXT && object->text)
      places.push_back({object->text->tm_before, object->ctm(), object->text->glyphs.size()});
  return places;
}

// Indices of the text objects, at most `limit` of them spread evenly over the page.
std::vector<size_t> sample_text_objects(const PageModel& model, size_t limit) {
  std::vector<size_t> all;
  for (size_t i = 0; i < model.objects.size(); ++i)
    if (model.objects[i]->type == FPDF_PAGEOBJ_TEXT) all.push_back(i);
  if (all.size() <= limit) return all;
  std::vector<size_t> sample;
  for (size_t k = 0; k < limit; ++k) sample.push_back(all[k * all.size() / limit]);
  return sample;
}

// Dropping a text object, or marking it changed (so it is written with an absolute position and
// the writer no longer knows the text matrix after it), moves no other text object.
TEST_P(ProducerPages, DroppingOrRewritingOneTextObjectMovesNoOther) {
  TestContext test;
  fz_context* ctx = test.ctx();
  std::string original = testing::read_file(producer_path(GetParam()));
  pdf_document* doc = testing::open_pdf(ctx, original);
  ASSERT_NE(doc, nullptr);
  int pages = pdf_count_pages(ctx, doc);
  pdf_drop_document(ctx, doc);

  for (int page = 0; page < pages; ++page) {
    for (bool drop : {true, false}) {
      doc = testing::open_pdf(ctx, original);
      std::string error;
      auto first = PageModel::parse(ctx, doc, pdf_lookup_page_obj(ctx, doc, page), &error);
      ASSERT_NE(first, nullptr) << error;
      std::vector<size_t> sample = sample_text_objects(*first, 12);
      first.reset();
      pdf_drop_document(ctx, doc);

      for (size_t index : sample) {
        doc = testing::open_pdf(ctx, original);
        pdf_obj* page_obj = pdf_lookup_page_obj(ctx, doc, page);
        auto model = PageModel::parse(ctx, doc, page_obj, &error);
        ASSERT_NE(model, nullptr) << error;
        size_t text_index = 0;
        for (size_t i = 0; i < index; ++i)
          if (model->objects[i]->type == FPDF_PAGEOBJ_TEXT) ++text_index;
        std::vector<TextPlace> expected = text_places(*model);
        if (drop) {
          model->objects.erase(model->objects.begin() + index);
          expected.erase(expected.begin() + text_index);
        } else {
          model->objects[index]->changed = true;
        }
        ASSERT_TRUE(model->generate(&error)) << error;
        model.reset();
        auto written = PageModel::parse(ctx, doc, page_obj, &error);
        ASSERT_NE(written, nullptr) << error;
        std::vector<TextPlace> places = text_places(*written);
        ASSERT_EQ(places.size(), expected.size());
        for (size_t i = 0; i < places.size(); ++i)
          EXPECT_TRUE(places[i] == expected[i])
              << "page " << page + 1 << ", " << (drop ? "dropping" : "rewriting")
              << " text object " << text_index << ": text object " << i << " moved";
        written.reset();
        pdf_drop_document(ctx, doc);
      }
    }
  }
}

// Known fault of the full rewrite, not of the content writer: MuPDF 1.21 keeps real numbers as
// floats and writes them back as such, so Chromium's font widths (600.09768 -> 600.09766) move
// glyphs by a few millionths of a point for Poppler, which reads doubles; anti-aliased edges then
// differ. MuPDF's own pictures stay identical.
TEST(ProducerSave, DISABLED_SavingAloneKeepsPopplersPixels) {
  TestContext test;
  std::string original = testing::read_file(producer_path("chromium/article.pdf"));
  std::string saved = testing::saved_unchanged(test.ctx(), original, nullptr);
  std::string dir = testing::make_temp_dir();
  testing::write_file(dir + "/before.pdf", original);
  testing::write_file(dir + "/after.pdf", saved);
  EXPECT_EQ(testing::poppler_pages(dir + "/before.pdf", nullptr),
            testing::poppler_pages(dir + "/after.pdf", nullptr));
  testing::remove_dir(dir);
}

std::vector<std::string> producer_files() {
  return testing::files_under(FOLVANE_PRODUCER_PDF_DIR, ".pdf");
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Producers, ProducerPages, ::testing::ValuesIn(producer_files()),
                         test_name);

}  // namespace
}  // namespace folvane_pdf::model
