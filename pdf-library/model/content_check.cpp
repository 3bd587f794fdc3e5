#include "model/content_check.hpp"

#include <cstring>
#include <vector>

#include "model/page_model.hpp"
#include "model/test_support.hpp"

namespace folvane_pdf::model::testing {
namespace {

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

std::string fault_in(fz_context* ctx, pdf_document* doc) {
  pdf_obj* page = nullptr;
  fz_var(page);
  fz_try(ctx) { page = pdf_lookup_page_obj(ctx, doc, 0); }
  fz_catch(ctx) { page = nullptr; }
  std::string error;
  auto model = page ? PageModel::parse(ctx, doc, page, &error) : nullptr;
  if (!model) return {};
  std::vector<Placed> before = placed(*model);
  if (!model->generate(&error))
    return error == PageModel::kNotWritableAgain ? std::string() : "generate: " + error;
  model.reset();
  auto again = PageModel::parse(ctx, doc, page, &error);
  if (!again) return "the written content does not parse";
  if (placed(*again) != before) return "the written content gives other objects";
  return {};
}

}  // namespace

std::string content_round_trip_fault(fz_context* ctx, std::string_view content) {
  pdf_document* doc = open_pdf(ctx, page_with_every_resource(split_streams(content)));
  if (!doc) return {};
  std::string fault = fault_in(ctx, doc);
  pdf_drop_document(ctx, doc);
  return fault;
}

}  // namespace folvane_pdf::model::testing
