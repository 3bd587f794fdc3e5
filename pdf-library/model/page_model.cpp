/*
 * Builds a page's model by running the content parser over it, and manages the references the
 * model holds to MuPDF's fonts, images and objects. The model keeps its own reference to the page
 * object but none to the document, which therefore has to outlive it.
 */
#include "model/page_model.hpp"

namespace folvane_pdf::model {

bool run_content_parser(fz_context* ctx, pdf_document* doc, pdf_obj* page, PageModel& model,
                        std::string* error, fz_cookie* cookie);

// Takes a reference of its own, so the caller still has to drop the one it holds; the last shared
// copy drops this one through `ctx`.
std::shared_ptr<pdf_font_desc> share_font(fz_context* ctx, pdf_font_desc* font) {
  if (!font) return nullptr;
  return std::shared_ptr<pdf_font_desc>(pdf_keep_font(ctx, font),
                                        [ctx](pdf_font_desc* f) { pdf_drop_font(ctx, f); });
}

std::shared_ptr<fz_image> share_image(fz_context* ctx, fz_image* image) {
  if (!image) return nullptr;
  return std::shared_ptr<fz_image>(fz_keep_image(ctx, image),
                                   [ctx](fz_image* i) { fz_drop_image(ctx, i); });
}

std::shared_ptr<pdf_obj> share_obj(fz_context* ctx, pdf_obj* obj) {
  if (!obj) return nullptr;
  return std::shared_ptr<pdf_obj>(pdf_keep_obj(ctx, obj),
                                  [ctx](pdf_obj* o) { pdf_drop_obj(ctx, o); });
}

const PageFont* PageModel::font_of(const pdf_font_desc* desc) const {
  for (const auto& font : fonts)
    if (font->desc.get() == desc) return font.get();
  return nullptr;
}

void PageModel::remember_font(fz_context* ctx, pdf_font_desc* desc, pdf_obj* dict) {
  // A font met again keeps its first entry, and with it the first dictionary, even if `dict`
  // differs now.
  if (!desc || font_of(desc)) return;
  auto font = std::make_unique<PageFont>();
  font->desc = share_font(ctx, desc);
  font->dict = share_obj(ctx, dict);
  fonts.push_back(std::move(font));
}

PageModel::PageModel(fz_context* ctx, pdf_document* doc, pdf_obj* page)
    : ctx_(ctx), doc_(doc), page_(pdf_keep_obj(ctx, page)) {}

PageModel::~PageModel() {
  // Emptied here because members are otherwise destroyed only after this body, when the page
  // reference is already gone.
  objects.clear();
  fonts.clear();
  pdf_drop_obj(ctx_, page_);
}

std::unique_ptr<PageModel> PageModel::parse(fz_context* ctx, pdf_document* doc, pdf_obj* page,
                                            std::string* error, fz_cookie* cookie) {
  // The constructor is private, which rules out std::make_unique. On failure the partly filled
  // model is destroyed on return.
  std::unique_ptr<PageModel> model(new PageModel(ctx, doc, page));
  if (!run_content_parser(ctx, doc, page, *model, error, cookie)) return nullptr;
  return model;
}

}  // namespace folvane_pdf::model
