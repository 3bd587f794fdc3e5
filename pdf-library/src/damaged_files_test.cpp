// Damaged and hostile files: opening keeps every page other readers can read, and saving always
// writes a file that qpdf accepts. The damaged page trees have their own file.

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "damaged_files_fixtures.hpp"
#include "document_handle.hpp"
#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

// Saved, the document passes qpdf --check and opens again with `pages` pages.
void expect_saved_whole(FPDF_DOCUMENT document, int pages) {
  bool ok = false;
  const std::vector<unsigned char> saved = save_to_memory(document, &ok);
  ASSERT_TRUE(ok);
  const SavedCheck check = check_saved(saved);
  EXPECT_TRUE(check.qpdf_ok) << check.qpdf_output;
  LoadedDocument again(saved);
  EXPECT_EQ(FPDF_GetPageCount(again.doc), pages);
}

TEST_F(DamagedFiles, StreamLengthReferringToAStreamSavesWithItsContent) {
  // A /Length that is a reference to the stream's own object (or another stream) made the
  // garbage-collecting writer recurse until the stack overflowed.
  const std::string content = "BT /F1 24 Tf 72 700 Td (Page one) Tj ET";
  struct Case {
    const char* name;
    std::string stream_object;
  };
  const Case cases[] = {
      {"its own object", "<< /Length 4 0 R >>\nstream\n" + content + "\nendstream"},
      {"another stream", "<< /Length 7 0 R >>\nstream\n" + content + "\nendstream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> objects = two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
    objects[3] = c.stream_object;
    objects[6] = "<< /Length 4 0 R >>\nstream\nBT /F1 24 Tf 72 700 Td (Page two) Tj ET\nendstream";
    LoadedDocument loaded(make_pdf(objects));
    ASSERT_NE(loaded.doc, nullptr);
    bool ok = false;
    const std::vector<unsigned char> saved = save_to_memory(loaded.doc, &ok);
    ASSERT_TRUE(ok);
    const SavedCheck check = check_saved(saved);
    EXPECT_TRUE(check.qpdf_ok) << check.qpdf_output;
    EXPECT_NE(check.text.find("Page one"), std::string::npos) << check.text;
    EXPECT_NE(check.text.find("Page two"), std::string::npos) << check.text;
    // A second save (every change's undo snapshot saves) works the same.
    EXPECT_FALSE(save_to_memory(loaded.doc, &ok).empty());
    EXPECT_TRUE(ok);
  }
}

TEST_F(DamagedFiles, APageContentWhoseDictionaryDoesNotParseIsLeftOutOfTheSave) {
  // One of page one's content streams has a flipped byte in its /Filter ("/Fla code"): MuPDF
  // cannot read it and draws the page without it, and the save wrote it as null inside the page's
  // content list, which qpdf --check refuses.
  std::vector<std::string> objects = two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  objects[2].replace(objects[2].find("/Contents 4 0 R"), 15, "/Contents [4 0 R 8 0 R]");
  objects.push_back("<< /Length 9 /Filter /Fla code >>\nstream\nq 1 0 0 1\nendstream");
  LoadedDocument loaded(make_pdf(objects));
  ASSERT_NE(loaded.doc, nullptr);
  ASSERT_EQ(FPDF_GetPageCount(loaded.doc), 2);
  expect_saved_as_both_pages(loaded.doc);
}

TEST_F(DamagedFiles, ARealFileWithSwappedChunksKeepsEveryPageAndTakesChanges) {
  // ImageMagick's six-page file with two chunks of 852 bytes swapped (as the damaged-files run
  // makes them): page one's dictionary breaks off into image data after its /CropBox, and the
  // table rebuilt from the file finds a colour profile stream whose dictionary is cut by the other
  // chunk. Page one used to be lost (other readers show it, blank: its /Contents was in the
  // damaged part), and a quick copy, which writes every object of the table, failed on the cut
  // stream, so no change could be made to the document at all.
  std::vector<unsigned char> bytes = read_file(corpus_path("007-imagemagick-images/imagemagick-images.pdf"));
  ASSERT_EQ(bytes.size(), 16012u);
  std::swap_ranges(bytes.begin() + 322, bytes.begin() + 322 + 852, bytes.begin() + 9728);
  LoadedDocument loaded(bytes);
  ASSERT_NE(loaded.doc, nullptr);
  ASSERT_EQ(FPDF_GetPageCount(loaded.doc), 6);
  for (int index = 0; index < 6; ++index) {
    LoadedPage page(loaded.doc, index);
    EXPECT_NE(page.page, nullptr) << index;
  }
  for (FPDF_DWORD flags : {FPDF_DWORD{FPDF_INCREMENTAL}, FPDF_DWORD{0}}) {
    SCOPED_TRACE(flags);
    bool ok = false;
    LoadedDocument copy(save_to_memory(loaded.doc, &ok, flags));
    ASSERT_TRUE(ok);
    ASSERT_NE(copy.doc, nullptr);
    EXPECT_EQ(FPDF_GetPageCount(copy.doc), 6);
    TempDir dir;
    write_file(dir.file("saved.pdf"), copy.bytes);
    std::string pages;
    run_command("qpdf --show-npages '" + dir.file("saved.pdf") + "' 2>/dev/null", &pages);
    EXPECT_EQ(pages, "6\n");
  }
}

TEST_F(DamagedFiles, AFileMuPDFsRebuildGivesUpOnOpensFromItsObjectsHeaders) {
  // An object that cannot be parsed before MuPDF's rebuild of the table has met a catalogue
  // makes the rebuild give up on the whole file; page one, which cannot be read whole either,
  // asks for that rebuild. The file was refused as no PDF, where other readers show every page.
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    int pages;
  };
  std::vector<std::string> objects = two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /Metadata 8 0 R >>";
  objects[2].replace(objects[2].find("/Font <<"), 8, "/Font <<J");  // a stray word before a key
  objects.push_back("<< /Length 8 \x1c R >>\nstream\n<x:xmp/>\nendstream");  // a stray byte in a reference
  std::vector<unsigned char> real = read_file(corpus_path("007-imagemagick-images/imagemagick-images.pdf"));
  ASSERT_EQ(real.size(), 16012u);
  real[237] = 'J';     // before a key of page one's /XObject
  real[2892] = 0x1c;   // in the /Length of a colour profile stream
  const Case cases[] = {{"two pages written by hand", make_pdf(objects), 2}, {"ImageMagick's six pages", real, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedDocument loaded(c.bytes);
    ASSERT_NE(loaded.doc, nullptr) << FPDF_GetLastError();
    ASSERT_EQ(FPDF_GetPageCount(loaded.doc), c.pages);
    for (int index = 0; index < c.pages; ++index) {
      LoadedPage page(loaded.doc, index);
      EXPECT_NE(page.page, nullptr) << index;
    }
    expect_saved_whole(loaded.doc, c.pages);
  }
  LoadedDocument by_hand(make_pdf(objects));
  EXPECT_EQ(page_texts(by_hand.doc), (std::vector<std::string>{"Page one", "Page two"}));
}


// `bytes` without the `length` bytes at `at`, as a chunk lost from the middle of a file.
std::vector<unsigned char> without_chunk(std::vector<unsigned char> bytes, size_t at, size_t length) {
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
  return bytes;
}

// The first place of `what` in `bytes`.
size_t place_of(const std::vector<unsigned char>& bytes, const std::string& what) {
  return std::string(bytes.begin(), bytes.end()).find(what);
}

TEST_F(DamagedFiles, AFileWhoseTableAndRebuildBothFailOpensFromItsObjectsHeaders) {
  // With the file's own table lost too, MuPDF rebuilds it while opening, and gives up on the whole
  // file at an object it cannot parse: the file was refused, where other readers read every page.
  std::vector<std::string> objects = two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /Metadata 8 0 R >>";
  objects.push_back("<< /Length 8 \x1c R >>\nstream\n<x:xmp/>\nendstream");  // a stray byte in a reference
  std::vector<unsigned char> by_hand = make_pdf(objects);
  const size_t startxref = place_of(by_hand, "startxref\n") + 10;
  by_hand[startxref] = '9';  // the table's offset now points into nothing
  // The catalogue written last, after a stream whose "endstream" lost a letter: MuPDF's rebuild (a
  // broken table entry asks for it while opening) skips from that stream to the end of the file,
  // and its table names no catalogue.
  std::vector<std::string> hidden = two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  hidden.push_back("<< /Length 8 >>\nstream\n<x:xmp/>\nendst[eam");
  hidden.push_back(hidden[0]);  // the catalogue, object 9
  hidden[0] = "<< /Producer (made by hand) >>";
  std::vector<unsigned char> catalogue_hidden = make_pdf(hidden);
  catalogue_hidden[place_of(catalogue_hidden, "/Root 1 0 R") + 6] = '9';
  catalogue_hidden = with_xref_line(catalogue_hidden, 4, "0000000542 00000 0 \n");
  std::vector<unsigned char> real = read_file(corpus_path("007-imagemagick-images/imagemagick-images.pdf"));
  ASSERT_EQ(real.size(), 16012u);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    int pages;
  };
  const Case cases[] = {
      {"two pages written by hand", by_hand, 2},
      {"the catalogue hidden from MuPDF's rebuild", catalogue_hidden, 2},
      // 200 bytes lost from the start of object 54 on: every offset after it is wrong.
      {"ImageMagick's six pages with a chunk lost", without_chunk(real, 6253, 200), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedDocument loaded(c.bytes);
    ASSERT_NE(loaded.doc, nullptr) << FPDF_GetLastError();
    ASSERT_EQ(FPDF_GetPageCount(loaded.doc), c.pages);
    expect_saved_whole(loaded.doc, c.pages);
  }
  LoadedDocument loaded(by_hand);
  EXPECT_EQ(page_texts(loaded.doc), (std::vector<std::string>{"Page one", "Page two"}));
}

// Two pages plus an object stream listing `listed` objects, one of them broken halfway, and the
// table's offset broken, so that MuPDF's rebuild loads every listed object. With `compressed`
// the stream is deflated: few bytes to read, as many objects to parse each time.
std::vector<unsigned char> object_stream_broken_halfway(int listed, bool compressed) {
  std::vector<std::string> objects = two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  const int first_number = static_cast<int>(objects.size()) + 2;
  std::string numbers, bodies;
  for (int i = 0; i < listed; ++i) {
    numbers += std::to_string(first_number + i) + " " + std::to_string(bodies.size()) + " ";
    bodies += i == listed / 2 ? "<< 5 >> " : "<< /A [1 2] >> ";  // a key that is no name
  }
  std::string data = numbers + bodies;
  std::string filter;
  if (compressed) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string deflated(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9),
              Z_OK);
    data = deflated.substr(0, size);
    filter = " /Filter /FlateDecode";
  }
  objects.push_back("<< /Type /ObjStm /N " + std::to_string(listed) + " /First " + std::to_string(numbers.size()) +
                    filter + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  std::vector<unsigned char> bytes = make_pdf(objects);
  // An object numbered above every listed one, as in a file whose table was a stream written last:
  // the rebuilt table then has room for the listed objects.
  const std::string last = std::to_string(first_number + listed + 10) + " 0 obj\nnull\nendobj\n";
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(place_of(bytes, "xref\n0 ")), last.begin(), last.end());
  const size_t startxref = place_of(bytes, "startxref\n") + 10;
  bytes[startxref] = '9';  // the table's offset now points into nothing
  return bytes;
}

