// pdf_open, pdf_docs, pdf_render and pdf_close through the dispatcher, the engine thread and the
// real PDF library.
#include "core/app_core.hpp"
#include "core/dispatcher.hpp"
#include "editor/engine_test_support.hpp"
#include "testing/dispatch_fixture.hpp"

namespace pdf_engine::testing {
namespace {

using app_core::Reply;

// Walks one document through its whole life, so the steps depend on each other: the render and the
// close need the id that the first open handed out.
TEST(OpenRenderDispatch, OpenListRenderClose) {
  TempDir dir;
  auto core = app_core::new_app_core(FOLVANE_PDFIUM_PATH, dir.path);

  const Reply opened = call(*core, "pdf_open", "{\"path\":" + json_path(corpus("001-trivial/minimal-document.pdf")) + "}");
  ASSERT_TRUE(opened.is_json()) << reply_text(opened);
  EXPECT_NE(reply_text(opened).find("\"id\":\"pdf_1\""), std::string::npos) << reply_text(opened);

  // A failed opening in between must answer with the error sentence, and the list requested next
  // must still show pdf_1.
  const Reply locked = call(*core, "pdf_open", "{\"path\":" + json_path(corpus("005-libreoffice-writer-password/libreoffice-writer-password.pdf")) + ",\"password\":\"nope\"}");
  EXPECT_EQ(reply_text(locked), "error: That password does not open this PDF.");

  const Reply docs = call(*core, "pdf_docs", "{}");
  ASSERT_TRUE(docs.is_json()) << reply_text(docs);
  EXPECT_NE(reply_text(docs).find("\"pdf_1\""), std::string::npos);

  const Reply picture = call(*core, "pdf_render", "{\"id\":\"pdf_1\",\"page\":0,\"width\":300}");
  ASSERT_TRUE(picture.is_bytes()) << reply_text(picture);
  // Decodes the reply instead of only checking its type, to prove that the bytes are a PNG of the
  // requested width.
  const DecodedPng png = decode_png(picture.byte_data());
  EXPECT_EQ(png.width, 300u);

  EXPECT_TRUE(call(*core, "pdf_close", "{\"id\":\"pdf_1\"}").is_json());
  // After the close the same render request has to fail with a plain sentence.
  EXPECT_EQ(reply_text(call(*core, "pdf_render", "{\"id\":\"pdf_1\",\"page\":0,\"width\":300}")),
            "error: That PDF is not open any more.");
}

}  // namespace
}  // namespace pdf_engine::testing
