#include "page_salvage.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace folvane_pdf {
namespace {

// Each salvage reads at most this many bytes of the page object and parses at most this many
// prefixes of it.
constexpr size_t kMaxSalvageBytes = 16384;
constexpr int kMaxSalvageTries = 256;

// Values nested deeper than this are left out of a salvaged page (real files nest a handful), and
// a page's dictionary is scanned for at most this many tokens.
constexpr int kMaxKeptNesting = 64;
constexpr int kMaxScannedTokens = 1 << 20;

// `text` with ">>" after it, parsed as the inside of a dictionary; null when it does not parse.
pdf_obj* parse_dictionary_prefix(fz_context* ctx, pdf_document* doc, const unsigned char* text, size_t length) {
  fz_buffer* buffer = nullptr;
  fz_stream* stream = nullptr;
  pdf_obj* dict = nullptr;
  pdf_lexbuf lexbuf;
  pdf_lexbuf_init(ctx, &lexbuf, PDF_LEXBUF_SMALL);
  fz_var(buffer);
  fz_var(stream);
  fz_var(dict);
  fz_try(ctx) {
    buffer = fz_new_buffer(ctx, length + 2);
    fz_append_data(ctx, buffer, text, length);
    fz_append_string(ctx, buffer, ">>");
    stream = fz_open_buffer(ctx, buffer);
    dict = pdf_parse_dict(ctx, doc, stream, &lexbuf);
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, stream);
    fz_drop_buffer(ctx, buffer);
    pdf_lexbuf_fin(ctx, &lexbuf);
  }
  fz_catch(ctx) {
    fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
    dict = nullptr;
  }
  return dict;
}

// Brackets are matched by kind this many levels deep (deeper ones only by count).
constexpr int kCheckedNesting = 64;

// What skip_value answers when the text ends or breaks before the value does, and when a stray
// word or bracket stands where a value should (a flipped byte can turn a digit into one).
constexpr int kBrokenValue = -1;
constexpr int kStrayValue = -2;

// Lexes one value at the stream's position ("n g R" is one). Returns how deep it nests (0 for a
// value without brackets), or kBrokenValue or kStrayValue.
int skip_value(fz_context* ctx, fz_stream* file, pdf_lexbuf* lexbuf, int* tokens_left) {
  pdf_token token = pdf_lex(ctx, file, lexbuf);
  if (--*tokens_left < 0) return -1;
  switch (token) {
    case PDF_TOK_OPEN_ARRAY:
    case PDF_TOK_OPEN_DICT: {
      // What each of the first levels opened with: a "]" where a dictionary is open (or a ">>"
      // in an array) is a stray the damage left, and the value goes on to its own closing bracket.
      pdf_token opened[kCheckedNesting];
      opened[0] = token;
      int depth = 1, deepest = 1;
      while (depth > 0) {
        token = pdf_lex(ctx, file, lexbuf);
        if (--*tokens_left < 0) return -1;
        if (token == PDF_TOK_OPEN_ARRAY || token == PDF_TOK_OPEN_DICT) {
          if (depth < kCheckedNesting) opened[depth] = token;
          deepest = std::max(deepest, ++depth);
        } else if (token == PDF_TOK_CLOSE_ARRAY || token == PDF_TOK_CLOSE_DICT) {
          const pdf_token opener = token == PDF_TOK_CLOSE_ARRAY ? PDF_TOK_OPEN_ARRAY : PDF_TOK_OPEN_DICT;
          if (depth <= kCheckedNesting && opened[depth - 1] != opener) continue;
          --depth;
        } else if (token == PDF_TOK_EOF || token == PDF_TOK_OBJ || token == PDF_TOK_ENDOBJ ||
                   token == PDF_TOK_STREAM || token == PDF_TOK_ENDSTREAM) {
          return kBrokenValue;  // a stray byte inside is the value's own damage, left to the entry's reading
        }
      }
      return deepest;
    }
    case PDF_TOK_INT: {
      const int64_t after_number = fz_tell(ctx, file);
      if (pdf_lex(ctx, file, lexbuf) == PDF_TOK_INT && pdf_lex(ctx, file, lexbuf) == PDF_TOK_R) return 0;
      fz_seek(ctx, file, after_number, SEEK_SET);
      return 0;
    }
    case PDF_TOK_NAME:
    case PDF_TOK_REAL:
    case PDF_TOK_STRING:
    case PDF_TOK_TRUE:
    case PDF_TOK_FALSE:
    case PDF_TOK_NULL:
      return 0;
    case PDF_TOK_KEYWORD:
    case PDF_TOK_ERROR:
    case PDF_TOK_R:
    case PDF_TOK_CLOSE_ARRAY:
      return kStrayValue;
    default:
      return kBrokenValue;
  }
}

