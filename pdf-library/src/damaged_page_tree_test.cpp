// Damaged page trees: opening keeps every page that exists, where it stood, and saving writes a
// sound tree that qpdf accepts.

#include <algorithm>
#include <cmath>

#include "damaged_files_fixtures.hpp"
#include "document_handle.hpp"
#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

TEST_F(DamagedFiles, PageTreeKeepsEveryPageThatExists) {
  const std::string good_tree = "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>";
  // The two pages with `what` in object `index` (2: page one, 5: page two) written as `with`.
  const auto changed = [&](size_t index, const std::string& what, const std::string& with) {
    std::vector<std::string> objects = two_pages(good_tree);
    objects[index].replace(objects[index].find(what), what.size(), with);
    return make_pdf(objects);
  };
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      // Other readers rebuild the table from the file and still show page one.
      {"page one's table entry zeroed", with_xref_line(make_pdf(two_pages(good_tree)), 3, "0000000000 00000 n \n")},
      {"page one's table entry freed", with_xref_line(make_pdf(two_pages(good_tree)), 3, "0000000000 00000 f \n")},
      {"a /Count far beyond the pages", make_pdf(two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2147483647 >>"))},
      {"a /Count short of the pages", make_pdf(two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 1 >>"))},
      {"kids looping back to the root", make_pdf(two_pages("<< /Type /Pages /Kids [3 0 R 2 0 R 6 0 R] /Count 2 >>"))},
      {"null and missing kids", make_pdf(two_pages("<< /Type /Pages /Kids [null 3 0 R 99 0 R 6 0 R] /Count 4 >>"))},
      // A damaged chunk of the file in the middle of page one's dictionary (as swapped blocks
      // leave it): the entries before the damage are what other readers show.
      {"page one's dictionary breaking off into garbage", [&] {
         std::vector<std::string> objects = two_pages(good_tree);
         objects[2].replace(objects[2].size() - 2, 2,
                            "/\xbd\x14H\x8a'\"\x8d\xbf" "75\xae" "f\x90\xc3|\xe8~\x82\x04\xab+3O.\xdeX&\n"
                            "\xff\xd9\nendstream");
         return make_pdf(objects);
       }()},
      // A flipped bit in a /Type: read by what the node holds, written with the right type.
      {"the tree's /Type turned into /Pagex", make_pdf(two_pages("<< /Type /Pagex /Kids [3 0 R 6 0 R] /Count 2 >>"))},
      {"the tree's /Type turned into /Paget", make_pdf(two_pages("<< /Type /Paget /Kids [3 0 R 6 0 R] /Count 2 >>"))},
      {"the tree without a /Type", make_pdf(two_pages("<< /Kids [3 0 R 6 0 R] /Count 2 >>"))},
      // A flipped byte turning a comment into a stray word where a key should stand: the
      // entries around it are kept, as other readers keep them.
      {"a stray word where a key of page one should stand", changed(2, "/Type /Page ", "/Type /Page ! 6\n")},
      {"a stray array and a number where keys of page one should stand",
       changed(2, "/Type /Page ", "/Type /Page [1 (a) 2] 7 ")},
      // A digit of page one's /Parent turned into a control character, before its /Contents
      // and /MediaBox: only that entry is left out.
      {"a stray byte where a value of page one should stand", changed(2, "/Parent 2 0 R", "/Parent \x11 0 R")},
      // Flipped bytes in an annotation's dictionary and in /Parent, with /Type last: the
      // annotations are left out with /Parent.
      {"stray bytes in page one's annotations and its /Parent", [&] {
         std::vector<std::string> objects = two_pages(good_tree);
         objects[2] = "<< /Annots [<< /Subtype \xafText /Rect [0 0 1 1] >>] /Contents 4 0 R /MediaBox [0 0 612 792] "
                      "/Parent \x11 0 R /Resources << /Font << /F1 5 0 R >> >> /Type /Page >>";
         return make_pdf(objects);
       }()},
      {"a page's /Type turned into /Pagd", changed(5, "/Page ", "/Pagd ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedDocument loaded(c.bytes);
    ASSERT_NE(loaded.doc, nullptr);
    ASSERT_EQ(FPDF_GetPageCount(loaded.doc), 2);
    for (int index = 0; index < 2; ++index) {
      LoadedPage page(loaded.doc, index);
      ASSERT_NE(page.page, nullptr) << index;
      EXPECT_EQ(FPDF_GetPageWidthF(page.page), 612.0f);
    }
    bool ok = false;
    const std::vector<unsigned char> saved = save_to_memory(loaded.doc, &ok);
    ASSERT_TRUE(ok);
    const SavedCheck check = check_saved(saved);
    EXPECT_TRUE(check.qpdf_ok) << check.qpdf_output;
    const size_t one = check.text.find("Page one");
    const size_t two = check.text.find("Page two");
    EXPECT_NE(one, std::string::npos) << check.text;
    EXPECT_NE(two, std::string::npos) << check.text;
    EXPECT_LT(one, two);  // reading order kept
  }
}

TEST_F(DamagedFiles, ACatalogueMuPDFCannotReadWholeKeepsItsPages) {
  // A flipped byte in the catalogue made MuPDF give up on the whole object, and the file was
  // refused as having no pages where other readers read the catalogue's other entries and show
  // every page.
  struct Case {
    const char* name;
    const char* catalog;
  };
  const Case cases[] = {
      {"a stray word where a key should stand", "<< /Pages 2 0 R\nRPagBLabels 3 0 R\n/Type /Catalog >>"},
      {"a stray > in the /Type after /Pages", "<< /Pages 2 0 R\n/Type />atalog >>"},
      // A lost chunk left a dictionary value with an array's "]": the catalogue ended there.
      {"a value before /Pages closed by a stray ]", "<</OCProperties<<R 5 0 R]>>/Pages 2 0 R/Type/Catalog>>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> objects = two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
    objects[0] = c.catalog;
    LoadedDocument loaded(make_pdf(objects));
    ASSERT_NE(loaded.doc, nullptr);
    ASSERT_EQ(FPDF_GetPageCount(loaded.doc), 2);
    expect_saved_as_both_pages(loaded.doc);
  }
}

// `objects` (object i + 1 is objects[i]) written with the objects numbered in `packed` kept in one
// object stream, and a cross-reference stream instead of a table, as most producers write them now.
std::vector<unsigned char> with_object_stream(const std::vector<std::string>& objects, const std::vector<int>& packed) {
  const int stream_num = static_cast<int>(objects.size()) + 1;
  const int xref_num = stream_num + 1;
  std::string numbers, bodies;
  for (int num : packed) {
    numbers += std::to_string(num) + " " + std::to_string(bodies.size()) + " ";
    bodies += objects[static_cast<size_t>(num - 1)] + "\n";
  }
  std::string out = "%PDF-1.7\n";
  std::vector<size_t> offsets(static_cast<size_t>(xref_num) + 1, 0);
  const auto write = [&](int num, const std::string& body) {
    offsets[static_cast<size_t>(num)] = out.size();
    out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
  };
  for (int num = 1; num <= static_cast<int>(objects.size()); ++num)
    if (std::find(packed.begin(), packed.end(), num) == packed.end()) write(num, objects[static_cast<size_t>(num - 1)]);
  write(stream_num, "<< /Type /ObjStm /N " + std::to_string(packed.size()) + " /First " +
                        std::to_string(numbers.size()) + " /Length " + std::to_string(numbers.size() + bodies.size()) +
                        " >>\nstream\n" + numbers + bodies + "\nendstream");
  offsets[static_cast<size_t>(xref_num)] = out.size();
  // Entries of 1 + 4 + 2 bytes: type, offset or object stream, generation or index.
  std::string entries;
  const auto entry = [&](int type, size_t field, int last) {
    entries += static_cast<char>(type);
    for (int shift = 24; shift >= 0; shift -= 8) entries += static_cast<char>((field >> shift) & 0xff);
    entries += static_cast<char>((last >> 8) & 0xff);
    entries += static_cast<char>(last & 0xff);
  };
  entry(0, 0, 65535);
  for (int num = 1; num <= xref_num; ++num) {
    const auto at = std::find(packed.begin(), packed.end(), num);
    if (at != packed.end()) entry(2, static_cast<size_t>(stream_num), static_cast<int>(at - packed.begin()));
    else entry(1, offsets[static_cast<size_t>(num)], 0);
  }
  out += std::to_string(xref_num) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xref_num + 1) +
         " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(entries.size()) + " >>\nstream\n" + entries +
         "\nendstream\nendobj\nstartxref\n" + std::to_string(offsets[static_cast<size_t>(xref_num)]) + "\n%%EOF\n";
  return {out.begin(), out.end()};
}

TEST_F(DamagedFiles, ObjectsInObjectStreamsSurviveTheRebuildOfADamagedFile) {
  // A page dictionary MuPDF cannot parse (a flipped byte where its /MediaBox opens) makes the
  // table be rebuilt from the file, and the rebuild listed only the objects standing in the file
  // itself: a tree node or page kept in an object stream was lost with it. The file opened with
  // no page, or without the pages kept there, where qpdf and other readers list every page.
  std::vector<std::string> objects = two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBoxJ0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
  struct Case {
    const char* name;
    std::vector<int> packed;
  };
  const Case cases[] = {
      {"the page tree in an object stream", {2}},
      {"the second page in an object stream", {6}},
      {"the tree, a font and a page in one", {2, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedDocument loaded(with_object_stream(objects, c.packed));
    ASSERT_NE(loaded.doc, nullptr) << FPDF_GetLastError();
    ASSERT_EQ(FPDF_GetPageCount(loaded.doc), 2);
    EXPECT_EQ(page_texts(loaded.doc), (std::vector<std::string>{"Page one", "Page two"}));
    expect_saved_as_both_pages(loaded.doc);
  }
}

TEST_F(DamagedFiles, APageListedAgainIsShownAndSavedAsOftenAsItIsListed) {
  // Other readers show a page object as often as the tree lists it; it was shown once.
  struct Case {
    const char* name;
    std::vector<std::string> objects;
    std::vector<std::string> texts;  // the pages' texts in order
  };
  std::vector<std::string> nested = two_pages("<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 3 >>");
  nested.push_back("<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 3 0 R] /Count 2 >>");
  const Case cases[] = {
      {"listed again last", two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R 3 0 R] /Count 3 >>"),
       {"Page one", "Page two", "Page one"}},
      {"listed twice in a row", two_pages("<< /Type /Pages /Kids [3 0 R 3 0 R 6 0 R] /Count 3 >>"),
       {"Page one", "Page one", "Page two"}},
      {"listed again by another node", nested, {"Page one", "Page two", "Page one"}},
      {"listed three times", two_pages("<< /Type /Pages /Kids [6 0 R 3 0 R 6 0 R 6 0 R] /Count 4 >>"),
       {"Page two", "Page one", "Page two", "Page two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedDocument loaded(make_pdf(c.objects));
    ASSERT_NE(loaded.doc, nullptr);
    const int count = static_cast<int>(c.texts.size());
    ASSERT_EQ(FPDF_GetPageCount(loaded.doc), count);
    EXPECT_EQ(page_texts(loaded.doc), c.texts);
    // Each listing is a page of its own: turning the last leaves the others as they were.
    {
      LoadedPage last(loaded.doc, count - 1);
      FPDFPage_SetRotation(last.page, 1);
    }
    bool ok = false;
    const std::vector<unsigned char> saved = save_to_memory(loaded.doc, &ok);
    ASSERT_TRUE(ok);
    const SavedCheck check = check_saved(saved);
    EXPECT_TRUE(check.qpdf_ok) << check.qpdf_output;
    std::string expected;
    for (const std::string& text : c.texts) expected += text + "\n\n\f";
    EXPECT_EQ(check.text, expected);
    LoadedDocument again(saved);
    ASSERT_EQ(FPDF_GetPageCount(again.doc), count);
    for (int index = 0; index < count; ++index) {
      LoadedPage page(again.doc, index);
      EXPECT_EQ(FPDFPage_GetRotation(page.page), index == count - 1 ? 1 : 0) << index;
    }
  }
}

TEST_F(DamagedFiles, APageListedHundredsOfThousandsOfTimesOpensWithinTheBudget) {
  // A file of a megabyte or two whose tree lists one page object 200,000 times opened as one page;
  // each listing is now a page, up to the engine's budget, past which the file is refused with
  // the memory budget's sentence rather than copied without end.
  const auto listed = [](int times) {
    std::string kids;
    for (int i = 0; i < times; ++i) kids += "3 0 R ";
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(times) + " >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
  };
  {
    LoadedDocument loaded(listed(200000));
    ASSERT_NE(loaded.doc, nullptr);
    EXPECT_EQ(FPDF_GetPageCount(loaded.doc), 200000);
    FS_SIZEF size{};
    ASSERT_TRUE(FPDF_GetPageSizeByIndexF(loaded.doc, 199999, &size));
    EXPECT_EQ(size.width, 612.0f);
  }
  LoadedDocument too_many(listed(250002));
  EXPECT_EQ(too_many.doc, nullptr);
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_MEMORY_BUDGET));
}

TEST_F(DamagedFiles, AValueTensOfThousandsOfPagesInheritIsFreedWithTheDocument) {
  // MuPDF stops counting an object's holders past 32,767 and never frees it then. A damaged tree
  // is rebuilt flat with every page given what it inherits: the tree's own box, turn and
  // resources, held by 40,000 pages, outlived the document (the sanitizer build's leak check
  // fails this test when they do).
  constexpr int kPages = 40000;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", kFont};
  std::string kids;
  for (int i = 0; i < kPages; ++i) {
    kids += std::to_string(i + 4) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R >>");
  }
  // A /Count short of the pages: the tree is rebuilt.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 1 /MediaBox [0 0 612 792] /Rotate 90 " +
               "/Resources << /Font << /F1 3 0 R >> >> >>";
  LoadedDocument loaded(make_pdf(objects));
  ASSERT_NE(loaded.doc, nullptr);
  ASSERT_EQ(FPDF_GetPageCount(loaded.doc), kPages);
  for (const int index : {0, kPages / 2, kPages - 1}) {
    LoadedPage page(loaded.doc, index);
    ASSERT_NE(page.page, nullptr) << index;
    EXPECT_EQ(FPDFPage_GetRotation(page.page), 1) << index;
    FS_RECTF box{};
    ASSERT_TRUE(FPDFPage_GetMediaBox(page.page, &box.left, &box.bottom, &box.right, &box.top)) << index;
    EXPECT_EQ(box.right, 612.0f) << index;
  }
}

// Pages read only in part, as FPDF_GetPagesKeptInPart lists them.
std::vector<int> pages_kept_in_part(FPDF_DOCUMENT doc) {
  std::vector<int> pages(8, -1);
  pages.resize(static_cast<size_t>(FPDF_GetPagesKeptInPart(doc, pages.data(), static_cast<int>(pages.size()))));
  return pages;
}

TEST_F(DamagedFiles, APageHoldingAValueNestedHundredsDeepKeepsEverythingElse) {
  // MuPDF's parser gives up on a value nested near 245 levels deep (other readers read 500), and
  // with it on the whole page object: the page was lost on opening and saving, without a word.
  auto nested = [](int depth, const char* open, const char* close) {
    std::string value;
    for (int i = 0; i < depth; ++i) value += open;
    for (int i = 0; i < depth; ++i) value += close;
    return value;
  };
  auto with_page_one = [](const std::string& dictionary) {
    std::vector<std::string> objects = two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
    objects[2] = dictionary;
    return make_pdf(objects);
  };
  const std::string contents = "/Contents 4 0 R";
  const std::string resources = "/Resources << /Font << /F1 5 0 R >> >>";
  const std::string start = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] ";
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"an array 300 deep before the content",
       with_page_one(start + "/Deep " + nested(300, "[", "]") + " " + contents + " " + resources + " >>")},
      {"an array 5000 deep last", with_page_one(start + contents + " " + resources + " /Deep " +
                                                nested(5000, "[", "]") + " >>")},
      {"dictionaries 300 deep", with_page_one(start + "/Deep " + nested(300, "<< /A ", ">> ") + contents + " " +
                                              resources + " >>")},
      {"an array 300 deep inside the resources",
       with_page_one(start + contents + " /Resources << /Deep " + nested(300, "[", "]") + " /Font << /F1 5 0 R >> >> >>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedDocument loaded(c.bytes);
    ASSERT_NE(loaded.doc, nullptr);
    ASSERT_EQ(FPDF_GetPageCount(loaded.doc), 2);
    EXPECT_EQ(pages_kept_in_part(loaded.doc), std::vector<int>{0});
    EXPECT_EQ(FPDF_GetPagesLeftOut(loaded.doc), 0);
    bool ok = false;
    const SavedCheck check = check_saved(save_to_memory(loaded.doc, &ok));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(check.qpdf_ok) << check.qpdf_output;
    const size_t one = check.text.find("Page one");
    EXPECT_NE(one, std::string::npos) << check.text;
    EXPECT_LT(one, check.text.find("Page two")) << check.text;
  }
  // Nesting MuPDF reads is kept whole, with nothing to say.
  LoadedDocument shallow(with_page_one(start + "/Deep " + nested(40, "[", "]") + " " + contents + " " + resources + " >>"));
  ASSERT_NE(shallow.doc, nullptr);
  EXPECT_TRUE(pages_kept_in_part(shallow.doc).empty());
  EXPECT_NE(check_saved(save_to_memory(shallow.doc)).text.find("Page one"), std::string::npos);
}

TEST_F(DamagedFiles, PagesThatCannotBeReadAtAllAreCounted) {
  LoadedDocument loaded(make_pdf(two_pages("<< /Type /Pages /Kids [3 0 R 98 0 R 99 0 R 6 0 R] /Count 4 >>")));
  ASSERT_NE(loaded.doc, nullptr);
  EXPECT_EQ(FPDF_GetPageCount(loaded.doc), 2);
  EXPECT_EQ(FPDF_GetPagesLeftOut(loaded.doc), 2);
  EXPECT_TRUE(pages_kept_in_part(loaded.doc).empty());
}

// Page `number` ("Page one", "Page two", …) under `parent`, its text in object `contents`.
std::string page_under(int parent, int contents) {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 612 792] /Contents " +
         std::to_string(contents) + " 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
}

// `bytes` with the table's offset at the end pointing where there is no table, as in a file
// whose table was lost: readers rebuild it from the objects.
std::vector<unsigned char> with_table_lost(std::vector<unsigned char> bytes) {
  std::string text(bytes.begin(), bytes.end());
  const size_t start = text.rfind("startxref\n") + 10;
  text.replace(start, text.find('\n', start) - start, std::to_string(text.size() - 40));
  return {text.begin(), text.end()};
}

TEST_F(DamagedFiles, PagesALostTreeNodeCutOffAreFoundWhereItStood) {
  // A page tree whose root (or a node) is missing from the file, while the pages it held still
  // stand there, each naming the lost node as its parent. The pages were lost (a lost root: "This
  // PDF has no pages."); other readers' reconstructions find them. Object 99 is the lost node
  // throughout; object 5 is the pages' font.
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  const std::string lost_root = "<< /Type /Catalog /Pages 99 0 R >>";
  const std::string info = "<< /Producer (by hand) >>";
  const std::string font = kFont;
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    std::vector<std::string> texts;  // in page order
    int found_outside;
    int left_out;
  };
  const Case cases[] = {
      {"the root lost", make_pdf({lost_root, info, page_under(99, 4), text_stream("Page one"), font,
                                  page_under(99, 7), text_stream("Page two")}),
       {"Page one", "Page two"}, 2, 0},
      {"the root and the table lost, a page without its endobj",
       [&] {
         std::vector<unsigned char> bytes = with_table_lost(make_pdf(
             {lost_root, info, page_under(99, 4), text_stream("Page one"), font, page_under(99, 7),
              text_stream("Page two")}));
         std::string text(bytes.begin(), bytes.end());
         text.erase(text.find("endobj", text.find("6 0 obj")), 6);
         return std::vector<unsigned char>(text.begin(), text.end());
       }(),
       {"Page one", "Page two"}, 2, 0},
      // Linearized: the first page is numbered after the others, and the dictionary counts one
      // page more than the file holds.
      {"a linearized file's root lost",
       make_pdf({lost_root, "<< /Linearized 1 /N 4 /O 8 >>", page_under(99, 4), text_stream("Page two"), font,
                 page_under(99, 7), text_stream("Page three"), page_under(99, 9), text_stream("Page one")}),
       {"Page one", "Page two", "Page three"}, 3, 1},
      {"a node in the middle lost",
       make_pdf({catalog, "<< /Type /Pages /Kids [3 0 R 99 0 R 6 0 R] /Count 4 >>", page_under(2, 4),
                 text_stream("Page one"), font, page_under(2, 7), text_stream("Page four"), page_under(99, 9),
                 text_stream("Page two"), page_under(99, 11), text_stream("Page three")}),
       {"Page one", "Page two", "Page three", "Page four"}, 2, 0},
      // A node that still stands under the lost root keeps its kids' order.
      {"the root lost above a node that stands",
       make_pdf({lost_root, "<< /Type /Pages /Parent 99 0 R /Kids [6 0 R 3 0 R] /Count 2 >>", page_under(2, 4),
                 text_stream("Page two"), font, page_under(2, 7), text_stream("Page one")}),
       {"Page one", "Page two"}, 2, 0},
      {"the root without its kids",
       make_pdf({catalog, "<< /Type /Pages /Count 2 >>", page_under(2, 4), text_stream("Page one"), font,
                 page_under(2, 7), text_stream("Page two")}),
       {"Page one", "Page two"}, 2, 0},
      // Not lost: a page an edit took out of a sound tree names a parent that stands, and a
      // stray page naming a missing parent is no part of a sound tree.
      {"a page taken out of a sound tree and a stray one",
       make_pdf({catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page_under(2, 4), text_stream("Page one"),
                 font, page_under(2, 7), text_stream("Page two"), page_under(99, 9), text_stream("Page three")}),
       {"Page one"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedDocument loaded(c.bytes);
    ASSERT_NE(loaded.doc, nullptr);
    const int pages = static_cast<int>(c.texts.size());
    EXPECT_EQ(FPDF_GetPageCount(loaded.doc), pages);
    EXPECT_EQ(FPDF_GetPagesFoundOutsideTree(loaded.doc), c.found_outside);
    EXPECT_EQ(FPDF_GetPagesLeftOut(loaded.doc), c.left_out);
    if (FPDF_GetPageCount(loaded.doc) != pages) continue;
    for (int index = 0; index < pages; ++index) {
      LoadedPage page(loaded.doc, index);
      ASSERT_NE(page.page, nullptr) << index;
      EXPECT_GT(ink_pixels(render_page(page.page, 306, 396)), 100u) << index;
    }
    // Saved, every page is there, in order, and the file is sound.
    bool ok = false;
    const std::vector<unsigned char> saved = save_to_memory(loaded.doc, &ok);
    ASSERT_TRUE(ok);
    const SavedCheck check = check_saved(saved);
    EXPECT_TRUE(check.qpdf_ok) << check.qpdf_output;
    size_t last = 0;
    for (const std::string& text : c.texts) {
      const size_t at = check.text.find(text, last);
      EXPECT_NE(at, std::string::npos) << text << " in " << check.text;
      last = at == std::string::npos ? last : at;
    }
    LoadedDocument copy(saved);
    EXPECT_EQ(FPDF_GetPageCount(copy.doc), pages);
    EXPECT_EQ(FPDF_GetPagesFoundOutsideTree(copy.doc), 0);
  }
}

// How much of picture `b`'s ink `a` has in the same places: of the 10-pixel blocks `b` inks, the
// share `a` inks too. A pixel's shift or a colour's shade changes it little; a missing drawing much.
double inked_blocks_shared(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  constexpr int kBlock = 10;
  size_t in_b_count = 0;
  size_t both = 0;
  for (int by = 0; by < a.height; by += kBlock) {
    for (int bx = 0; bx < a.width; bx += kBlock) {
      bool in_a = false;
      bool in_b = false;
      for (int y = by; y < std::min(by + kBlock, a.height); ++y) {
        for (int x = bx; x < std::min(bx + kBlock, a.width); ++x) {
          const unsigned char* p = a.at(x, y);
          const unsigned char* q = b.at(x, y);
          in_a = in_a || p[0] < 200 || p[1] < 200 || p[2] < 200;
          in_b = in_b || q[0] < 200 || q[1] < 200 || q[2] < 200;
        }
      }
      in_b_count += in_b;
      both += in_a && in_b;
    }
  }
  return in_b_count == 0 ? 1.0 : static_cast<double>(both) / static_cast<double>(in_b_count);
}

TEST_F(DamagedFiles, ARealFileWhosePageTreeWasLostOpensThePagesItHolds) {
  // A linearized file counting four pages, whose page tree's root (and the objects after one
  // cut stream, fonts of pages two and three among them) the file does not hold, nor its table
  // where it says. Three page objects stand in it; it opened with none.
  const std::string path = corpus_path("017-unreadable-meta-data/unreadablemetadata.pdf");
  LoadedDocument loaded(path);
  ASSERT_NE(loaded.doc, nullptr);
  ASSERT_EQ(FPDF_GetPageCount(loaded.doc), 3);
  EXPECT_EQ(FPDF_GetPagesFoundOutsideTree(loaded.doc), 3);
  EXPECT_EQ(FPDF_GetPagesLeftOut(loaded.doc), 1);
  bool ok = false;
  const std::vector<unsigned char> saved = save_to_memory(loaded.doc, &ok);
  ASSERT_TRUE(ok);
  TempDir dir;
  const std::string saved_path = dir.file("saved.pdf");
  write_file(saved_path, saved);
  std::string output;
  EXPECT_EQ(run_command("qpdf --check '" + saved_path + "' 2>&1", &output), 0) << output;
  run_command("qpdf --show-npages '" + saved_path + "' 2>/dev/null", &output);
  EXPECT_EQ(output, "3\n");
  // Each page draws, the saved page draws the same, and Poppler draws every part of it where we
  // do. Pages two and three lost their fonts with the cut objects: Poppler leaves their text out
  // where MuPDF sets it in a stand-in font, so only page one is the same drawing both ways (the
  // shade of its separation blue differs between the two, so blocks of ink are compared).
  LoadedDocument copy(saved);
  ASSERT_EQ(FPDF_GetPageCount(copy.doc), 3);
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    LoadedPage page(loaded.doc, index);
    LoadedPage saved_page(copy.doc, index);
    ASSERT_NE(page.page, nullptr);
    ASSERT_NE(saved_page.page, nullptr);
    const int width = 400;
    const int height = static_cast<int>(std::lround(FPDF_GetPageHeightF(page.page) * width / FPDF_GetPageWidthF(page.page)));
    const Picture ours = render_page(page.page, width, height);
    EXPECT_GT(ink_pixels(ours), 5000u);
    EXPECT_LT(mean_difference(ours, render_page(saved_page.page, width, height)), 0.5);
    const std::string prefix = dir.file("poppler");
    ASSERT_EQ(run_command("pdftoppm -q -singlefile -f " + std::to_string(index + 1) + " -l " + std::to_string(index + 1) +
                          " -scale-to-x " + std::to_string(width) + " -scale-to-y " + std::to_string(height) + " '" +
                          saved_path + "' '" + prefix + "'"),
              0);
    const Picture theirs = read_ppm(prefix + ".ppm");
    EXPECT_GT(ink_pixels(theirs), 5000u);
    EXPECT_GT(inked_blocks_shared(ours, theirs), 0.8);
    if (index == 0) {
      EXPECT_GT(inked_blocks_shared(theirs, ours), 0.95);
    }
  }
}

TEST_F(DamagedFiles, InheritedAttributesSurviveTheRebuild) {
  // A two-level tree with a wrong /Count: the rebuilt flat tree must keep what pages inherited.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [8 0 R] /Count 7 /MediaBox [0 0 300 800] /Rotate 90 "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Type /Page /Parent 8 0 R /Contents 4 0 R >>",
      text_stream("Page one"),
      kFont,
      "<< /Type /Page /Parent 8 0 R /Contents 7 0 R /MediaBox [0 0 612 792] >>",
      text_stream("Page two"),
      "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 6 0 R] /Count 2 >>"};
  LoadedDocument loaded(make_pdf(objects));
  ASSERT_NE(loaded.doc, nullptr);
  ASSERT_EQ(FPDF_GetPageCount(loaded.doc), 2);
  LoadedPage first(loaded.doc, 0);
  LoadedPage second(loaded.doc, 1);
  ASSERT_NE(first.page, nullptr);
  ASSERT_NE(second.page, nullptr);
  EXPECT_EQ(FPDFPage_GetRotation(first.page), 1);
  EXPECT_EQ(FPDF_GetPageWidthF(first.page), 800.0f);  // 300 × 800 turned a quarter
  EXPECT_EQ(FPDF_GetPageWidthF(second.page), 792.0f);
  const SavedCheck check = check_saved(save_to_memory(loaded.doc));
  EXPECT_TRUE(check.qpdf_ok) << check.qpdf_output;
  EXPECT_NE(check.text.find("Page one"), std::string::npos) << check.text;
  EXPECT_NE(check.text.find("Page two"), std::string::npos) << check.text;
}

}  // namespace
}  // namespace folvane_pdf::testing
