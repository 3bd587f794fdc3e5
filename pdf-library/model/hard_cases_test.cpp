// Round trips of small PDFs written by hand for the cases real files rarely show all at once.
#include <gtest/gtest.h>

#include "model/page_model.hpp"
#include "model/test_support.hpp"

namespace folvane_pdf::model {
namespace {

using namespace std::string_literals;
using testing::stream_object;

struct HardCase {
  const char* name;
  std::vector<std::string> contents;  // one or more content streams
  size_t objects;                     // page objects the content draws
  std::string page_entries = "";      // extra page dictionary entries
  // Poppler judges too, unless the content is one it draws unlike MuPDF from the start.
  bool poppler = true;
};

std::string make_case_pdf(const HardCase& c) {
  return testing::page_with_every_resource(c.contents, c.page_entries);
}

const HardCase kCases[] = {
    {"NestedSaveRestoreAndCm",
     {"q 1 0 0 1 20 20 cm 1 0 0 rg 0 0 50 50 re f q 0.7071 0.7071 -0.7071 0.7071 100 0 cm "
      "0 0 1 RG 3 w 0 0 40 40 re S Q 0 1 0 rg 10 100 30 30 re f Q 0.5 g 200 200 40 40 re f "
      "q 2 0 0 2 0 0 cm q 1 0 0 1 10 10 cm 1 1 0 rg 0 0 10 10 re f Q Q"}, 5},
    {"Clipping",
     {"q 20 20 100 100 re W n 1 0 0 rg 0 0 300 300 re f Q "
      "q 150 150 m 250 150 l 200 250 l h 170 170 m 230 170 l 200 230 l h W* n 0 0 1 rg 100 100 "
      "200 200 re f Q q 0 1 0 rg 20 180 60 60 re W f 0 0 0 rg 0 150 300 20 re f Q "
      "0 0 0 RG 250 20 40 40 re s"}, 5},
    {"InlineImages",
     {"q 50 0 0 50 20 20 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID \xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00\nEI Q "
      "q 50 0 0 50 100 20 cm BI /W 2 /H 2 /CS [/I /RGB 1 <FF000000FF00>] /BPC 8 ID \x00\x01\x01\x00\nEI Q "
      "q 0 0.5 0 rg 50 0 0 50 180 20 cm BI /W 8 /H 2 /IM true ID \xAA\x55\nEI Q "
      "q 60 0 0 60 20 120 cm /Im1 Do Q"s}, 4},
    // Fax data whose last bytes (the end-of-block code) MuPDF's decoder never reads: a reader that
    // reads ahead for them must find them, or it takes the operators after the image for data.
    {"InlineFaxImageBeforeText",
     {"q 0 0 1 rg 100 0 0 202 20 20 cm BI /IM true /W 100 /H 202 /BPC 1 /D [1 0] /F /CCF "
      "/DP << /K -1 /Columns 100 >> ID "
      "\x26\xA0\x78\x6A\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xE0\x02\x00\x20"
      "\nEI Q BT /F1 20 Tf 150 100 Td (After the image) Tj ET"s}, 2},
    {"MarkedAndOptionalContent",
     {"/Span << /MCID 0 >> BDC BT /F1 20 Tf 20 250 Td (Marked) Tj ET EMC "
      "/OC /oc1 BDC 1 0 0 rg 20 150 80 80 re f EMC "
      "/OC /oc2 BDC 0 0 1 rg 120 150 80 80 re f BT /F1 20 Tf 20 100 Td (Hidden) Tj ET EMC "
      "/Artifact BMC 0 g 20 20 50 50 re f EMC"}, 5},
    {"Type3Text",
     {"BT /T3 24 Tf 20 200 Td (ABAB) Tj 0 -40 Td [(A) 500 (B) -300 (A)] TJ ET "
      "BT 1 0 0 rg /T3 12 Tf 2 Tr 20 100 Td (BA) Tj ET"}, 3},
    {"ShadingsAndPatterns",
     {"q 20 20 100 100 re W n 1 0 0 1 20 0 cm /Sh1 sh Q "
      "/Pattern cs /P1 scn 150 20 120 120 re f "
      "/CS0 cs 150 160 50 50 re f /CS0 cs 0.5 scn 210 160 50 50 re f"}, 4},
    {"FormDrawnTwice",
     {"q 1 0 0 1 20 20 cm /Fm1 Do Q q 0.5 0 0 0.5 150 150 cm /Fm1 Do Q 1 0 0 rg /Fm1 Do"}, 3},
    {"KerningAndTextState",
     {"BT /F1 14 Tf 20 260 Td [(W) 120 (A) -40 (V) 300 (E) 0.5 (S)] TJ "
      "2 Tc 20 -30 Td (Spaced letters) Tj 0 Tc 6 Tw 0 -30 Td (Word spaced text) Tj 0 Tw "
      "150 Tz 0 -30 Td (Wide) Tj 100 Tz 5 Ts (Raised) Tj 0 Ts 16 TL T* (Next line) Tj "
      "(Quote line) ' 3 1 (Double quote) \" ET"}, 8},
    {"RenderModesAndTextClips",
     {"BT /F1 28 Tf 1 0 0 rg 0 0 1 RG 10 260 Td 1 Tr (Stroke) Tj 2 Tr (Both) Tj 3 Tr (Invisible) Tj "
      "ET BT /F1 40 Tf 10 200 Td 7 Tr (CLIP) Tj ET 0 0 1 rg 0 190 300 50 re f "
      "q BT /F1 40 Tf 10 140 Td 4 Tr (FILL) Tj 5 Tr (CL) Tj ET 0 1 0 rg 0 130 300 50 re f Q "
      "q BT /F1 30 Tf 10 60 Td 6 Tr (Six) Tj 0 0 0 rg 0 Tr (After) Tj ET 1 1 0 rg 0 50 300 40 re "
      "f Q BT /F1 20 Tf 10 20 Td 0 Tr (Unclipped) Tj ET"}, 12},
    // The clip of the last text belongs to no object after it.
    {"TextClipEndingThePage",
     {"0 0 1 rg 10 10 100 30 re f BT /F1 28 Tf 10 200 Td 5 Tr (CL) Tj 7 Tr (IP) Tj ET"}, 3},
    {"StreamsSplitInsideText",
     {"BT /F1 18 Tf 20 250 Td (First stream) Tj 0 -30 Td",
      "(Second stream) Tj 0 -30 Td [(Ker) -200 (ned",
      ")] TJ ET 1 0 0 rg 20 20 40 40 re f"}, 4},
    // Marked content inside text objects, as cairo writes ligatures: the lines after a span are
    // reached by relative moves from the line matrix, which the written stream must keep.
    {"ActualTextSpanInsideALine",
     {"BT /F1 14 Tf 20 250 Td (The o) Tj /Span << /ActualText (ff) >> BDC (ff) Tj EMC (ice) Tj "
      "0 -20 Td (Next line) Tj /Span << /ActualText (fi) >> BDC (fi) Tj EMC 16 TL T* (Third) Tj "
      "(Fourth) ' ET"}, 7},
    {"EmptySpanThenRelativeMove",
     {"BT /F1 14 Tf 20 200 Td (Left) Tj /Span << /ActualText ( ) >> BDC EMC 60 0 Td (Right) Tj "
      "-60 -20 Td (Below) Tj ET"}, 3},
    {"SectionEndingInsideText",
     {"/P << /MCID 0 >> BDC BT /F1 14 Tf 20 150 Td (Tagged) Tj EMC (untagged) Tj 0 -20 Td "
      "(Next) Tj ET"}, 3},
    // A path clip inside BT is not allowed, but MuPDF draws it; Poppler's path operators move
    // its text position there, so only MuPDF can judge.
    {"ClipInsideText",
     {"BT /F1 14 Tf 20 100 Td (Before) Tj 0 0 300 300 re W n (after) Tj 0 -20 Td (Below) Tj ET"},
     3, "", false},
    {"RotatedPageWithCropBox",
     {"BT /F1 24 Tf 40 150 Td (Turned page) Tj ET 0 0 1 rg 40 40 60 30 re f"}, 2,
     "/Rotate 90 /CropBox [20 20 280 260]"},
    {"ExtGStates",
     {"/GS1 gs 1 0 0 rg 20 20 150 150 re f 0 0 1 rg 100 100 150 150 re f "
      "q /GS2 gs 0 0 0 RG 20 250 m 280 250 l S 2 w 20 230 m 280 230 l S Q 20 210 m 280 210 l S "
      "BT /GS1 gs /F1 30 Tf 20 180 Td (Alpha) Tj ET"}, 6},
    {"LineStyles",
     {"10 w 0 J 0 j 20 250 m 120 250 l 70 200 l S 1 J 1 j 150 250 m 250 250 l 200 200 l S "
      "2 J 2 j 2 M [10 5] 2 d 20 150 m 250 150 l 135 100 l S [] 0 d 0.5 w 1 0 0 RG "
      "20 20 m 100 80 150 0 280 60 c S 20 60 m 150 90 200 40 v 250 120 280 90 y S"}, 5},
};

class HardCaseRoundTrip : public ::testing::TestWithParam<HardCase> {};

TEST_P(HardCaseRoundTrip, RendersTheSameAndWritesStableContent) {
  testing::TestContext test;
  fz_context* ctx = test.ctx();
  std::string pdf = make_case_pdf(GetParam());
  std::string saved;
  auto poppler = GetParam().poppler ? testing::PopplerBaseline::Original
                                    : testing::PopplerBaseline::None;
  for (const std::string& problem :
       testing::round_trip_differences(ctx, pdf, nullptr, &saved, poppler))
    ADD_FAILURE() << problem;

  // Reading the written content and writing it again gives the same text.
  pdf_document* doc = testing::open_pdf(ctx, saved);
  ASSERT_NE(doc, nullptr);
  std::string error;
  auto first = PageModel::parse(ctx, doc, pdf_lookup_page_obj(ctx, doc, 0), &error);
  ASSERT_NE(first, nullptr) << error;
  std::string text = first->content_text();
  ASSERT_TRUE(first->generate(&error)) << error;
  auto second = PageModel::parse(ctx, doc, pdf_lookup_page_obj(ctx, doc, 0), &error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_EQ(second->content_text(), text);
  EXPECT_EQ(first->objects.size(), GetParam().objects);
  EXPECT_EQ(second->objects.size(), first->objects.size());
  first.reset();
  second.reset();
  pdf_drop_document(ctx, doc);
}

INSTANTIATE_TEST_SUITE_P(Generated, HardCaseRoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HardCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace folvane_pdf::model
