#include "replace/middle_fallback.hpp"

#include "fonts/unicode_text.hpp"
#include "replace/page_objects.hpp"

namespace pdf_engine {

namespace {

std::string trimmed_utf8(std::u32string_view text) {
  while (!text.empty() && is_unicode_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_unicode_white_space(text.back())) text.remove_suffix(1);
  return utf8_from_code_points(std::u32string(text));
}

bool has_ink(std::u32string_view text) {
  for (char32_t c : text)
    if (!is_unicode_white_space(c)) return true;
  return false;
}

// A cut after `at` characters lies between words when a blank stands right before it.
bool after_a_blank(std::u32string_view text, std::size_t at) { return at > 0 && is_unicode_white_space(text[at - 1]); }

}  // namespace

std::optional<KeptEnds> kept_object_ends(const std::string& old_text, const std::string& new_text) {
  const std::u32string old_points = utf8_code_points(old_text), new_points = utf8_code_points(new_text);
  const std::u32string_view o(old_points), n(new_points);
  const std::size_t shorter = std::min(o.size(), n.size());

  // The words both texts start with, up to and with the blanks after them.
  std::size_t start = 0;
  while (start < shorter && o[start] == n[start]) ++start;
  // Words only added after the whole old text: it all stays as written.
  const bool at_a_word_end = after_a_blank(n, start) || (start < n.size() && is_unicode_white_space(n[start]));
  if (start == o.size() && at_a_word_end && has_ink(o) && has_ink(n.substr(start))) {
    KeptEnds ends;
    ends.start_units = ends.end_units = utf16_units(o);
    ends.appended = true;
    ends.start_ends_blank = is_unicode_white_space(o.back());
    ends.middle = ends.middle_to_end = trimmed_utf8(n.substr(start));
    return ends;
  }
  while (start > 0 && !after_a_blank(n, start)) --start;
  // The words both end with, from the start of a word, within what the start left.
  std::size_t end = 0;
  while (end < shorter - start && o[o.size() - 1 - end] == n[n.size() - 1 - end]) ++end;
  auto end_at_a_word = [&] { return after_a_blank(n, n.size() - end) && after_a_blank(o, o.size() - end); };
  while (end > 0 && !end_at_a_word()) --end;

  // A word put in between kept words replaces nothing on the page: a kept word next to it goes too.
  while (!has_ink(o.substr(start, o.size() - end - start)) && (start > 0 || end > 0)) {
    if (start > 0) {
      --start;
      while (start > 0 && !after_a_blank(n, start)) --start;
    } else {
      --end;
      while (end > 0 && !end_at_a_word()) --end;
    }
  }
  if (start == 0 && end == 0) return std::nullopt;
  const std::u32string_view old_middle = o.substr(start, o.size() - end - start);
  const std::u32string_view new_middle = n.substr(start, n.size() - end - start);
  if (!has_ink(old_middle) || !has_ink(new_middle)) return std::nullopt;
  KeptEnds ends;
  ends.start_units = utf16_units(o.substr(0, start));
  ends.end_units = utf16_units(o.substr(0, o.size() - end));
  ends.end_kept = end > 0;
  ends.middle = trimmed_utf8(new_middle);
  ends.middle_to_end = trimmed_utf8(n.substr(start));
  return ends;
}

namespace {

// The added words as a new object after the whole object at `index`: a blank (the object's own
// font's, else the installed one's; none when the object ends with its own) after the end of its
// last glyph's advance.
EngineResult<std::optional<MiddleFallback>> append_in_installed_font(const PdfiumCalls& library, Document& document,
                                                                    FPDF_PAGE page, int index, const KeptEnds& ends,
                                                                    const TextFontChooser& choose_font) {
  FPDF_PAGEOBJECT lead = library.FPDFPage_GetObject(page, index);
  FS_POINTF lead_start{}, lead_end{};
  if (lead == nullptr || !library.FPDFTextObj_GetAdvanceSpan(lead, &lead_start, &lead_end))
    return std::optional<MiddleFallback>{};
  auto lead_rect = page_object_rect(library, page, index);
  if (!lead_rect) return app_core::unexpected(std::move(lead_rect).error());
  auto chosen = choose_font(document, page, index, ends.middle, std::nullopt);
  if (!chosen) return app_core::unexpected(std::move(chosen).error());
  FPDF_PAGEOBJECT added = library.FPDFPage_GetObject(page, chosen->index);
  FS_POINTF added_start{}, added_end{};
  float space = 0;
  if (!ends.start_ends_blank && (!library.FPDFTextObj_GetSpaceWidth(lead, &space) || !(space > 0))) {
    if (added == nullptr || !library.FPDFTextObj_GetSpaceWidth(added, &space)) space = 0;
  }
  if (added == nullptr || !library.FPDFTextObj_GetAdvanceSpan(added, &added_start, &added_end)) {
    if (added != nullptr && library.FPDFPage_RemoveObject(page, added)) {
      library.FPDFPageObj_Destroy(added);
      return std::optional<MiddleFallback>{};
    }
    return engine_failure(object_failure("place the added words on the page"));
  }
  if (auto moved = shift_page_object(library, page, chosen->index, lead_end.x + space - added_start.x); !moved)
    return app_core::unexpected(std::move(moved).error());
  MiddleFallback fallback;
  fallback.middle = chosen->index;
  fallback.start_kept = true;
  fallback.appended = true;
  fallback.old_middle_right = lead_rect->right;
  fallback.note = std::move(chosen->note);
  return std::optional<MiddleFallback>{std::move(fallback)};
}

}  // namespace

EngineResult<std::optional<MiddleFallback>> set_middle_in_installed_font(const PdfiumCalls& library,
                                                                        Document& document, FPDF_PAGE page,
                                                                        int index, const KeptEnds& ends,
                                                                        std::optional<float> end_right,
                                                                        const TextFontChooser& choose_font) {
  if (ends.appended) return append_in_installed_font(library, document, page, index, ends, choose_font);
  FPDF_PAGEOBJECT lead = library.FPDFPage_GetObject(page, index);
  if (lead == nullptr) return std::optional<MiddleFallback>{};
  // The cuts: the start stays in the object, the middle and the end become objects of their own.
  FPDF_PAGEOBJECT middle = lead;
  if (ends.start_units > 0) {
    middle = library.FolvaneTextObj_SplitAt(lead, static_cast<int>(ends.start_units));
    if (middle == nullptr) return std::optional<MiddleFallback>{};
  }
  FPDF_PAGEOBJECT end = nullptr;
  if (ends.end_kept) {
    end = library.FolvaneTextObj_SplitAt(middle, static_cast<int>(ends.end_units - ends.start_units));
    if (end == nullptr && middle == lead) return std::optional<MiddleFallback>{};
  }

  MiddleFallback fallback;
  fallback.start_kept = middle != lead;
  // The middle goes on the page for a moment, so that the new object copies its place and style.
  int style_index = index;
  if (fallback.start_kept) {
    library.FPDFPage_InsertObject(page, middle);
    style_index = library.FPDFPage_CountObjects(page) - 1;
  }
  auto old_middle = page_object_rect(library, page, style_index);
  auto chosen = old_middle ? choose_font(document, page, style_index, end ? ends.middle : ends.middle_to_end, std::nullopt)
                           : EngineResult<ChosenFont>(app_core::unexpected(std::move(old_middle).error()));
  if (!chosen) {
    if (end != nullptr) library.FPDFPageObj_Destroy(end);
    return app_core::unexpected(std::move(chosen).error());
  }
  fallback.old_middle_right = old_middle->right;
  fallback.note = std::move(chosen->note);
  if (fallback.start_kept) {
    if (!library.FPDFPage_RemoveObject(page, middle)) {
      if (end != nullptr) library.FPDFPageObj_Destroy(end);
      return engine_failure(object_failure("take the replaced words off the page"));
    }
    library.FPDFPageObj_Destroy(middle);
  }
  fallback.middle = library.FPDFPage_CountObjects(page) - 1;
  if (end != nullptr) {
    library.FPDFPage_InsertObject(page, end);
    fallback.end = library.FPDFPage_CountObjects(page) - 1;
    if (end_right) {
      auto placed = page_object_rect(library, page, *fallback.end);
      if (!placed) return app_core::unexpected(std::move(placed).error());
      if (auto moved = shift_page_object(library, page, *fallback.end, *end_right - placed->right); !moved)
        return app_core::unexpected(std::move(moved).error());
    }
  }
  return std::optional<MiddleFallback>{std::move(fallback)};
}

}  // namespace pdf_engine
