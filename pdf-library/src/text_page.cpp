// The text page: a page's characters in reading order.
#include <algorithm>
#include <map>
#include <vector>
#include <optional>

#include "budgets.hpp"
#include "content_cost.hpp"
#include "guarded_call.hpp"
#include "model/type3_em.hpp"
#include "shown_text.hpp"
#include "text_page_handle.hpp"

using namespace folvane_pdf;

namespace {

// The em each Type 3 font of the page shows (model::type3_em): MuPDF's size of a character is
// Tf through the text matrix and the CTM alone. False when MuPDF failed.
bool read_type3_ems(fz_context* ctx, fz_stext_page* stext, std::map<fz_font*, float>& ems) {
  std::vector<fz_font*> fonts;
  for (fz_stext_block* block = stext->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
      for (fz_stext_char* ch = line->first_char; ch; ch = ch->next)
        if (ch->font && ch->font->t3procs && std::find(fonts.begin(), fonts.end(), ch->font) == fonts.end())
          fonts.push_back(ch->font);
  }
  if (fonts.empty()) return true;
  std::vector<float> found(fonts.size(), 1.0f);
  fz_font** list = fonts.data();
  float* out = found.data();
  const size_t count = fonts.size();
  if (!guarded_call(ctx, [&]() noexcept {
        for (size_t i = 0; i < count; ++i) out[i] = model::type3_em(ctx, list[i]);
      }))
    return false;
  for (size_t i = 0; i < count; ++i) ems[fonts[i]] = found[i];
  return true;
}

// Counts (or, with `out`, writes) the characters of a structured-text page: each line's
// characters, "\r\n" between lines. `places` gets each character's place in page space, through
// `to_page` (the inverse of the page's own transform), its size as the text shows (`ems`), and
// `hiding` whether it shows.
size_t collect_chars(fz_stext_page* stext, unsigned int* out, CharPlace* places, unsigned char* hiding,
                     const ShownText& shown, fz_matrix to_page, const std::map<fz_font*, float>& ems = {}) {
  size_t n = 0;
  bool first_line = true;
  for (fz_stext_block* block = stext->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      if (!first_line) {
        if (out) {
          out[n] = '\r';
          out[n + 1] = '\n';
        }
        if (hiding) hiding[n] = hiding[n + 1] = FOLVANE_CHAR_SHOWN;
        n += 2;
      }
      first_line = false;
      for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
        if (out) out[n] = static_cast<unsigned int>(ch->c);
        if (hiding) hiding[n] = static_cast<unsigned char>(shown.hiding(ch));
        if (places) {
          const fz_point origin = fz_transform_point(ch->origin, to_page);
          const fz_rect box = fz_rect_from_quad(fz_transform_quad(ch->quad, to_page));
          const auto em = ems.find(ch->font);
          const float size = em == ems.end() ? ch->size : ch->size * em->second;
          places[n] = CharPlace{true, origin.x, origin.y, size, box.x0, box.y0, box.x1, box.y1};
        }
        ++n;
      }
    }
  }
  return n;
}

// The page's characters as MuPDF's text device reads them, walked with a cookie the deadline can
// stop, and `to_page` for their places; `shown` learns which of them show. Returns the structured
// text, or null with the last error set.
fz_stext_page* walk_page_text(PageHandle& page, fz_matrix* to_page, ShownText* shown) {
  fz_context* ctx = page.ctx();
  pdf_page* loaded = nullptr;
  fz_stext_page* stext = nullptr;
  fz_device* device = nullptr;
  fz_device* watcher = nullptr;
  bool too_costly = false;
  fz_cookie cookie{};
  fz_cookie* timer = &cookie;
  std::optional<Deadline> deadline;
  deadline.emplace(cookie, kTextTimeLimit);
  const bool ok = guarded_call(ctx, [&]() noexcept {
    loaded = load_pdf_page(page);
    if (content_costs_too_much(ctx, loaded->obj)) {
      too_costly = true;
      return;
    }
    fz_rect unused;
    fz_matrix page_ctm;
    pdf_page_transform(ctx, loaded, &unused, &page_ctm);
    *to_page = fz_invert_matrix(page_ctm);
    fz_stext_options options{};
    // Keep white space as the file says it (a no-break space stays U+00A0, a tab a tab).
    options.flags = FZ_STEXT_PRESERVE_WHITESPACE;
    stext = fz_new_stext_page(ctx, fz_bound_page(ctx, &loaded->super));
    device = fz_new_stext_device(ctx, stext, &options);
    watcher = new_shown_text_device(ctx, device, stext, shown);
    fz_run_page(ctx, &loaded->super, watcher, fz_identity, timer);
    fz_close_device(ctx, watcher);
    fz_close_device(ctx, device);
  });
  // MuPDF's interpreter ends a stream quietly when the cookie aborts it: a walk cut short is a
  // failure, never a page read in part.
  const bool out_of_time = deadline->expired() || too_costly;
  deadline.reset();
  fz_drop_device(ctx, watcher);
  fz_drop_device(ctx, device);
  fz_drop_page(ctx, reinterpret_cast<fz_page*>(loaded));
  if (ok && !out_of_time) return stext;
  fz_drop_stext_page(ctx, stext);
  if (out_of_time) set_last_error(FPDF_ERR_TEXT_TIME_BUDGET);
  return nullptr;
}

