// Content beyond the parser's limits is an unparseable page (never rewritten), whatever its size;
// content just inside them, and long operands, are read and written back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "model/content_check.hpp"
#include "model/page_model.hpp"
#include "model/test_support.hpp"

namespace folvane_pdf::model {
namespace {

std::string repeat(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct LimitCase {
  const char* name;
  std::string content;
  bool parses;
};

const LimitCase kLimitCases[] = {
    {"SaveDepthAtTheLimit", repeat("q ", 512) + "0 0 10 10 re f" + repeat(" Q", 512), true},
    {"SaveDepthBeyond", repeat("q ", 513) + "0 0 10 10 re f" + repeat(" Q", 513), false},
    {"ChainAtTheLimit", repeat("1 0 0 1 0 0 cm ", 4096) + "0 0 10 10 re f", true},
    {"ChainBeyond", repeat("1 0 0 1 0 0 cm ", 4097) + "0 0 10 10 re f", false},
    {"ClipsBeyond", repeat("0 0 300 300 re W n ", 4097) + "0 0 10 10 re f", false},
    {"MarksAtTheLimit", repeat("/Span BMC ", 512) + "0 0 10 10 re f" + repeat(" EMC", 512), true},
    {"MarksBeyond", repeat("/Span BMC ", 513) + "0 0 10 10 re f" + repeat(" EMC", 513), false},
    {"TextArrayAtTheLimit", "BT /F1 12 Tf [" + repeat("(a) 1 ", 32768) + "] TJ ET", true},
    {"TextArrayBeyond", "BT /F1 12 Tf [" + repeat("(a) 1 ", 32768) + "(a)] TJ ET", false},
    {"PathBeyond", "0 0 m " + repeat("1 1 l ", 1 << 21) + "f", false},
};

class ContentLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ContentLimits, PagesBeyondTheLimitsDoNotParse) {
  testing::TestContext test;
  fz_context* ctx = test.ctx();
  pdf_document* doc =
      testing::open_pdf(ctx, testing::page_with_every_resource({GetParam().content}));
  ASSERT_NE(doc, nullptr);
  pdf_obj* page = pdf_lookup_page_obj(ctx, doc, 0);
  std::string error;
  auto model = PageModel::parse(ctx, doc, page, &error);
  if (GetParam().parses) {
    ASSERT_NE(model, nullptr) << error;
    EXPECT_TRUE(model->generate(&error)) << error;
  } else {
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(error, "The page's content could not be read.");
  }
  model.reset();
  pdf_drop_document(ctx, doc);
}

INSTANTIATE_TEST_SUITE_P(Hostile, ContentLimits, ::testing::ValuesIn(kLimitCases),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                           return std::string(info.param.name);
                         });

// Operands longer than the parser's print buffers (a long ActualText, an optional-content
// membership dictionary, a long dash array) come back whole: they used to become a section
// without properties (hidden content shown) or a solid line.
TEST(ContentOperands, LongOperandsAreWrittenBackWhole) {
  testing::TestContext test;
  fz_context* ctx = test.ctx();
  std::string actual_text = repeat("long ", 1200);
  std::string dash = "[" + repeat("3 2 ", 60) + "]";
  std::string content =
      "/Span << /ActualText (" + actual_text + ") >> BDC BT /F1 12 Tf 20 250 Td (Marked) Tj ET "
      "EMC /OC << /Type /OCMD /OCGs [16 0 R] /Filler (" + repeat("x", 5000) + ") >> BDC "
      "0 0 1 rg 20 150 80 80 re f EMC " + dash + " 0 d 20 20 m 280 20 l S";
  std::string pdf = testing::page_with_every_resource({content});
  std::string saved;
  for (const std::string& problem : testing::round_trip_differences(ctx, pdf, nullptr, &saved))
    ADD_FAILURE() << problem;

  pdf_document* doc = testing::open_pdf(ctx, saved);
  ASSERT_NE(doc, nullptr);
  std::string error;
  auto model = PageModel::parse(ctx, doc, pdf_lookup_page_obj(ctx, doc, 0), &error);
  ASSERT_NE(model, nullptr) << error;
  ASSERT_EQ(model->objects.size(), 3u);
  EXPECT_NE(model->objects[0]->marks->properties.find(actual_text), std::string::npos);
  EXPECT_NE(model->objects[1]->marks->properties.find("/OCMD"), std::string::npos);
  EXPECT_EQ(model->objects[2]->state->line.dash.size(), dash.size() - 1);  // "3 2 3 2 ... 2]"
  model.reset();
  pdf_drop_document(ctx, doc);
}

// A context whose allocator counts the bytes it hands out and refuses to grow a block to exactly
// `refused_size` bytes: MuPDF's object printer doubles a caller's buffer into blocks of its own,
// so printing an operand of more than half that size fails after it has grown once.
struct RefusingAllocator {
  static inline size_t refused_size = 0;
  static inline size_t in_use = 0;
  static constexpr size_t kHeader = alignof(std::max_align_t);
  static void* allocate(void*, size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    in_use += size;
    return block + kHeader;
  }
  static void release(void*, void* pointer) {
    if (!pointer) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    in_use -= size;
    std::free(block);
  }
  static void* grow(void* user, void* pointer, size_t size) {
    if (size == refused_size) return nullptr;
    void* grown = allocate(user, size);
    if (!grown) return nullptr;
    if (pointer) {
      size_t old_size = 0;
      std::memcpy(&old_size, static_cast<unsigned char*>(pointer) - kHeader, sizeof old_size);
      std::memcpy(grown, pointer, std::min(old_size, size));
      release(user, pointer);
    }
    return grown;
  }
};

// An operand whose printing fails halfway (a dash array, a marked-content property list) costs
// the page its parse at most, never the memory the printer had grown.
TEST(ContentOperands, PrintingThatFailsHalfwayLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::string content;
    size_t refused_size;  // twice the first block the printer grows into
  };
  const Case cases[] = {
      {"a marked-content property list", "/Span << /ActualText <" + repeat("E9", 5000) + "> >> BDC EMC", 16384},
      {"a dash array", "[" + repeat("3.25 2.5 ", 80) + "] 0 d 20 20 m 280 20 l S", 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fz_alloc_context allocator = {nullptr, RefusingAllocator::allocate, RefusingAllocator::grow,
                                  RefusingAllocator::release};
    RefusingAllocator::in_use = 0;
    RefusingAllocator::refused_size = 0;
    fz_context* ctx = fz_new_context(&allocator, nullptr, FZ_STORE_DEFAULT);
    ASSERT_NE(ctx, nullptr);
    fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
    fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
    pdf_document* doc = testing::open_pdf(ctx, testing::page_with_every_resource({c.content}));
    ASSERT_NE(doc, nullptr);
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, 0);
    std::string error;
    RefusingAllocator::refused_size = c.refused_size;
    PageModel::parse(ctx, doc, page, &error).reset();
    RefusingAllocator::refused_size = 0;
    pdf_drop_document(ctx, doc);
    fz_drop_context(ctx);
    EXPECT_EQ(RefusingAllocator::in_use, 0u);
  }
}

