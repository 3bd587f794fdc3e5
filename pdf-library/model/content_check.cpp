#include "model/content_check.hpp"

#include <cstring>
#include <vector>

#include "model/font_facts.hpp"
#include "model/page_model.hpp"
#include "model/test_support.hpp"
#include "model/text_decoding.hpp"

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

// Reads every text object's text and its font's facts as a reader of the page would, so that
// decoding runs on every glyph code and font the parser accepts. A MuPDF error or a C++
// exception is an answer here (the interface reports it as no text); only a crash or a
// sanitizer report is a fault. The texts, in object order.
std::vector<std::u16string> read_texts(fz_context* ctx, const PageModel& model) {
  std::vector<std::u16string> texts;
  for (const auto& owned : model.objects) {
    const PageObject* object = owned.get();
    if (!object->text || !object->state) continue;
    const std::u16string* text = nullptr;
    const PageFont* font = model.font_of(object->state->text.font.get());
    fz_var(text);
    fz_try(ctx) {
      try {
        text = &object_text(ctx, *object);
      } catch (...) {
        text = nullptr;
      }
      if (font) {
        base_font_name(ctx, *font);
        descriptor_flags(ctx, *font);
        descriptor_weight(ctx, *font);
        program_family_name(ctx, *font);
        program_weight(ctx, *font);
      }
    }
    fz_catch(ctx) {}
    texts.push_back(text ? *text : u"\uFFFF");
  }
  return texts;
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
  std::vector<std::u16string> texts = read_texts(ctx, *model);
  if (!model->generate(&error))
    return error == PageModel::kNotWritableAgain ? std::string() : "generate: " + error;
  model.reset();
  auto again = PageModel::parse(ctx, doc, page, &error);
  if (!again) return "the written content does not parse";
  if (placed(*again) != before) return "the written content gives other objects";
  if (read_texts(ctx, *again) != texts) return "the written content reads as other text";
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