// Appends the file's bytes from `from` to `to` to `kept`, leaving the stream where it was.
void append_file_bytes(fz_context* ctx, fz_stream* file, int64_t from, int64_t to, fz_buffer* kept) {
  const int64_t back = fz_tell(ctx, file);
  unsigned char chunk[4096];
  fz_seek(ctx, file, from, SEEK_SET);
  for (int64_t left = to - from; left > 0;) {
    const size_t read = fz_read(ctx, file, chunk, static_cast<size_t>(std::min<int64_t>(left, sizeof chunk)));
    if (read == 0) break;
    fz_append_data(ctx, kept, chunk, read);
    left -= static_cast<int64_t>(read);
  }
  fz_seek(ctx, file, back, SEEK_SET);
}

// Appends the entry the file holds from `from` to `to` to `kept` when it reads on its own (a
// flipped byte inside an array of annotations can break just that entry); says whether it did.
bool append_entry_if_it_reads(fz_context* ctx, pdf_document* doc, fz_stream* file, int64_t from, int64_t to,
                              fz_buffer* kept) {
  fz_buffer* entry = fz_new_buffer(ctx, static_cast<size_t>(std::max<int64_t>(to - from, 0)) + 2);
  bool reads = false;
  fz_try(ctx) {
    append_file_bytes(ctx, file, from, to, entry);
    unsigned char* text = nullptr;
    const size_t length = fz_buffer_storage(ctx, entry, &text);
    pdf_obj* parsed = parse_dictionary_prefix(ctx, doc, text, length);
    reads = parsed != nullptr;
    pdf_drop_obj(ctx, parsed);
    if (reads) fz_append_buffer(ctx, kept, entry);
  }
  fz_always(ctx) fz_drop_buffer(ctx, entry);
  fz_catch(ctx) fz_rethrow(ctx);
  return reads;
}

// Copies the entries of the dictionary whose "<<" was just read, up to its ">>", into `kept`,
// leaving out every value nested more than `room` levels deep, except that a dictionary is
// copied entry by entry the same way while room is left, and leaving out whatever stands where a
// key should (a flipped byte can turn a comment into a stray word) and a key whose value is a
// stray word, and an entry that does not read on its own, as other readers do. Returns false when
// the text breaks off before the dictionary ends.
bool copy_entries(fz_context* ctx, pdf_document* doc, fz_stream* file, pdf_lexbuf* lexbuf, fz_buffer* kept, int room,
                  int* tokens_left, int* left_out) {
  while (--*tokens_left >= 0) {
    const int64_t key_start = fz_tell(ctx, file);
    const pdf_token key = pdf_lex(ctx, file, lexbuf);
    if (key == PDF_TOK_CLOSE_DICT) return true;
    if (key == PDF_TOK_EOF || key == PDF_TOK_OBJ || key == PDF_TOK_ENDOBJ || key == PDF_TOK_STREAM ||
        key == PDF_TOK_ENDSTREAM) {
      return false;
    }
    if (key != PDF_TOK_NAME) {
      if (key == PDF_TOK_OPEN_ARRAY || key == PDF_TOK_OPEN_DICT) {
        fz_seek(ctx, file, key_start, SEEK_SET);
        if (skip_value(ctx, file, lexbuf, tokens_left) < 0) return false;
      }
      ++*left_out;
      continue;
    }
    const int64_t value_start = fz_tell(ctx, file);
    const int nesting = skip_value(ctx, file, lexbuf, tokens_left);
    if (nesting == kStrayValue) {  // the key goes with it
      ++*left_out;
      continue;
    }
    if (nesting < 0) return false;
    const int64_t value_end = fz_tell(ctx, file);
    if (nesting <= room) {
      if (!append_entry_if_it_reads(ctx, doc, file, key_start, value_end, kept)) ++*left_out;
      continue;
    }
    fz_seek(ctx, file, value_start, SEEK_SET);
    if (room > 1 && pdf_lex(ctx, file, lexbuf) == PDF_TOK_OPEN_DICT) {
      append_file_bytes(ctx, file, key_start, value_start, kept);
      fz_append_string(ctx, kept, " <<");
      if (!copy_entries(ctx, doc, file, lexbuf, kept, room - 1, tokens_left, left_out)) return false;
      fz_append_string(ctx, kept, ">>");
    } else {
      ++*left_out;
    }
    fz_seek(ctx, file, value_end, SEEK_SET);
  }
  return false;
}

