#include "replace/rewrite_in_place.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "engine/document_summary.hpp"
#include "fonts/font_names.hpp"
#include "fonts/page_font_facts.hpp"
#include "fonts/unicode_text.hpp"
#include "replace/block_over.hpp"
#include "replace/edit_band.hpp"
#include "replace/font_chars.hpp"
#include "replace/following_runs.hpp"
#include "replace/kept_runs.hpp"
#include "replace/line_over.hpp"
#include "replace/line_room.hpp"
#include "replace/line_spacing.hpp"
#include "replace/middle_fallback.hpp"
#include "replace/notes.hpp"
#include "replace/object_colours.hpp"
#include "replace/page_objects.hpp"
#include "replace/unchanged_lines.hpp"
#include "text/text_lines.hpp"
#include "text/text_runs.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine {

namespace {

// A key that orders floats by IEEE 754 total order, so NaN sorts too.
std::int32_t total_order(float value) {
  const auto bits = std::bit_cast<std::int32_t>(value);
  return bits ^ ((bits >> 31) & 0x7fffffff);
}

std::u16string utf16_of(const std::string& utf8) {
  std::u16string out;
  for (char32_t c : utf8_code_points(utf8)) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// The text page of the page being rewritten, for reading objects' texts back.
class TextPageHolder {
 public:
  TextPageHolder(const PdfiumCalls& library, FPDF_PAGE page)
      : library_(library), text_page_(library.FPDFText_LoadPage(page)) {}
  TextPageHolder(const TextPageHolder&) = delete;
  TextPageHolder& operator=(const TextPageHolder&) = delete;
  ~TextPageHolder() {
    if (text_page_ != nullptr) library_.FPDFText_ClosePage(text_page_);
  }
  FPDF_TEXTPAGE get() const { return text_page_; }

 private:
  const PdfiumCalls& library_;
  FPDF_TEXTPAGE text_page_;
};

// What one attempt works with while it rewrites the page's lines.
struct Rewrite {
  Rewrite(EngineState& s, const AttemptRequest& r, Document& d, const PdfiumCalls& l, FPDF_PAGE p,
          FPDF_TEXTPAGE t, const TextFontChooser& c, std::vector<TextRun> page_runs)
      : state(s), request(r), doc(d), library(l), page(p), text_page(t), choose_font(c), runs(std::move(page_runs)) {}

  EngineState& state;
  const AttemptRequest& request;
  Document& doc;
  const PdfiumCalls& library;
  FPDF_PAGE page;
  FPDF_TEXTPAGE text_page;
  const TextFontChooser& choose_font;
  std::vector<TextRun> runs;  // the page's runs as loaded
  float page_left = 0;
  float page_right = 0;
  std::vector<std::size_t> removal;
  std::vector<std::size_t> slots;  // of the new text objects, in creation order
  NoteList notes;
  // The last line that was written.
  bool written = false;
  int last_holder = 0;
  std::size_t last_lead = 0;
  float last_baseline = 0;
};

// The page's own font can keep the text when it is not an embedded subset, or when the
// document shows every visible character of the text in this very font.
bool font_may_keep(const Rewrite& w, FPDF_PAGEOBJECT lead, const std::string& text) {
  FPDF_FONT font = w.library.FPDFTextObj_GetFont(lead);
  if (font == nullptr) return true;
  const std::string name = read_font_base_name(w.library, font);
  const bool embedded = w.library.FPDFFont_GetIsEmbedded(font) == 1;
  const bool subset = embedded && strip_subset_tag(name) != name;
  if (!subset) return true;
  const RewritingCache& facts_of_fonts = document_font_chars(w.library, w.doc);
  auto shown = facts_of_fonts.find(font_identity(w.library, font));
  if (shown == facts_of_fonts.end()) return false;
  for (char32_t c : utf8_code_points(text)) {
    if (!is_unicode_white_space(c) && !shown->second.count(c)) return false;
  }
  return true;
}

// Where the line's new text went: the lead object itself, or a new object in an installed font
// (with, when only the lead's middle went there, the lead keeping its start and an object of its
// own keeping its end).
struct Holder {
  int index = 0;
  bool lead_keeps_start = false;
  std::optional<int> kept_end{};
  float old_middle_right = 0;
  bool appended = false;  // the middle only adds words after the lead's whole text
};

// Sets an object's text; false when the library refuses it or it does not read back.
bool set_object_text(const Rewrite& w, FPDF_PAGEOBJECT object, const std::string& text) {
  const std::u16string units = utf16_of(text);
  return w.library.FPDFText_SetText(object, reinterpret_cast<const FPDF_WCHAR*>(units.c_str())) &&
         same_text_ignoring_space(text, read_object_text(w.library, object, w.text_page));
}

// The lead as the page wrote it, before its text was tried in its own font.
struct LeadAsWritten {
  std::string text;
  PageRect rect;
  bool put_back = false;  // its text was set and set back, which may have moved its end a little
};

// Only the changed middle of the lead goes into an installed font when the words at its ends
// still read the same; none when nothing of it can stay.
EngineResult<std::optional<Holder>> write_middle_elsewhere(Rewrite& w, std::size_t lead_index, const LeadAsWritten& lead,
                                                           const std::string& text) {
  const std::optional<KeptEnds> ends = kept_object_ends(lead.text, text);
  if (!ends) return std::optional<Holder>{};
  std::optional<float> end_right;
  if (lead.put_back) {
    auto now = page_object_rect(w.library, w.page, static_cast<int>(lead_index));
    if (!now) return app_core::unexpected(std::move(now).error());
    if (std::fabs(now->right - lead.rect.right) > 0.01f) end_right = lead.rect.right;
  }
  auto fallback = set_middle_in_installed_font(w.library, w.doc, w.page, static_cast<int>(lead_index), *ends,
                                               end_right, w.choose_font);
  if (!fallback) return app_core::unexpected(std::move(fallback).error());
  if (!*fallback) return std::optional<Holder>{};
  const MiddleFallback& set = **fallback;
  if (set.note) w.notes.add(*set.note);
  // Without its start the lead stays only as long as the middle is set from it.
  if (!set.start_kept) w.removal.push_back(lead_index);
  const std::size_t slot = set.start_kept ? lead_index + 1 : lead_index;
  w.slots.push_back(slot);
  if (set.end) w.slots.push_back(slot);
  return std::optional<Holder>{Holder{set.middle, set.start_kept, set.end, set.old_middle_right, set.appended}};
}

// The whole words `old_text` and `new_text` start with (`from_end`: end with), blanks between
// them included, in code points; never all of `old_text`.
std::size_t shared_words(std::u32string_view old_text, std::u32string_view new_text, bool from_end) {
  const auto at = [&](std::u32string_view text, std::size_t i) { return from_end ? text[text.size() - 1 - i] : text[i]; };
  std::size_t same = 0;
  while (same < old_text.size() && same < new_text.size() && at(old_text, same) == at(new_text, same)) ++same;
  if (same == old_text.size()) --same;
  // Back to a blank of both texts, which the kept part keeps.
  while (same > 0 && !(is_unicode_white_space(at(old_text, same - 1)) && is_unicode_white_space(at(new_text, same - 1))))
    --same;
  return same;
}

// The text replaces several objects, the first the lead, the last `last_index`, and the lead's
// font cannot write it: the words the lead starts with and those the last object ends with stay
// as written, in their own font, and only the words between go into an installed font. None when
// no word stays.
EngineResult<std::optional<Holder>> write_middle_across(Rewrite& w, std::size_t lead_index, std::size_t last_index,
                                                        const LeadAsWritten& lead, const std::string& text) {
  FPDF_PAGEOBJECT lead_object = w.library.FPDFPage_GetObject(w.page, static_cast<int>(lead_index));
  FPDF_PAGEOBJECT last_object = w.library.FPDFPage_GetObject(w.page, static_cast<int>(last_index));
  if (lead_object == nullptr || last_object == nullptr) return std::optional<Holder>{};
  const std::u32string new_points = utf8_code_points(text);
  const std::u32string lead_points = utf8_code_points(lead.text);
  const std::u32string last_points = utf8_code_points(read_object_text(w.library, last_object, w.text_page));
  const std::size_t start = shared_words(lead_points, new_points, false);
  const std::size_t end = shared_words(last_points, new_points, true);
  if ((start == 0 && end == 0) || start + end >= new_points.size()) return std::optional<Holder>{};
  std::u32string middle = new_points.substr(start, new_points.size() - end - start);
  while (!middle.empty() && is_unicode_white_space(middle.front())) middle.erase(middle.begin());
  while (!middle.empty() && is_unicode_white_space(middle.back())) middle.pop_back();
  if (middle.empty()) return std::optional<Holder>{};

  // The cuts: the lead keeps its start, the last object's end becomes an object of its own.
  FPDF_PAGEOBJECT rest = lead_object;
  if (start > 0) {
    rest = w.library.FolvaneTextObj_SplitAt(lead_object, static_cast<int>(utf16_units(lead_points.substr(0, start))));
    if (rest == nullptr) return std::optional<Holder>{};
  }
  FPDF_PAGEOBJECT kept_end = nullptr;
  if (end > 0) {
    const std::size_t head = utf16_units(last_points.substr(0, last_points.size() - end));
    kept_end = w.library.FolvaneTextObj_SplitAt(last_object, static_cast<int>(head));
  }
  auto old_middle = page_object_rect(w.library, w.page, static_cast<int>(last_index));
  // The middle goes on the page for a moment, so that the new object copies its place and style.
  int style_index = static_cast<int>(lead_index);
  if (rest != lead_object) {
    w.library.FPDFPage_InsertObject(w.page, rest);
    style_index = w.library.FPDFPage_CountObjects(w.page) - 1;
  }
  auto chosen = old_middle ? w.choose_font(w.doc, w.page, style_index, utf8_from_code_points(middle), std::nullopt)
                           : EngineResult<ChosenFont>(app_core::unexpected(std::move(old_middle).error()));
  if (!chosen) {
    if (kept_end != nullptr) w.library.FPDFPageObj_Destroy(kept_end);
    return app_core::unexpected(std::move(chosen).error());
  }
  if (rest != lead_object) {
    if (!w.library.FPDFPage_RemoveObject(w.page, rest)) {
      if (kept_end != nullptr) w.library.FPDFPageObj_Destroy(kept_end);
      return engine_failure(object_failure("take the replaced words off the page"));
    }
    w.library.FPDFPageObj_Destroy(rest);
  }
  if (chosen->note) w.notes.add(*chosen->note);
  Holder holder{.index = w.library.FPDFPage_CountObjects(w.page) - 1, .lead_keeps_start = rest != lead_object};
  holder.old_middle_right = old_middle->right;
  if (kept_end != nullptr) {
    w.library.FPDFPage_InsertObject(w.page, kept_end);
    holder.kept_end = w.library.FPDFPage_CountObjects(w.page) - 1;
  }
  // Without its start the lead stays only as long as the middle is set from it.
  if (!holder.lead_keeps_start) w.removal.push_back(lead_index);
  const std::size_t slot = holder.lead_keeps_start ? lead_index + 1 : lead_index;
  w.slots.push_back(slot);
  if (holder.kept_end) w.slots.push_back(slot);
  return std::optional<Holder>{holder};
}

// The holder of the line's text. `alone` says the lead is the only object the text replaces, so
// its own start and end may stay when its font cannot write the text; else `last_index`, the last
// object it replaces, may keep its end.
EngineResult<Holder> write_into_lead(Rewrite& w, std::size_t lead_index, const std::string& text,
                                     const TextSpacing& spacing, bool alone,
                                     std::optional<std::size_t> last_index) {
  FPDF_PAGEOBJECT lead = w.library.FPDFPage_GetObject(w.page, static_cast<int>(lead_index));
  if (lead == nullptr) return engine_failure(object_failure("find the line's text on the page"));
  if (w.library.FPDFPageObj_GetType(lead) != FPDF_PAGEOBJ_TEXT) {
    return engine_failure("The page changed while it was edited.");
  }
  std::optional<LeadAsWritten> as_written;
  if (alone || last_index) {
    if (auto rect = page_object_rect(w.library, w.page, static_cast<int>(lead_index)))
      as_written = LeadAsWritten{read_object_text(w.library, lead, w.text_page), *rect};
  }
  if (font_may_keep(w, lead, text)) {
    const std::u16string units = utf16_of(text);
    // The new glyphs are spaced as the line's words were, not by a spacing of the lead's own.
    // The library refuses a text its font cannot draw whole; another font takes it then.
    // Blanks typed into a line whose words stand apart by moves become moves of their size.
    const bool set = w.library.FolvaneText_SetTextBlanks(lead, reinterpret_cast<const FPDF_WCHAR*>(units.c_str()),
                                                         spacing.letter, spacing.word, spacing.blank_em);
    if (set && same_text_ignoring_space(text, read_object_text(w.library, lead, w.text_page))) {
      return Holder{.index = static_cast<int>(lead_index)};
    }
    // A text that was set but reads otherwise goes back first: the words at its ends stay only
    // as written.
    if (set && as_written) {
      as_written->put_back = set_object_text(w, lead, as_written->text);
      if (!as_written->put_back) as_written.reset();
    }
  }
  if (as_written) {
    auto middle = alone ? write_middle_elsewhere(w, lead_index, *as_written, text)
                        : write_middle_across(w, lead_index, *last_index, *as_written, text);
    if (!middle) return app_core::unexpected(std::move(middle).error());
    if (*middle) return **middle;
  }
  auto chosen = w.choose_font(w.doc, w.page, static_cast<int>(lead_index), text, std::nullopt);
  if (!chosen) return engine_failure(std::move(chosen).error());
  if (chosen->note) w.notes.add(*chosen->note);
  w.removal.push_back(lead_index);
  w.slots.push_back(lead_index);
  return Holder{.index = chosen->index};
}

// A kept end that stood a word's gap from the middle follows the new middle; one that stood
// further off (a column of a table row placed by a gap) stays, unless the new middle would run
// into it.
float kept_end_shift(const Holder& holder, float new_middle_right, float end_left, float size) {
  const float old_gap = end_left - holder.old_middle_right;
  if (old_gap <= std::fabs(size)) return new_middle_right - holder.old_middle_right;
  const float least_gap = std::fmin(old_gap, 0.3f * std::fabs(size));
  return std::fmax(0.0f, new_middle_right + least_gap - end_left);
}

// Moves the page's objects by `delta`.
EngineResult<void> move_objects(Rewrite& w, const std::vector<std::size_t>& objects, float delta) {
  for (std::size_t index : objects) {
    auto moved = shift_page_object(w.library, w.page, static_cast<int>(index), delta);
    if (!moved) return moved;
  }
  return {};
}

// The extent of runs that have an area; none when no run has one.
std::optional<std::pair<float, float>> runs_extent(std::span<const TextRun> runs, float moved_by = 0) {
  std::optional<std::pair<float, float>> extent;
  for (const TextRun& run : runs) {
    const float width = std::max(run.box.right - run.box.left, 0.0f);
    const float height = std::max(run.box.top - run.box.bottom, 0.0f);
    if (!(width * height > 0)) continue;
    const float left = run.box.left + moved_by, right = run.box.right + moved_by;
    extent = extent ? std::pair{std::fmin(extent->first, left), std::fmax(extent->second, right)} : std::pair{left, right};
  }
  return extent;
}

// Where runs stand, area or not: from the first start to the last right edge.
std::optional<std::pair<float, float>> runs_place(std::span<const TextRun> runs) {
  std::optional<std::pair<float, float>> place;
  for (const TextRun& run : runs) {
    const float left = run_start(run), right = std::fmax(run.box.right, left);
    if (!std::isfinite(left) || !std::isfinite(right)) continue;
    place = place ? std::pair{std::fmin(place->first, left), std::fmax(place->second, right)} : std::pair{left, right};
  }
  return place;
}

// How many of the kept runs after a change (sorted by start) follow it: all but the first that
// stands further than 1.5 × size from what is before it and starts a column, and those after it.
std::size_t runs_within_reach(const std::vector<TextRun>& page_runs, std::span<const TextRun> after,
                              float changed_right, float size) {
  float edge = changed_right;
  std::size_t k = 0;
  for (; k < after.size(); ++k) {
    if (after[k].box.left - edge > 1.5f * std::fabs(size) && starts_column(page_runs, after[k], size)) break;
    edge = std::fmax(edge, after[k].box.right);
  }
  return k;
}

EngineResult<void> shift_runs(Rewrite& w, std::span<const TextRun> runs, float shift) {
  if (!shift_is_worth_making(shift)) return {};
  for (const TextRun& run : runs) {
    auto moved = shift_page_object(w.library, w.page, static_cast<int>(run.object), shift);
    if (!moved) return moved;
  }
  return {};
}

// The white space at the start (or end) of a text.
std::u32string leading_blanks(const std::u32string& text) {
  std::size_t n = 0;
  while (n < text.size() && is_unicode_white_space(text[n])) ++n;
  return text.substr(0, n);
}
std::u32string trailing_blanks(const std::u32string& text) {
  std::size_t n = 0;
  while (n < text.size() && is_unicode_white_space(text[text.size() - 1 - n])) ++n;
  return text.substr(text.size() - n);
}

// A blank the rewritten runs drew at their start or end, which the picked line does not show,
// stays with the new text: LibreOffice starts the words after a bold label with the blank
// between them, and a click on those words picks them without it. Only where the lead holds
// that end of the rewritten runs and no kept run of the line stands there.
std::string with_unshown_blanks(const std::string& text, const std::string& picked,
                                std::span<const TextRun> changed, std::size_t lead, bool first, bool last) {
  if (changed.empty()) return text;
  std::u32string points = utf8_code_points(text);
  const std::u32string shown = utf8_code_points(picked);
  if (first && changed.front().object == lead && leading_blanks(points).empty() && leading_blanks(shown).empty())
    points = leading_blanks(utf8_code_points(changed.front().text)) + points;
  if (last && changed.back().object == lead && trailing_blanks(points).empty() && trailing_blanks(shown).empty())
    points += trailing_blanks(utf8_code_points(changed.back().text));
  return utf8_from_code_points(points);
}

// New words in an installed font that would carry the line's end (its kept words after them and
// the words that follow it along) into text that stays where it is are set narrower, if a
// moderate narrowing keeps them clear. Gives the holder's box as it now stands.
EngineResult<PageRect> fit_into_line_room(Rewrite& w, const app_core::BlockLine& line, const Holder& written,
                                          std::span<const TextRun> near, std::span<const TextRun> apart,
                                          const std::vector<std::size_t>& following, float changed_right,
                                          float old_right, const PageRect& placed, float lead_shift) {
  // A kept end that stood further off than a word's gap stays, and is measured by its own rule.
  std::optional<PageRect> end_rect;
  if (written.kept_end) {
    auto rect = page_object_rect(w.library, w.page, *written.kept_end);
    if (!rect) return app_core::unexpected(std::move(rect).error());
    if (rect->left - written.old_middle_right > std::fabs(line.size)) return placed;
    end_rect = *rect;
  }
  const float old_end = written.kept_end ? written.old_middle_right : changed_right;
  const float growth = placed.right + lead_shift - old_end;
  if (!(growth > 0.01f)) return placed;
  // What moves with the new end: the kept runs close after it and, unless some of the line's runs
  // stay apart (a table's next cell), what follows the line.
  std::vector<std::size_t> moving, staying;
  float moving_right = end_rect ? end_rect->right : old_end;
  for (const TextRun& run : near) moving.push_back(run.object), moving_right = std::fmax(moving_right, run.box.right);
  for (const TextRun& run : apart) staying.push_back(run.object);
  if (apart.empty()) {
    moving.insert(moving.end(), following.begin(), following.end());
    moving_right = std::fmax(moving_right, old_right);
    for (const TextRun& run : w.runs)
      if (std::find(following.begin(), following.end(), run.object) != following.end())
        moving_right = std::fmax(moving_right, run.box.right);
  }
  const float room = room_to_grow(w.runs, line, moving, staying, moving_right, w.page_right);
  const float scale = narrowing_for(placed.right - placed.left, growth - room);
  if (scale == 1.0f) return placed;
  auto narrowed = narrow_page_object(w.library, w.page, written.index, scale, placed);
  if (!narrowed) return app_core::unexpected(std::move(narrowed).error());
  if (!*narrowed) return placed;
  w.notes.add(kSetNarrowerNote);
  return page_object_rect(w.library, w.page, written.index);
}

EngineResult<void> rewrite_line(Rewrite& w, const app_core::BlockLine& line, const std::string& text) {
  std::vector<TextRun> line_runs = runs_with_ids(w.runs, line.objects);
  std::stable_sort(line_runs.begin(), line_runs.end(), [](const TextRun& a, const TextRun& b) {
    return total_order(run_start(a)) < total_order(run_start(b));
  });
  // The runs the new text still reads the same at the line's start and end stay as they are.
  KeptRuns kept = kept_runs(line_runs, line.text, text);
  // Words taken out between kept runs leave nothing to write: the line is written whole.
  if (is_blank(kept.text)) kept = KeptRuns{0, line_runs.size(), text};
  const std::span<const TextRun> before(line_runs.data(), kept.start);
  const std::span<const TextRun> changed(line_runs.data() + kept.start, kept.end - kept.start);
  const std::span<const TextRun> after(line_runs.data() + kept.end, line_runs.size() - kept.end);
  const bool keeps_runs = !before.empty() || !after.empty();

  std::optional<std::string> dominant;
  {
    std::vector<TextRun> changed_copy(changed.begin(), changed.end());
    if (auto grouped = group_runs_into_lines(std::move(changed_copy)); !grouped.empty()) {
      if (auto key = dominant_font(grouped.front().runs)) dominant = std::string(*key);
    }
  }
  std::optional<std::size_t> lead_index;
  for (const TextRun& run : changed) {
    if (is_blank(run.text)) continue;
    if (dominant && run.font_key != *dominant) continue;
    lead_index = run.object;
    break;
  }
  if (!lead_index) {
    if (line.objects.empty()) return engine_failure(kEmptyLineSentence);
    lead_index = keeps_runs ? changed.front().object : line.objects.front();
  }

  // The line's old extent, from its runs that have an area, and the rewritten runs' own.
  const auto line_extent = runs_extent(line_runs);
  const float old_left = line_extent ? line_extent->first : line.rect.left;
  const float old_right = line_extent ? line_extent->second : line.rect.right;
  // Rewritten runs without an area (a blank glyph of its own) are measured where they stand, not
  // as the whole line: the kept runs after them follow the new text from there.
  auto changed_extent = keeps_runs ? runs_extent(changed) : line_extent;
  if (keeps_runs && !changed_extent) changed_extent = runs_place(changed);
  const float changed_left = changed_extent ? changed_extent->first : old_left;
  const float changed_right = changed_extent ? changed_extent->second : old_right;
  // When the lead is not where the rewritten runs start, the new text would otherwise open with
  // a gap where the removed runs were.
  const bool lead_starts = !changed.empty() && changed.front().object == *lead_index;
  // Cells of a table the pick read as one line: of the kept runs after the change, those close
  // after it follow it; the first that stands apart at a column, and those after it, keep it.
  const std::size_t near_count =
      w.request.align == app_core::Align::Left ? runs_within_reach(w.runs, after, changed_right, line.size) : after.size();
  const std::span<const TextRun> near = after.first(near_count), apart = after.subspan(near_count);

  const bool lead_alone = std::all_of(changed.begin(), changed.end(), [&](const TextRun& run) {
    return run.object == *lead_index || is_blank(run.text);
  });
  const TextSpacing spacing = line_spacing(w.library, w.page, line_runs);
  const std::string lead_text = with_unshown_blanks(keeps_runs ? kept.text : text, line.text, changed, *lead_index,
                                                    before.empty(), after.empty());
  // Several objects replaced from the lead on: the last of them may keep the words it ends with.
  std::optional<std::size_t> last_index;
  if (!lead_alone && lead_starts) {
    for (const TextRun& run : changed)
      if (!is_blank(run.text)) last_index = run.object;
  }
  auto written = write_into_lead(w, *lead_index, lead_text, spacing, lead_alone, last_index);
  if (!written) return engine_failure(std::move(written).error());
  const int holder = written->index;
  for (const TextRun& run : changed) {
    if (run.object != *lead_index) w.removal.push_back(run.object);
  }
  if (!keeps_runs) {  // objects of the line without a run of their own go too
    for (std::size_t index : line.objects) {
      if (index != *lead_index) w.removal.push_back(index);
    }
  }

  auto placed = page_object_rect(w.library, w.page, holder);
  if (!placed) return engine_failure(std::move(placed).error());
  // The new text starts where the rewritten runs started, and the kept runs after it follow it.
  float lead_shift = 0;
  if (!lead_starts && !written->lead_keeps_start && (keeps_runs || w.request.align == app_core::Align::Left)) {
    lead_shift = alignment_shift(app_core::Align::Left, changed_left, changed_right, placed->left, placed->right);
  }
  if (!shift_is_worth_making(lead_shift)) lead_shift = 0;
  // A raised or lowered mark inside the line (a footnote's number) stays with the word it
  // follows: words added after a word that carries one start after the mark.
  const std::vector<LineMark> marks = marks_inside_line(w.runs, line, line_runs);
  const std::size_t last_changed = kept.end - 1;
  if (written->appended) {
    for (const LineMark& mark : marks) {
      if (mark.follows != last_changed || !mark.touches) continue;
      for (const TextRun& run : w.runs)
        if (run.object == mark.object) lead_shift = std::fmax(lead_shift, run.box.right - changed_right);
    }
  }
  const std::vector<std::size_t> following =
      w.request.align == app_core::Align::Left ? following_objects(w.runs, line, old_right) : std::vector<std::size_t>{};
  if (holder != static_cast<int>(*lead_index) && w.request.align == app_core::Align::Left) {
    auto fitted =
        fit_into_line_room(w, line, *written, near, apart, following, changed_right, old_right, *placed, lead_shift);
    if (!fitted) return engine_failure(std::move(fitted).error());
    placed = *fitted;
  }
  // The rewritten runs' new extent: the holder, and the lead's own kept start and end.
  float new_left = placed->left + lead_shift, new_right = placed->right + lead_shift;
  std::optional<PageRect> kept_start, kept_end;
  float end_shift = 0;
  if (written->lead_keeps_start) {
    auto start_rect = page_object_rect(w.library, w.page, static_cast<int>(*lead_index));
    if (!start_rect) return engine_failure(std::move(start_rect).error());
    kept_start = *start_rect;
    new_left = std::fmin(new_left, kept_start->left);
  }
  if (written->kept_end) {
    auto end_rect = page_object_rect(w.library, w.page, *written->kept_end);
    if (!end_rect) return engine_failure(std::move(end_rect).error());
    kept_end = *end_rect;
    end_shift = kept_end_shift(*written, new_right, kept_end->left, line.size);
    if (!shift_is_worth_making(end_shift)) end_shift = 0;
    new_right = std::fmax(new_right, kept_end->right + end_shift);
  }
  const float follow = keeps_runs && !after.empty() ? new_right - changed_right : 0.0f;
  // A cell that stands apart moves only as far as keeps the new words a little short of it.
  float apart_shift = 0;
  if (!apart.empty()) {
    float near_now = new_right, near_before = changed_right;
    if (auto reach = runs_extent(near)) near_before = std::fmax(near_before, reach->second);
    if (auto reach = runs_extent(near, follow)) near_now = std::fmax(near_now, reach->second);
    const float apart_left = apart.front().box.left;
    const float least_gap = std::fmax(0.0f, std::fmin(apart_left - near_before, 0.3f * std::fabs(line.size)));
    apart_shift = std::fmax(0.0f, near_now + least_gap - apart_left);
    if (!shift_is_worth_making(apart_shift)) apart_shift = 0;
  }

  // The whole line's new extent, then the shift that keeps its chosen edge.
  if (auto kept_before = runs_extent(before)) {
    new_left = std::fmin(new_left, kept_before->first), new_right = std::fmax(new_right, kept_before->second);
  }
  if (auto kept_after = runs_extent(near, follow)) {
    new_left = std::fmin(new_left, kept_after->first), new_right = std::fmax(new_right, kept_after->second);
  }
  if (auto kept_apart = runs_extent(apart, apart_shift)) {
    new_left = std::fmin(new_left, kept_apart->first), new_right = std::fmax(new_right, kept_apart->second);
  }
  float shift = 0;
  if (w.request.align != app_core::Align::Left) {
    shift = alignment_shift(w.request.align, old_left, old_right, new_left, new_right);
    if (!shift_is_worth_making(shift)) shift = 0;
  }
  if (shift_is_worth_making(lead_shift + shift)) {
    auto shifted = shift_page_object(w.library, w.page, holder, lead_shift + shift);
    if (!shifted) return shifted;
  }
  if (kept_start && shift_is_worth_making(shift)) {
    auto shifted = shift_page_object(w.library, w.page, static_cast<int>(*lead_index), shift);
    if (!shifted) return shifted;
  }
  if (kept_end && shift_is_worth_making(end_shift + shift)) {
    auto shifted = shift_page_object(w.library, w.page, *written->kept_end, end_shift + shift);
    if (!shifted) return shifted;
  }
  if (auto moved = shift_runs(w, before, shift); !moved) return moved;
  if (auto moved = shift_runs(w, near, follow + shift); !moved) return moved;
  if (auto moved = shift_runs(w, apart, apart_shift + shift); !moved) return moved;
  // The other marks go where the words they follow went; one on the end of rewritten words
  // follows their new end.
  for (const LineMark& mark : marks) {
    const bool with_end = mark.follows > last_changed || (mark.follows == last_changed && !written->appended);
    const bool with_apart = mark.follows >= kept.end + near_count;
    const float by = shift + (with_apart ? apart_shift : with_end ? follow : 0.0f);
    if (!shift_is_worth_making(by)) continue;
    auto moved = shift_page_object(w.library, w.page, static_cast<int>(mark.object), by);
    if (!moved) return moved;
  }
  if (runs_past_edge(new_left, new_right, shift, w.page_left, w.page_right)) w.notes.add(kPastTheEdgeNote);

  const float line_right = new_right + shift, line_left = new_left + shift;
  if (w.request.align == app_core::Align::Left && std::fabs(line_right - old_right) > 0.01f) {
    auto followed = move_objects(w, following, line_right - old_right);
    if (!followed) return followed;
  } else if (grows_leftward(w.runs, line, w.request.align) && std::fabs(line_left - old_left) > 0.01f) {
    // A line of a right-to-left paragraph ends at its left: the words before it there read after it.
    auto moved = move_objects(w, preceding_objects(w.runs, line, old_left), line_left - old_left);
    if (!moved) return moved;
  }

  w.written = true;
  w.last_holder = holder;
  w.last_lead = *lead_index;
  w.last_baseline = line.baseline;
  return {};
}

EngineResult<void> set_extra_lines(Rewrite& w) {
  const app_core::Block& block = w.request.block;
  const auto& texts = w.request.texts;
  if (block.lines.empty() || texts.size() <= block.lines.size()) return {};
  if (!w.written) return engine_failure(kNoLineToFollowSentence);
  const float spacing = extra_line_spacing(block);
  float baseline = w.last_baseline;
  for (std::size_t i = block.lines.size(); i < texts.size(); ++i) {
    const std::string text = line_text(texts, i);
    if (is_blank_text(text)) continue;
    baseline -= spacing;
    auto chosen = w.choose_font(w.doc, w.page, w.last_holder, text, baseline);
    if (!chosen) return engine_failure(std::move(chosen).error());
    w.slots.push_back(w.last_lead + 1);
    if (chosen->note) w.notes.add(*chosen->note);
  }
  return {};
}

// A line left as it was stays untouched; texts below it still follow it, in the style of its
// first object that shows text.
void keep_line(Rewrite& w, const app_core::BlockLine& line) {
  std::vector<TextRun> line_runs = runs_with_ids(w.runs, line.objects);
  std::stable_sort(line_runs.begin(), line_runs.end(), [](const TextRun& a, const TextRun& b) {
    return total_order(run_start(a)) < total_order(run_start(b));
  });
  std::optional<std::size_t> shown;
  for (const TextRun& run : line_runs) {
    if (is_blank(run.text)) continue;
    shown = run.object;
    break;
  }
  if (!shown && !line.objects.empty()) shown = line.objects.front();
  if (!shown) return;
  w.written = true;
  w.last_holder = static_cast<int>(*shown);
  w.last_lead = *shown;
  w.last_baseline = line.baseline;
}

EngineResult<void> rewrite_page(Rewrite& w) {
  const app_core::Block& block = w.request.block;
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const app_core::BlockLine& line = block.lines[i];
    if (line_left_as_it_was(block, w.request.texts, i)) {
      if (!is_blank_text(line.text)) keep_line(w, line);
      continue;
    }
    const std::string text = line_text(w.request.texts, i);
    if (is_blank_text(text)) {
      w.removal.insert(w.removal.end(), line.objects.begin(), line.objects.end());
      continue;
    }
    auto done = rewrite_line(w, line, text);
    if (!done) return done;
  }
  if (auto extra = set_extra_lines(w); !extra) return extra;
  if (auto removed = remove_objects(w.library, w.page, w.removal); !removed) return removed;
  if (auto ordered = restore_drawing_order(w.library, w.page, w.slots, w.removal); !ordered) return ordered;
  if (w.request.strategy == ReplaceStrategy::Recoloured) reapply_object_colours(w.library, w.page);
  if (!w.library.FPDFPage_GenerateContent(w.page)) {
    return engine_failure(object_failure("write the page's new content"));
  }
  return {};
}

}  // namespace

