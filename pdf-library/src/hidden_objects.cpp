#include "hidden_objects.hpp"

#include <algorithm>
#include <cstdint>

namespace folvane_pdf {
namespace {

// PDF's own limit on object numbers.
constexpr size_t kMaxObjectNumber = 8388607;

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
  // them). Numbers are taken up to a quarter of the file's bytes, so a stray header inside some
  // stream cannot make the table many times larger than the file.
  const int limit = static_cast<int>(std::min<size_t>(size / 4, kMaxObjectNumber)) + 1;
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

}  // namespace folvane_pdf
