#include "model/number_spellings.hpp"

#include <cstring>

namespace folvane_pdf::model {
namespace {

// One real number as MuPDF's lexer read it: its float and its text.
struct LexedReal {
  float value;
  char text[40];
};

// Skips the data of an inline image, up to and including the EI that ends it.
void skip_inline_image_data(fz_context* ctx, fz_stream* stream) {
  int previous = ' ';
  for (;;) {
    int c = fz_read_byte(ctx, stream);
    if (c == EOF) return;
    if (c == 'E' && (previous == ' ' || previous == '\n' || previous == '\r' || previous == '\t')) {
      int i = fz_read_byte(ctx, stream);
      if (i == 'I') {
        int after = fz_peek_byte(ctx, stream);
        if (after == EOF || after == ' ' || after == '\n' || after == '\r' || after == '\t') return;
      }
      if (i == EOF) return;
      c = i;
    }
    previous = c;
  }
}

// Lexes the content with MuPDF's own lexer and collects every real token into an array that
// MuPDF allocated (freed by the caller with fz_free). No C++ object lives in this frame.
LexedReal* lex_reals(fz_context* ctx, pdf_document* doc, pdf_obj* contents, fz_cookie* cookie,
                     size_t* count) {
  LexedReal* reals = nullptr;
  size_t capacity = 0;
  size_t n = 0;
  fz_stream* stream = nullptr;
  pdf_lexbuf buffer;
  pdf_lexbuf_init(ctx, &buffer, PDF_LEXBUF_SMALL);
  fz_var(reals);
  fz_var(capacity);
  fz_var(n);
  fz_var(stream);
  fz_try(ctx) {
    stream = pdf_open_contents_stream(ctx, doc, contents);
    for (;;) {
      pdf_token token = pdf_lex(ctx, stream, &buffer);
      if (token == PDF_TOK_EOF || token == PDF_TOK_ERROR) break;
      if (cookie && __atomic_load_n(&cookie->abort, __ATOMIC_RELAXED)) break;
      if (token == PDF_TOK_KEYWORD && std::strcmp(buffer.scratch, "ID") == 0) {
        skip_inline_image_data(ctx, stream);
        continue;
      }
      if (token != PDF_TOK_REAL) continue;
      size_t length = std::strlen(buffer.scratch);
      if (length == 0 || length >= sizeof reals->text ||
          std::strpbrk(buffer.scratch, "0123456789") == nullptr)
        continue;
      if (n == capacity) {
        size_t grown = capacity ? capacity * 2 : 256;
        reals = static_cast<LexedReal*>(fz_realloc(ctx, reals, grown * sizeof *reals));
        capacity = grown;
      }
      reals[n].value = buffer.f;
      std::memcpy(reals[n].text, buffer.scratch, length + 1);
      ++n;
    }
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, stream);
    pdf_lexbuf_fin(ctx, &buffer);
  }
  fz_catch(ctx) {
    // What was read before the error still spells those numbers.
  }
  *count = n;
  return reals;
}

uint32_t bits_of(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

NumberSpellings NumberSpellings::of_page(fz_context* ctx, pdf_document* doc, pdf_obj* page,
                                         fz_cookie* cookie) {
  NumberSpellings result;
  pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
  if (!contents) return result;
  size_t count = 0;
  LexedReal* reals = lex_reals(ctx, doc, contents, cookie, &count);
  try {
    result.spellings_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      size_t length = std::strlen(reals[i].text);
      if (length > sizeof(Spelling::text)) continue;
      Spelling spelling;
      std::memcpy(spelling.text, reals[i].text, length);
      spelling.length = static_cast<uint8_t>(length);
      result.spellings_.emplace(bits_of(reals[i].value), spelling);
    }
  } catch (...) {
    result.spellings_.clear();  // out of memory: the shortest spellings still read back exactly
  }
  fz_free(ctx, reals);
  return result;
}

std::string_view NumberSpellings::find(float value) const {
  auto it = spellings_.find(bits_of(value));
  if (it == spellings_.end()) return {};
  return std::string_view(it->second.text, it->second.length);
}

}  // namespace folvane_pdf::model