EngineResult<app_core::EditReply> rewrite_line_in_place(EngineState& state, const AttemptRequest& request,
                                                        const TextFontChooser& choose_font) {
  const app_core::Block& block = request.block;
  auto document = attempt_document(state, request.id, block);
  if (!document) return engine_failure(std::move(document).error());
  Document& doc = **document;
  const PdfiumCalls& library = pdfium();
  document_font_chars(library, doc);
  std::optional<std::string> note;
  {
    auto page = load_document_page(library, doc.pdf.handle(), block.page);
    if (!page) return engine_failure(std::move(page).error());
    TextPageHolder text_page(library, page->get());
    const PageGeometry geometry = page_geometry(library, page->get());
    Rewrite w(state, request, doc, library, page->get(), text_page.get(), choose_font,
              collect_text_runs(library, page->get()));
    w.page_left = std::fmin(geometry.left, geometry.left + geometry.width);
    w.page_right = std::fmax(geometry.left, geometry.left + geometry.width);
    auto done = rewrite_page(w);
    if (!done) return engine_failure(std::move(done).error());
    note = w.notes.joined();
  }  // the page closes here, before the change is counted
  record_attempt_change(doc, block.page);
  return app_core::EditReply{document_summary(doc), std::move(note)};
}

}  // namespace pdf_engine
