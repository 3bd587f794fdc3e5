#include "model/operand_printing.hpp"

#include <cstring>

namespace folvane_pdf::model {

namespace {

// At least the bytes pdf_sprint_obj writes for `obj` in its tight form. Numbers and references
// are formatted through a 256-byte buffer; a string byte takes at most four ("\\ooo"), a name byte
// three ("#xx"); every token may get one separating space. References are not followed.
size_t printed_size_bound(fz_context* ctx, pdf_obj* obj) {
  constexpr size_t kNumber = 256;
  size_t size = 1;
  if (pdf_is_indirect(ctx, obj)) {
    size += kNumber;
  } else if (pdf_is_array(ctx, obj)) {
    size += 2;
    for (int i = 0, n = pdf_array_len(ctx, obj); i < n; ++i)
      size += printed_size_bound(ctx, pdf_array_get(ctx, obj, i));
  } else if (pdf_is_dict(ctx, obj)) {
    size += 4;
    for (int i = 0, n = pdf_dict_len(ctx, obj); i < n; ++i)
      size += printed_size_bound(ctx, pdf_dict_get_key(ctx, obj, i)) +
              printed_size_bound(ctx, pdf_dict_get_val(ctx, obj, i));
  } else if (pdf_is_string(ctx, obj)) {
    size += 2 + 4 * pdf_to_str_len(ctx, obj);
  } else if (pdf_is_name(ctx, obj)) {
    size += 1 + 3 * std::strlen(pdf_to_name(ctx, obj));
  } else {
    size += kNumber;
  }
  return size;
}

}  // namespace

// The operand's text in a buffer for the caller to fz_free (null when there is no operand or it
// cannot be printed; `length` is then 0). The buffer is ours and large enough from the start:
// MuPDF's printer would otherwise grow a block of its own, which is lost when it fails halfway.
char* print_obj(fz_context* ctx, pdf_obj* obj, size_t* length) {
  *length = 0;
  if (!obj) return nullptr;
  char* text = nullptr;
  fz_var(text);
  fz_try(ctx) {
    const size_t capacity = printed_size_bound(ctx, obj) + 1;
    text = static_cast<char*>(fz_malloc(ctx, capacity));
    char* printed = pdf_sprint_obj(ctx, text, capacity, length, obj, 1, 1);
    if (printed != text) {  // the bound fell short after all: keep MuPDF's block
      fz_free(ctx, text);
      text = printed;
    }
  }
  fz_catch(ctx) {
    fz_free(ctx, text);
    text = nullptr;
    *length = 0;
  }
  return text;
}

}  // namespace folvane_pdf::model