// Reads the text page's characters and their places on first use; false when they cannot be
// read (the last error then says why, on every call).
bool read_chars(TextPageHandle& text) {
  if (text.read == TextPageHandle::Read::kDone) return true;
  if (text.read == TextPageHandle::Read::kNotYet) {
    text.read = TextPageHandle::Read::kFailed;
    text.failure = FPDF_ERR_PAGE;
    if (text.page != nullptr && text.page->usable()) {
      fz_context* ctx = text.page->ctx();
      fz_matrix to_page = fz_identity;
      ShownText shown;
      fz_stext_page* stext = walk_page_text(*text.page, &to_page, &shown);
      if (stext == nullptr) {
        text.failure = last_error();
      } else {
        try {
          shown.finish(ctx);
          std::map<fz_font*, float> ems;
          if (!read_type3_ems(ctx, stext, ems)) ems.clear();  // sizes as MuPDF gives them
          const size_t count = collect_chars(stext, nullptr, nullptr, nullptr, shown, to_page);
          text.chars.resize(count);
          text.places.resize(count);
          text.hiding.resize(count);
          collect_chars(stext, text.chars.data(), text.places.data(), text.hiding.data(), shown, to_page, ems);
          text.read = TextPageHandle::Read::kDone;
        } catch (...) {
          text.chars.clear();
          text.places.clear();
          text.hiding.clear();
          text.failure = FPDF_ERR_MEMORY_BUDGET;
        }
        fz_drop_stext_page(ctx, stext);
      }
    }
  }
  if (text.read == TextPageHandle::Read::kDone) return true;
  set_last_error(text.failure);
  return false;
}

const CharPlace* place_of(FPDF_TEXTPAGE text_page, int index) {
  if (text_page == nullptr || index < 0) return nullptr;
  if (!api_call(false, [&] { return read_chars(*from_handle(text_page)); })) return nullptr;
  const auto& places = from_handle(text_page)->places;
  if (static_cast<size_t>(index) >= places.size()) return nullptr;
  const CharPlace& place = places[static_cast<size_t>(index)];
  return place.placed ? &place : nullptr;
}

}  // namespace

extern "C" {

FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE page_handle) {
  return api_call<FPDF_TEXTPAGE>(nullptr, [&]() -> FPDF_TEXTPAGE {
    PageHandle* page = from_handle(page_handle);
    if (page == nullptr || !page->usable()) return nullptr;
    auto* text = new TextPageHandle;
    text->page = page;
    return to_handle(text);
  });
}

void FPDFText_ClosePage(FPDF_TEXTPAGE text_page) { delete from_handle(text_page); }

int FPDFText_CountChars(FPDF_TEXTPAGE text_page) {
  if (text_page == nullptr) return -1;
  return api_call<int>(-1, [&]() -> int {
    TextPageHandle& text = *from_handle(text_page);
    if (!read_chars(text)) return -1;
    return static_cast<int>(text.chars.size());
  });
}

unsigned int FPDFText_GetUnicode(FPDF_TEXTPAGE text_page, int index) {
  if (text_page == nullptr || index < 0) return 0;
  return api_call<unsigned int>(0, [&]() -> unsigned int {
    TextPageHandle& text = *from_handle(text_page);
    if (!read_chars(text)) return 0;
    return static_cast<size_t>(index) < text.chars.size() ? text.chars[static_cast<size_t>(index)] : 0;
  });
}

}

extern "C" {

FPDF_BOOL FPDFText_GetCharOrigin(FPDF_TEXTPAGE text_page, int index, double* x, double* y) {
  const CharPlace* place = place_of(text_page, index);
  if (place == nullptr || x == nullptr || y == nullptr) return false;
  *x = place->origin_x;
  *y = place->origin_y;
  return true;
}

double FPDFText_GetFontSize(FPDF_TEXTPAGE text_page, int index) {
  const CharPlace* place = place_of(text_page, index);
  return place != nullptr ? place->size : 0;
}

FPDF_BOOL FPDFText_GetLooseCharBox(FPDF_TEXTPAGE text_page, int index, FS_RECTF* rect) {
  const CharPlace* place = place_of(text_page, index);
  if (place == nullptr || rect == nullptr) return false;
  *rect = FS_RECTF{place->left, place->top, place->right, place->bottom};
  return true;
}

}

extern "C" {

int FolvaneText_GetCharHiding(FPDF_TEXTPAGE text_page, int index) {
  if (text_page == nullptr || index < 0) return -1;
  return api_call<int>(-1, [&]() -> int {
    TextPageHandle& text = *from_handle(text_page);
    if (!read_chars(text)) return -1;
    const auto i = static_cast<size_t>(index);
    return i < text.hiding.size() ? text.hiding[i] : -1;
  });
}

}
