#include "replace/kept_runs.hpp"

#include <optional>

#include "fonts/unicode_text.hpp"

namespace pdf_engine {

namespace {

std::u32string trimmed(const std::u32string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && is_unicode_white_space(text[first])) ++first;
  while (last > first && is_unicode_white_space(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Where runs are read in a text: from its start, run k at [begin, end) after the one before
// (white space between); from its end, the same backwards. Stops at the first run not read.
struct Span {
  std::size_t begin = 0, end = 0;
};

std::vector<Span> read_from_start(const std::u32string& text, const std::vector<std::u32string>& runs) {
  std::vector<Span> spans;
  std::size_t from = 0;
  for (const std::u32string& run : runs) {
    std::size_t at = from;
    while (at < text.size() && is_unicode_white_space(text[at])) ++at;
    if (at + run.size() > text.size() || text.compare(at, run.size(), run) != 0) break;
    spans.push_back({at, at + run.size()});
    from = at + run.size();
  }
  return spans;
}

std::vector<Span> read_from_end(const std::u32string& text, const std::vector<std::u32string>& runs) {
  std::vector<Span> spans;  // the last run first
  std::size_t to = text.size();
  for (std::size_t k = runs.size(); k-- > 0;) {
    const std::u32string& run = runs[k];
    // A blank run reads where the word after it starts, as it does from the start.
    if (run.empty()) {
      spans.push_back({to, to});
      while (to > 0 && is_unicode_white_space(text[to - 1])) --to;
      continue;
    }
    std::size_t at = to;
    while (at > 0 && is_unicode_white_space(text[at - 1])) --at;
    if (run.size() > at || text.compare(at - run.size(), run.size(), run) != 0) break;
    spans.push_back({at - run.size(), at});
    to = at - run.size();
  }
  return spans;
}

bool blank_before(const std::u32string& text, const Span& span) {
  return span.begin > 0 && is_unicode_white_space(text[span.begin - 1]);
}
bool blank_after(const std::u32string& text, const Span& span) {
  return span.end < text.size() && is_unicode_white_space(text[span.end]);
}
bool same_surroundings(const std::u32string& a, const Span& in_a, const std::u32string& b, const Span& in_b) {
  return blank_before(a, in_a) == blank_before(b, in_b) && blank_after(a, in_a) == blank_after(b, in_b);
}

bool starts_blank(const std::string& text) {
  const std::u32string points = utf8_code_points(text);
  return !points.empty() && is_unicode_white_space(points.front());
}
bool ends_blank(const std::string& text) {
  const std::u32string points = utf8_code_points(text);
  return !points.empty() && is_unicode_white_space(points.back());
}

}  // namespace

KeptRuns kept_runs(const std::vector<TextRun>& runs, const std::string& old_text, const std::string& text) {
  const std::u32string old_points = utf8_code_points(old_text), points = utf8_code_points(text);
  std::vector<std::u32string> run_texts;
  for (const TextRun& run : runs) run_texts.push_back(trimmed(utf8_code_points(run.text)));
  const std::size_t count = runs.size();

  const std::vector<Span> old_spans = read_from_start(old_points, run_texts);
  if (old_spans.size() != count) return KeptRuns{0, count, text};  // the old text is not these runs

  const std::vector<Span> starts = read_from_start(points, run_texts);
  std::size_t start = 0;
  while (start < starts.size() && same_surroundings(points, starts[start], old_points, old_spans[start])) ++start;
  const std::size_t from = start > 0 ? starts[start - 1].end : 0;

  const std::vector<Span> ends = read_from_end(points, run_texts);
  std::size_t end = count;
  for (const Span& span : ends) {
    const std::size_t k = end - 1;
    if (k < start || span.begin < from || !same_surroundings(points, span, old_points, old_spans[k])) break;
    --end;
  }
  // Something must take the new text: the last kept run before it gives itself back (or the first after).
  if (start == end) {
    if (start > 0) --start;
    else if (end < count) ++end;
  }
  const std::size_t begin_at = start > 0 ? starts[start - 1].end : 0;
  const std::size_t end_at = end < count ? ends[count - 1 - end].begin : points.size();
  std::u32string middle = begin_at < end_at ? points.substr(begin_at, end_at - begin_at) : std::u32string();
  // A gap next to a kept run stays where it is on the page, so the rewritten text does not bring
  // it again; a blank the rewritten runs drew themselves (LibreOffice starts the run after a bold
  // word with its space) goes with them. Without a kept run before it, the text's own leading
  // blanks stay.
  std::size_t first = 0, last = middle.size();
  if (start > 0 && !starts_blank(runs[start].text))
    while (first < last && is_unicode_white_space(middle[first])) ++first;
  if (end < count && !ends_blank(runs[end - 1].text))
    while (last > first && is_unicode_white_space(middle[last - 1])) --last;
  return KeptRuns{start, end, utf8_from_code_points(middle.substr(first, last - first))};
}

}  // namespace pdf_engine
