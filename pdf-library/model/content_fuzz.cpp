// libFuzzer target: the input is a page's content stream (split into several streams where it
// holds "%%NEXT"), drawn with a page whose resources hold one of every kind (fonts of several
// types, images, a form, ExtGStates, a shading, a pattern, a colour space, optional content).
// The content is parsed into page objects, written back and parsed again. A crash, a sanitizer
// report, a hang, or written content that does not parse again, or parses into other objects or
// objects drawn elsewhere, is a finding. Content beyond the parser's limits
// must fail to parse, never be rewritten.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model/page_model.hpp"
#include "model/test_support.hpp"

namespace {

using namespace folvane_pdf::model;

void check(bool condition) {
  if (!condition) std::abort();
}

fz_context* context() {
  static testing::TestContext test;
  return test.ctx();
}

// What an object is and where it is drawn, bit for bit.
struct Placed {
  int type;
  fz_matrix ctm;
  fz_matrix tm;
  size_t parts;  // glyphs of text, operators of a path
  bool operator==(const Placed& o) const {
    return type == o.type && std::memcmp(&ctm, &o.ctm, sizeof ctm) == 0 &&
           std::memcmp(&tm, &o.tm, sizeof tm) == 0 && parts == o.parts;
  }
};

std::vector<Placed> placed(const PageModel& model) {
  std::vector<Placed> result;
  for (const auto& object : model.objects) {
    Placed p{object->type, object->ctm(), fz_identity, object->path.size()};
    if (object->text) {
      p.tm = object->text->tm_before;
      p.parts = object->text->glyphs.size();
    }
    result.push_back(p);
  }
  return result;
}

std::vector<std::string> split_streams(std::string_view input) {
  std::vector<std::string> streams;
  constexpr std::string_view kSeparator = "%%NEXT";
  for (;;) {
    size_t at = input.find(kSeparator);
    streams.emplace_back(input.substr(0, at));
    if (at == std::string_view::npos) break;
    input.remove_prefix(at + kSeparator.size());
  }
  return streams;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fz_context* ctx = context();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string pdf = testing::page_with_every_resource(split_streams(input));
  pdf_document* doc = testing::open_pdf(ctx, pdf);
  if (!doc) return 0;
  pdf_obj* page = nullptr;
  fz_try(ctx) { page = pdf_lookup_page_obj(ctx, doc, 0); }
  fz_catch(ctx) { page = nullptr; }
  std::string error;
  auto model = page ? PageModel::parse(ctx, doc, page, &error) : nullptr;
  if (model) {
    std::vector<Placed> before = placed(*model);
    if (!model->generate(&error)) {
      check(error == PageModel::kNotWritableAgain);  // refused: the page stays as it was
      model.reset();
      pdf_drop_document(ctx, doc);
      return 0;
    }
    model.reset();
    auto again = PageModel::parse(ctx, doc, page, &error);
    check(again != nullptr);
    check(placed(*again) == before);
  }
  pdf_drop_document(ctx, doc);
  return 0;
}
