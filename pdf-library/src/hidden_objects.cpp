#include "hidden_objects.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>

namespace folvane_pdf {
namespace {

// PDF's own limit on object numbers.
constexpr size_t kMaxObjectNumber = 8388607;

// Object numbers are taken below this, up to a quarter of the file's bytes, so that a stray header
// inside some stream cannot make the table many times larger than the file.
size_t object_limit(size_t size) { return std::min<size_t>(size / 4, kMaxObjectNumber) + 1; }

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_delimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// The number at `at` (at most 10 digits), moving `at` past it; -1 when there is none.
int64_t read_number(const unsigned char* bytes, size_t size, size_t* at) {
  int64_t value = 0;
  size_t digits = 0;
  while (*at < size && is_digit(bytes[*at]) && digits < 10) {
    value = value * 10 + (bytes[*at] - '0');
    ++*at;
    ++digits;
  }
  return digits == 0 || (*at < size && is_digit(bytes[*at])) ? -1 : value;
}

// Whether a line starting at `at` opens an object: "num gen obj", spaces allowed before each part.
bool object_header(const unsigned char* bytes, size_t size, size_t at, int* num, int* gen) {
  while (at < size && (bytes[at] == ' ' || bytes[at] == '\t')) ++at;
  const int64_t number = read_number(bytes, size, &at);
  if (number <= 0 || at >= size || !is_space(bytes[at])) return false;
  while (at < size && is_space(bytes[at])) ++at;
  const int64_t generation = read_number(bytes, size, &at);
  if (generation < 0 || generation > 65535 || at >= size || !is_space(bytes[at])) return false;
  while (at < size && is_space(bytes[at])) ++at;
  if (size - at < 3 || bytes[at] != 'o' || bytes[at + 1] != 'b' || bytes[at + 2] != 'j') return false;
  at += 3;
  if (at < size && !is_space(bytes[at]) && !is_delimiter(bytes[at])) return false;
  *num = static_cast<int>(number);
  *gen = static_cast<int>(generation);
  return true;
}

// Calls `take(num, gen, offset)` for every "num gen obj" that starts a line of the file.
template <typename Take>
void for_each_header(const unsigned char* bytes, size_t size, Take take) {
  for (size_t line = 0; line < size; ++line) {
    if (line > 0 && bytes[line - 1] != '\n' && bytes[line - 1] != '\r') continue;
    int num = 0, gen = 0;
    if (object_header(bytes, size, line, &num, &gen)) take(num, gen, line);
  }
}

// Whether the file holds "num gen obj" at `offset`.
bool header_at(const unsigned char* bytes, size_t size, int64_t offset, int num) {
  if (offset < 0 || static_cast<size_t>(offset) >= size) return false;
  int found = 0, gen = 0;
  return object_header(bytes, size, static_cast<size_t>(offset), &found, &gen) && found == num;
}

// Gives objects found by their headers an entry: those without one, and with `misplaced` also
// those whose entry does not point at their header.
void list_objects(fz_context* ctx, pdf_document* doc, const unsigned char* bytes, size_t size, bool misplaced) {
  if (bytes == nullptr || size == 0) return;
  const int count = pdf_xref_len(ctx, doc);
  // Hidden objects may be numbered past every object the rebuild found (the table then ends before
  // them).
  const int limit = static_cast<int>(object_limit(size));
  int highest = 0;
  for_each_header(bytes, size, [&](int num, int, size_t) {
    if (num < limit) highest = std::max(highest, num);
  });
  if (highest == 0) return;
  const size_t slots = static_cast<size_t>(highest) + 1;
  int64_t* found = static_cast<int64_t*>(fz_calloc(ctx, slots, sizeof(int64_t)));
  int* generations = nullptr;
  fz_var(generations);
  fz_try(ctx) {
    generations = static_cast<int*>(fz_calloc(ctx, slots, sizeof(int)));
    for_each_header(bytes, size, [&](int num, int gen, size_t line) {
      if (num > highest) return;
      found[num] = static_cast<int64_t>(line);
      generations[num] = gen;
    });
    for (int num = 1; num <= highest; ++num) {
      if (found[num] == 0) continue;
      if (num < count) {
        pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
        if (entry == nullptr || entry->obj != nullptr) continue;
        const bool listed = entry->type != 0 && entry->type != 'f';
        const bool astray = misplaced && entry->type == 'n' && !header_at(bytes, size, entry->ofs, num);
        if (listed && !astray) continue;
      }
      // The entry the table holds (grown to take it when it ends before `num`).
      pdf_xref_entry* entry = pdf_get_populating_xref_entry(ctx, doc, num);
      entry->type = 'n';
      entry->ofs = found[num];
      entry->gen = static_cast<unsigned short>(generations[num]);
      entry->stm_ofs = 0;
      entry->num = num;
    }
  }
  fz_always(ctx) {
    fz_free(ctx, generations);
    fz_free(ctx, found);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

void list_hidden_objects(fz_context* ctx, pdf_document* doc, const unsigned char* bytes, size_t size) {
  list_objects(ctx, doc, bytes, size, /*misplaced=*/false);
}

void list_objects_by_headers(fz_context* ctx, pdf_document* doc, const unsigned char* bytes, size_t size) {
  list_objects(ctx, doc, bytes, size, /*misplaced=*/true);
}

namespace {

// The last match of `pattern` in `text`, empty when there is none.
std::string last_match(const std::string& text, const std::regex& pattern) {
  std::string found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    found = it->str();
  return found;
}

}  // namespace

std::vector<unsigned char> with_table_of_headers(std::span<const unsigned char> bytes) {
  const size_t limit = object_limit(bytes.size());
  std::vector<int64_t> offsets;
  std::vector<int> generations;
  // Per object, by its last header: a catalogue, another dictionary seen whole, no dictionary at
  // all, or not known.
  enum Kind : unsigned char { kUnknown, kCatalogue, kOther, kNoDictionary };
  std::vector<Kind> kinds;
  std::string catalogue;  // "num gen R" of the last object that says it is a catalogue
  for_each_header(bytes.data(), bytes.size(), [&](int num, int gen, size_t line) {
    if (static_cast<size_t>(num) >= limit) return;
    if (offsets.size() <= static_cast<size_t>(num)) {
      offsets.resize(static_cast<size_t>(num) + 1, -1);
      generations.resize(static_cast<size_t>(num) + 1, 0);
      kinds.resize(static_cast<size_t>(num) + 1, kUnknown);
    }
    offsets[static_cast<size_t>(num)] = static_cast<int64_t>(line);
    generations[static_cast<size_t>(num)] = gen;
    const std::string_view start(reinterpret_cast<const char*>(bytes.data()) + line,
                                 std::min<size_t>(bytes.size() - line, 256));
    const size_t type = start.find("/Type");
    const size_t end = start.find("endobj");
    Kind& kind = kinds[static_cast<size_t>(num)];
    kind = end == std::string_view::npos ? kUnknown : kOther;
    const size_t keyword = start.find("obj");
    const size_t body = keyword == std::string_view::npos ? keyword : start.find_first_not_of(" \t\r\n\f", keyword + 3);
    if (body != std::string_view::npos && start.substr(body, 2) != "<<") kind = kNoDictionary;
    if (type != std::string_view::npos && start.substr(type + 5, 12).find("/Catalog") != std::string_view::npos &&
        end > type) {
      kind = kCatalogue;
      catalogue = std::to_string(num) + " " + std::to_string(gen) + " R";
    }
  });
  if (offsets.empty()) return {};
  const std::string text(bytes.begin(), bytes.end());
  static const std::regex root(R"(/Root\s*\d+\s+\d+\s+R)");
  static const std::regex encrypt(R"(/Encrypt\s*\d+\s+\d+\s+R)");
  static const std::regex info(R"(/Info\s*\d+\s+\d+\s+R)");
  static const std::regex id(R"(/ID\s*\[\s*<[0-9A-Fa-f\s]*>\s*<[0-9A-Fa-f\s]*>\s*\])");
  std::string trailer = last_match(text, root);
  // A /Root naming an object whose own header opens something else (a later revision's catalogue
  // lost with the damage, its number now reading as an older object) leads to no page: the
  // catalogue the file still holds is named instead, as other readers fall back to it.
  if (!trailer.empty() && !catalogue.empty()) {
    const size_t named = std::strtoull(trailer.c_str() + trailer.find_first_of("0123456789"), nullptr, 10);
    if (named < kinds.size() && (kinds[named] == kOther || kinds[named] == kNoDictionary)) trailer.clear();
  }
  if (trailer.empty() && !catalogue.empty()) trailer = "/Root " + catalogue;
  if (trailer.empty()) return {};
  for (const std::regex* extra : {&encrypt, &info, &id}) {
    const std::string found = last_match(text, *extra);
    // Document facts named by a later revision whose number now reads as an older object that is
    // no dictionary (a stream's length) are left out: no reader could use them.
    const size_t named = found.empty() ? 0 : std::strtoull(found.c_str() + found.find_first_of("0123456789"), nullptr, 10);
    if (extra == &info && named < kinds.size() && kinds[named] == kNoDictionary) continue;
    if (!found.empty()) trailer += " " + found;
    // Encryption written inline is not carried over, and a file read without its key shows garbage.
    if (extra == &encrypt && found.empty() && text.find("/Encrypt") != std::string::npos) return {};
  }
  std::string table = "\nxref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
  char line[32];
  for (size_t num = 1; num < offsets.size(); ++num) {
    if (offsets[num] < 0) std::snprintf(line, sizeof line, "0000000000 65535 f \n");
    else std::snprintf(line, sizeof line, "%010lld %05d n \n", static_cast<long long>(offsets[num]), generations[num]);
    table += line;
  }
  const size_t table_start = bytes.size() + 1;
  table += "trailer\n<< /Size " + std::to_string(offsets.size()) + " " + trailer + " >>\nstartxref\n" +
           std::to_string(table_start) + "\n%%EOF\n";
  std::vector<unsigned char> out(bytes.begin(), bytes.end());
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

}  // namespace folvane_pdf