// The page at `offset` ("num gen obj << ... >>") without its values nested deeper than
// kMaxKeptNesting and without what stands where a key should; null when there is nothing such,
// or the dictionary does not read as entries.
pdf_obj* page_without_nested_entries(fz_context* ctx, pdf_document* doc, int64_t offset) {
  fz_stream* file = doc->file;
  fz_buffer* kept = nullptr;
  pdf_obj* page = nullptr;
  pdf_lexbuf lexbuf;
  pdf_lexbuf_init(ctx, &lexbuf, PDF_LEXBUF_SMALL);
  fz_var(kept);
  fz_var(page);
  fz_try(ctx) {
    fz_seek(ctx, file, offset, SEEK_SET);
    const bool opens = pdf_lex(ctx, file, &lexbuf) == PDF_TOK_INT && pdf_lex(ctx, file, &lexbuf) == PDF_TOK_INT &&
                       pdf_lex(ctx, file, &lexbuf) == PDF_TOK_OBJ && pdf_lex(ctx, file, &lexbuf) == PDF_TOK_OPEN_DICT;
    kept = fz_new_buffer(ctx, 1024);
    int tokens_left = kMaxScannedTokens;
    int left_out = 0;
    if (opens && copy_entries(ctx, doc, file, &lexbuf, kept, kMaxKeptNesting, &tokens_left, &left_out) && left_out > 0) {
      unsigned char* text = nullptr;
      const size_t length = fz_buffer_storage(ctx, kept, &text);
      page = parse_dictionary_prefix(ctx, doc, text, length);
    }
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, kept);
    pdf_lexbuf_fin(ctx, &lexbuf);
  }
  fz_catch(ctx) {
    fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
    pdf_drop_obj(ctx, page);
    page = nullptr;
  }
  return page;
}

// The longest run of whole entries from the start of the page at `offset` that parses; null when
// there is none. Its /Type is not asked for: the page tree lists the object as a page, and the
// damage may have run into the /Type too ("/Type /P" and a later entry's bytes), as other readers
// still show it.
pdf_obj* page_before_damage(fz_context* ctx, pdf_document* doc, int64_t offset) {
  unsigned char* text = static_cast<unsigned char*>(fz_malloc(ctx, kMaxSalvageBytes));
  pdf_obj* page = nullptr;
  fz_var(page);
  fz_try(ctx) {
    fz_seek(ctx, doc->file, offset, SEEK_SET);
    const size_t length = fz_read(ctx, doc->file, text, kMaxSalvageBytes);
    const std::string_view read(reinterpret_cast<const char*>(text), length);
    // "num gen obj <<" at the entry's offset, then the dictionary's inside up to "endobj".
    size_t start = read.find("obj");
    if (start != std::string_view::npos && start < 32) start = read.find("<<", start);
    if (start != std::string_view::npos && start < 48) {
      start += 2;
      const size_t end = std::min(read.find("endobj", start), length);
      int tries = 0;
      for (size_t cut = end; cut > start && tries < kMaxSalvageTries && page == nullptr; --cut) {
        if (text[cut - 1] != '/') continue;
        ++tries;
        page = parse_dictionary_prefix(ctx, doc, text + start, cut - 1 - start);
      }
    }
  }
  fz_always(ctx) fz_free(ctx, text);
  fz_catch(ctx) {
    fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
    pdf_drop_obj(ctx, page);
    page = nullptr;
  }
  return page;
}

}  // namespace

bool salvage_page(fz_context* ctx, pdf_document* doc, int num) {
  if (num <= 0 || num >= pdf_xref_len(ctx, doc) || doc->file == nullptr) return false;
  pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
  if (entry == nullptr || entry->type != 'n' || entry->ofs <= 0) return false;
  const int64_t offset = entry->ofs;
  pdf_obj* page = page_without_nested_entries(ctx, doc, offset);
  if (page == nullptr) page = page_before_damage(ctx, doc, offset);
  if (page == nullptr) return false;
  fz_try(ctx) pdf_update_object(ctx, doc, num, page);
  fz_always(ctx) pdf_drop_obj(ctx, page);
  fz_catch(ctx) {
    fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
    return false;
  }
  return true;
}

}  // namespace folvane_pdf