TEST_F(DamagedFiles, AnObjectStreamBrokenHalfwayEndsTheRebuildAndOpensFromHeaders) {
  // MuPDF's rebuild of a lost table loads every object, and an object stream that breaks halfway
  // is decoded and parsed again for each object listed after the break: a few hours for the
  // 65,000 objects of a real 1.5 MB file. The open works within a budget of bytes read and objects
  // made, ends the rebuild once it is spent, and reads the file by its objects' headers instead,
  // with both pages, however quick the machine. The deflated stream reads few bytes for the
  // objects it makes: counted in time alone it ran past the open's 15 seconds and was refused.
  struct Case {
    const char* name;
    int listed;
    bool compressed;
  };
  const Case cases[] = {{"60,000 objects written plainly", 60000, false}, {"400,000 objects deflated", 400000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedDocument loaded(object_stream_broken_halfway(c.listed, c.compressed));
    ASSERT_NE(loaded.doc, nullptr) << FPDF_GetLastError();
    EXPECT_EQ(page_texts(loaded.doc), (std::vector<std::string>{"Page one", "Page two"}));
  }
}

TEST_F(DamagedFiles, ACatalogueAChunkOfDamageMovedIntoAStreamIsFoundByItsHeader) {
  // MuPDF's rebuild skips what lies inside a stream, so a catalogue that a swapped chunk carried
  // into a picture's data, or whose reference a lost chunk took, is not found: the file opened
  // without pages ("This PDF has no pages.") or not at all, where qpdf finds the page by the
  // catalogue's header. A file read without pages is read again by its objects' headers.
  std::vector<unsigned char> attachment = read_file(corpus_path("025-attachment/with-attachment.pdf"));
  ASSERT_EQ(attachment.size(), 24296u);
  // The first 812 bytes after the header (the page tree, the catalogue and the page) swapped with
  // 812 bytes of an image's data.
  std::swap_ranges(attachment.begin() + 74, attachment.begin() + 74 + 812, attachment.begin() + 7824);
  const std::vector<unsigned char> pdfa = read_file(corpus_path("021-pdfa/crazyones-pdfa.pdf"));
  ASSERT_EQ(pdfa.size(), 16368u);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"the catalogue swapped into an image", attachment},
      {"294 bytes lost at the first object", without_chunk(pdfa, 309, 294)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedDocument loaded(c.bytes);
    ASSERT_NE(loaded.doc, nullptr) << FPDF_GetLastError();
    ASSERT_EQ(FPDF_GetPageCount(loaded.doc), 1);
    bool ok = false;
    const std::vector<unsigned char> saved = save_to_memory(loaded.doc, &ok);
    ASSERT_TRUE(ok);
    // The swapped chunk also broke the page's content stream; that damage is carried over as it
    // is, and qpdf warns of it alone.
    const SavedCheck check = check_saved(saved);
    std::string warnings = check.qpdf_output;
    for (size_t at = 0; (at = warnings.find("WARNING: page object 4 0 stream 5 0 (content", at)) != std::string::npos;)
      warnings.erase(at, warnings.find('\n', at) - at + 1);
    EXPECT_EQ(warnings.find("WARNING"), std::string::npos) << check.qpdf_output;
    EXPECT_EQ(warnings.find("ERROR"), std::string::npos) << check.qpdf_output;
    LoadedDocument again(saved);
    EXPECT_EQ(FPDF_GetPageCount(again.doc), 1);
  }
  // Where the headers hold no page either, the file still opens as having none.
  LoadedDocument pageless(make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
  ASSERT_NE(pageless.doc, nullptr);
  EXPECT_EQ(FPDF_GetPageCount(pageless.doc), 0);
}

TEST_F(DamagedFiles, ARootNamingAnObjectThatIsNoCatalogueFallsBackToTheCatalogueTheFileHolds) {
  // A later revision named object 8 its catalogue and object 9 its document facts, but only the
  // earlier objects 8 (document facts) and 9 (a stream's length) are left and the table's offset
  // is broken: the rebuild takes the last trailer's /Root and finds no page, where qpdf reads both
  // pages from the catalogue the file still holds; a save naming 9 as the facts draws qpdf's warning.
  std::vector<std::string> objects = two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  objects.push_back("<< /Producer (by hand) >>");
  objects.push_back("1560");
  std::vector<unsigned char> bytes = make_pdf(objects);
  const std::string update = "trailer\n<< /Size 10 /Root 8 0 R /Info 9 0 R /Prev 9999 >>\nstartxref\n99999\n%%EOF\n";
  bytes.insert(bytes.end(), update.begin(), update.end());
  LoadedDocument loaded(bytes);
  ASSERT_NE(loaded.doc, nullptr) << FPDF_GetLastError();
  EXPECT_EQ(page_texts(loaded.doc), (std::vector<std::string>{"Page one", "Page two"}));
  bool ok = false;
  const std::vector<unsigned char> saved = save_to_memory(loaded.doc, &ok);
  ASSERT_TRUE(ok);
  const SavedCheck check = check_saved(saved);
  EXPECT_TRUE(check.qpdf_ok) << check.qpdf_output;
  LoadedDocument again(saved);
  EXPECT_EQ(FPDF_GetPageCount(again.doc), 2);
}

TEST_F(DamagedFiles, ACatalogueThatReadsAsAStreamIsSavedAsADictionary) {
  // qpdf refuses a file whose catalogue is a stream ("unable to find /Root dictionary"); MuPDF
  // reads the stream's dictionary as the catalogue, so such a file opened and was saved as it was.
  std::vector<std::string> stream_catalogue = two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  stream_catalogue[0] = "<< /Type /Catalog /Pages 2 0 R /Length 5 >>\nstream\nhello\nendstream";
  const std::vector<unsigned char> outlines = read_file(corpus_path("014-outlines/mistitled_outlines_example.pdf"));
  ASSERT_EQ(outlines.size(), 82281u);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    int pages;
  };
  const Case cases[] = {
      {"a catalogue written as a stream", make_pdf(stream_catalogue), 2},
      // The catalogue's keys from /UseO on, its page tree and the metadata's header lost: what is
      // left of the catalogue runs into the metadata's stream.
      {"273 bytes lost inside the catalogue", without_chunk(outlines, 43, 273), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedDocument loaded(c.bytes);
    ASSERT_NE(loaded.doc, nullptr) << FPDF_GetLastError();
    ASSERT_EQ(FPDF_GetPageCount(loaded.doc), c.pages);
    bool ok = false;
    const std::vector<unsigned char> saved = save_to_memory(loaded.doc, &ok);
    ASSERT_TRUE(ok);
    const SavedCheck check = check_saved(saved);
    EXPECT_EQ(check.qpdf_output.find("Root"), std::string::npos) << check.qpdf_output;
    EXPECT_NE(check.qpdf_output.find("No syntax or stream encoding errors"), std::string::npos) << check.qpdf_output;
    LoadedDocument again(saved);
    EXPECT_EQ(FPDF_GetPageCount(again.doc), c.pages);
  }
}

TEST_F(DamagedFiles, ANewPageTreeDoesNotTakeTheNumberOfAContentStreamTheDamageTook) {
  // Page two's content stream, the file's last object, is lost, the page tree's node is broken and
  // the table's offset too: the rebuilt table ends before the lost stream's number, and the new
  // page tree took that number, so page two named the page tree as its content (qpdf: "object is
  // supposed to be a stream or an array of streams but is neither").
  std::vector<std::string> objects = two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  objects[1] = "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2";  // its end lost
  objects.pop_back();
  std::vector<unsigned char> bytes = make_pdf(objects);
  bytes[place_of(bytes, "startxref\n") + 10] = '9';
  LoadedDocument loaded(bytes);
  ASSERT_NE(loaded.doc, nullptr) << FPDF_GetLastError();
  ASSERT_EQ(FPDF_GetPageCount(loaded.doc), 2);
  bool ok = false;
  const std::vector<unsigned char> saved = save_to_memory(loaded.doc, &ok);
  ASSERT_TRUE(ok);
  const SavedCheck check = check_saved(saved);
  EXPECT_EQ(check.qpdf_output.find("WARNING"), std::string::npos) << check.qpdf_output;
  EXPECT_NE(check.qpdf_output.find("No syntax or stream encoding errors"), std::string::npos) << check.qpdf_output;
  LoadedDocument again(saved);
  EXPECT_EQ(FPDF_GetPageCount(again.doc), 2);
}

TEST_F(DamagedFiles, APageWhoseTypeALostChunkRanIntoIsKept) {
  // 64 bytes lost inside page one's dictionary join "/Type /Page" to the bytes after the chunk
  // ("/Type /PageIm0 8 0 R >>", "/Type /P<< /Im1 24 0 R >>"): what reads of it no longer says it
  // is a page, so it was left out ("One page ... could not be read at all"), where other readers
  // keep the six pages.
  const std::vector<unsigned char> real = read_file(corpus_path("007-imagemagick-images/imagemagick-images.pdf"));
  ASSERT_EQ(real.size(), 16012u);
  for (const size_t at : {size_t{175}, size_t{2072}}) {
    SCOPED_TRACE(at);
    LoadedDocument loaded(without_chunk(real, at, 64));
    ASSERT_NE(loaded.doc, nullptr);
    EXPECT_EQ(FPDF_GetPageCount(loaded.doc), 6);
    EXPECT_EQ(FPDF_GetPagesLeftOut(loaded.doc), 0);
    expect_saved_whole(loaded.doc, 6);
  }
}

TEST_F(DamagedFiles, ObjectsAfterAStreamWhoseEndWasLostAreFound) {
  // A stream whose "endstream" was lost runs, to a table rebuilt from the file, up to the next
  // stream's end: every object in between (page two, its text and the font here) was out of the
  // rebuilt table, and page two was lost, although its object stands whole in the file.
  const std::string good_tree = "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>";
  const std::vector<unsigned char> two = make_pdf(two_pages(good_tree));
  std::vector<std::string> with_info = two_pages(good_tree);
  with_info.push_back("<< /Producer (made by hand) >>");
  const std::vector<unsigned char> three = make_pdf(with_info);
  const std::vector<unsigned char> real = read_file(corpus_path("007-imagemagick-images/imagemagick-images.pdf"));
  ASSERT_EQ(real.size(), 16012u);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    int pages;
    int hidden_page;  // a page whose objects the lost end hid: it must draw
  };
  const Case cases[] = {
      {"page one's \"endstream\" lost: the hidden objects are numbered past every object found",
       without_chunk(two, place_of(two, "\nendstream"), 10), 2, 1},
      {"the same with an object the rebuild finds after them", without_chunk(three, place_of(three, "\nendstream"), 10),
       2, 1},
      // ImageMagick's six-page file, 327 bytes lost from the middle of page four's picture: page
      // five and its picture were hidden.
      {"a real file with a chunk lost", without_chunk(real, 9590, 327), 6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedDocument loaded(c.bytes);
    ASSERT_NE(loaded.doc, nullptr);
    EXPECT_EQ(FPDF_GetPageCount(loaded.doc), c.pages);
    EXPECT_EQ(FPDF_GetPagesLeftOut(loaded.doc), 0);
    if (FPDF_GetPageCount(loaded.doc) != c.pages) continue;
    {
      LoadedPage hidden(loaded.doc, c.hidden_page);
      ASSERT_NE(hidden.page, nullptr);
      EXPECT_GT(ink_pixels(render_page(hidden.page, 306, 396)), 100u);
    }
    bool ok = false;
    const std::vector<unsigned char> saved = save_to_memory(loaded.doc, &ok);
    ASSERT_TRUE(ok);
    TempDir dir;
    write_file(dir.file("saved.pdf"), saved);
    // qpdf may warn about what the lost bytes did to a stream's data, never about the file.
    std::string output;
    EXPECT_NE(run_command("qpdf --check '" + dir.file("saved.pdf") + "' 2>&1", &output), 2) << output;
    EXPECT_EQ(output.find("damaged"), std::string::npos) << output;
    LoadedDocument copy(saved);
    ASSERT_NE(copy.doc, nullptr);
    EXPECT_EQ(FPDF_GetPageCount(copy.doc), c.pages);
  }
  // Page two's text survives the save of the made file.
  LoadedDocument loaded(cases[0].bytes);
  EXPECT_NE(check_saved(save_to_memory(loaded.doc)).text.find("Page two"), std::string::npos);
}

TEST_F(DamagedFiles, AChangeSurvivesTheSaveOfAFileWithAMisplacedObject) {
  // An object nothing uses whose table entry points at the next object. Saving reads every
  // object; MuPDF then rebuilt the table from the file, which dropped the change made since
  // opening, and the save reported success with the page as it was.
  std::vector<std::string> objects = two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  objects.push_back("<< /Unused 1 >>");
  objects.push_back("<< /Unused 2 >>");
  std::vector<unsigned char> bytes = make_pdf(objects);
  const std::string text(bytes.begin(), bytes.end());
  char line[32];
  std::snprintf(line, sizeof line, "%010zu 00000 n \n", text.find("9 0 obj"));
  LoadedDocument loaded(with_xref_line(bytes, 8, line));
  ASSERT_NE(loaded.doc, nullptr);
  {
    LoadedPage page(loaded.doc, 0);
    ASSERT_NE(page.page, nullptr);
    FPDF_PAGEOBJECT path = FPDFPageObj_CreateNewPath(300, 300);
    ASSERT_TRUE(FPDFPath_LineTo(path, 400, 300));
    ASSERT_TRUE(FPDFPath_LineTo(path, 400, 400));
    ASSERT_TRUE(FPDFPath_Close(path));
    ASSERT_TRUE(FPDFPath_SetDrawMode(path, FPDF_FILLMODE_WINDING, 0));
    ASSERT_EQ(FPDFPage_CountObjects(page.page), 1);
    FPDFPage_InsertObject(page.page, path);
    ASSERT_TRUE(FPDFPage_GenerateContent(page.page));
  }
  for (FPDF_DWORD flags : {FPDF_DWORD{FPDF_INCREMENTAL}, FPDF_DWORD{0}}) {
    SCOPED_TRACE(flags);
    bool ok = false;
    LoadedDocument copy(save_to_memory(loaded.doc, &ok, flags));
    ASSERT_TRUE(ok);
    LoadedPage page(copy.doc, 0);
    ASSERT_NE(page.page, nullptr);
    EXPECT_EQ(FPDFPage_CountObjects(page.page), 2);  // the text and the new path
  }
}

TEST_F(DamagedFiles, ADocumentThatWouldBeWrittenUnsoundIsRefusedWithNothingWritten) {
  // A page-tree entry that points at no object would be written as null, leaving a tree other
  // readers reject. Opening mends such a tree; here one is damaged after opening, the way an
  // object that cannot be read again at saving time would leave it.
  LoadedDocument loaded(make_pdf(two_pages("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>")));
  ASSERT_NE(loaded.doc, nullptr);
  DocumentHandle* handle = from_handle(loaded.doc);
  fz_context* ctx = handle->ctx;
  fz_try(ctx) {
    pdf_obj* kids = pdf_dict_getp(ctx, pdf_trailer(ctx, handle->doc), "Root/Pages/Kids");
    pdf_array_put_drop(ctx, kids, 0, pdf_new_indirect(ctx, handle->doc, 99, 0));
  }
  fz_catch(ctx) { FAIL() << fz_caught_message(ctx); }

  for (FPDF_DWORD flags : {FPDF_DWORD{0}, FPDF_DWORD{FPDF_NO_INCREMENTAL}}) {
    bool ok = true;
    EXPECT_TRUE(save_to_memory(loaded.doc, &ok, flags).empty());  // not one byte handed out
    EXPECT_FALSE(ok);
    EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_UNSOUND_SAVE));
  }
  // The document stays open and readable: the page that is still in the tree loads.
  LoadedPage page(loaded.doc, 1);
  EXPECT_NE(page.page, nullptr);
}

}  // namespace
}  // namespace folvane_pdf::testing