// A Tf without its operands still gives the text a font in MuPDF (its fallback); the written
// page keeps it, where it used to drop the Tf and with it every glyph of the text.
TEST(ContentOperands, ATfWithoutItsOperandsKeepsItsFont) {
  testing::TestContext test;
  fz_context* ctx = test.ctx();
  pdf_document* doc = testing::open_pdf(
      ctx, testing::page_with_every_resource({"BT Tf 20 100 Td (Hello) Tj ET"}));
  ASSERT_NE(doc, nullptr);
  pdf_obj* page = pdf_lookup_page_obj(ctx, doc, 0);
  std::string error;
  auto model = PageModel::parse(ctx, doc, page, &error);
  ASSERT_NE(model, nullptr) << error;
  ASSERT_EQ(model->objects.size(), 1u);
  ASSERT_NE(model->objects[0]->state->text.font, nullptr);
  ASSERT_TRUE(model->generate(&error)) << error;
  model.reset();
  auto written = PageModel::parse(ctx, doc, page, &error);
  ASSERT_NE(written, nullptr) << error;
  ASSERT_EQ(written->objects.size(), 1u);
  EXPECT_NE(written->objects[0]->state->text.font, nullptr);
  EXPECT_EQ(written->objects[0]->text->glyphs.size(), 5u);
  written.reset();
  pdf_drop_document(ctx, doc);
}

// Pages that would not be drawn the same if written again are left as they were. Text shown after
// a Q that took its font away draws nothing, but written again after the font's Tf it would be
// drawn.
//
// Inline image data behind a filter MuPDF does not know reaches the model as raw samples shorter
// than the image; written again it lost its filter and the reader took the operators after it
// for image data, dropping the text.
class NotWrittenAgain : public ::testing::TestWithParam<const char*> {};

TEST_P(NotWrittenAgain, ThePageStaysAsItWas) {
  testing::TestContext test;
  fz_context* ctx = test.ctx();
  pdf_document* doc = testing::open_pdf(ctx, testing::page_with_every_resource({GetParam()}));
  ASSERT_NE(doc, nullptr);
  pdf_obj* page = pdf_lookup_page_obj(ctx, doc, 0);
  pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
  std::string error;
  auto model = PageModel::parse(ctx, doc, page, &error);
  ASSERT_NE(model, nullptr) << error;
  EXPECT_FALSE(model->generate(&error));
  EXPECT_EQ(error, PageModel::kNotWritableAgain);
  EXPECT_EQ(pdf_dict_get(ctx, page, PDF_NAME(Contents)), contents);
  model.reset();
  pdf_drop_document(ctx, doc);
}

INSTANTIATE_TEST_SUITE_P(
    Content, NotWrittenAgain,
    ::testing::Values(
        "q BT /F1 12 Tf 20 100 Td (Shown) Tj ET Q BT 20 50 Td (Never shown) Tj ET",
        "q 100 0 0 100 100 100 cm BI /W 16 /H 16 /BPC 8 /CS /RGB /F [/A85 /Unknown] ID\n"
        "Gar8O(o6*is8QV#;;JAuTq2lQ8J;%6#'d5b\"Q[+ZD?'\\+CGj9~>\nEI Q "
        "BT /F1 12 Tf 20 20 Td (After) Tj ET"));

// Every input the content fuzz target found a fault with, in its smallest form, passes now.
TEST(ContentFuzzFindings, EveryKeptFindingPasses) {
  testing::TestContext test;
  const std::string dir = std::string(FOLVANE_SOURCE_DIR) + "/pdf-library/model/fuzz-seeds";
  std::vector<std::string> findings = testing::files_under(dir, "");
  ASSERT_FALSE(findings.empty());
  for (const std::string& finding : findings)
    EXPECT_EQ(testing::content_round_trip_fault(test.ctx(), testing::read_file(dir + "/" + finding)),
              "")
        << finding;
}

}  // namespace
}  // namespace folvane_pdf::model
