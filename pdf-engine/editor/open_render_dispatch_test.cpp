// pdf_open, pdf_docs, pdf_render and pdf_close through the dispatcher, the engine thread and the
// real PDF library.
#include <dlfcn.h>

#include "core/app_core.hpp"
#include "core/dispatcher.hpp"
#include "editor/engine_test_support.hpp"
#include "records/json_parse.hpp"
#include "records/json_write.hpp"

namespace pdf_engine::testing {
namespace {

using app_core::Reply;

Reply call(app_core::AppCore& core, std::string_view cmd, const std::string& args) {
  auto parsed = app_core::parse_json(args);
  return app_core::dispatch_command(core, cmd, parsed ? std::move(*parsed) : app_core::JsonValue());
}

std::string text(const Reply& reply) {
  if (reply.is_json()) return app_core::write_json(reply.json_value());
  if (reply.is_error()) return "error: " + reply.error_sentence();
  return "bytes";
}

std::string quoted(const fs::path& path) { return app_core::write_json(app_core::JsonValue(path.string())); }

bool library_complete() {
  void* library = dlopen(FOLVANE_PDFIUM_PATH, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  bool complete = true;
#define FOLVANE_CHECK_EXPORT(ret, name, params) complete = complete && dlsym(library, #name) != nullptr;
  FOLVANE_PDFIUM_FUNCTIONS(FOLVANE_CHECK_EXPORT)
#undef FOLVANE_CHECK_EXPORT
  dlclose(library);
  return complete;
}

TEST(OpenRenderDispatch, OpenListRenderClose) {
  if (!library_complete()) GTEST_SKIP() << "the PDF library does not export every function yet";
  TempDir dir;
  auto core = app_core::new_app_core(FOLVANE_PDFIUM_PATH, dir.path);

  const Reply opened = call(*core, "pdf_open", "{\"path\":" + quoted(corpus("001-trivial/minimal-document.pdf")) + "}");
  ASSERT_TRUE(opened.is_json()) << text(opened);
  EXPECT_NE(text(opened).find("\"id\":\"pdf_1\""), std::string::npos) << text(opened);

  const Reply locked = call(*core, "pdf_open", "{\"path\":" + quoted(corpus("005-libreoffice-writer-password/libreoffice-writer-password.pdf")) + ",\"password\":\"nope\"}");
  EXPECT_EQ(text(locked), "error: That password does not open this PDF.");

  const Reply docs = call(*core, "pdf_docs", "{}");
  ASSERT_TRUE(docs.is_json()) << text(docs);
  EXPECT_NE(text(docs).find("\"pdf_1\""), std::string::npos);

  const Reply picture = call(*core, "pdf_render", "{\"id\":\"pdf_1\",\"page\":0,\"width\":300}");
  ASSERT_TRUE(picture.is_bytes()) << text(picture);
  const DecodedPng png = decode_png(picture.byte_data());
  EXPECT_EQ(png.width, 300u);

  EXPECT_TRUE(call(*core, "pdf_close", "{\"id\":\"pdf_1\"}").is_json());
  EXPECT_EQ(text(call(*core, "pdf_render", "{\"id\":\"pdf_1\",\"page\":0,\"width\":300}")),
            "error: That PDF is not open any more.");
}

}  // namespace
}  // namespace pdf_engine::testing
