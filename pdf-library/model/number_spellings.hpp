// How a page's content stream spells its real numbers.
//
// Readers do not all read a number the same way: MuPDF reads "14.6599998" as a float, Poppler as
// a double. Writing an untouched number back as the shortest text of its float ("14.66") keeps
// it bit-exact for MuPDF but moves it for Poppler, enough to change anti-aliased pixels. So the
// writer spells every real number the way the page's content first spelled that float.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace folvane_pdf::model {

class NumberSpellings {
 public:
  // The spellings of the reals in the page's content (all of them when it is an array of
  // streams). Content that cannot be read gives no spellings, never a failure; reading stops
  // early once `cookie` is aborted.
  static NumberSpellings of_page(fz_context* ctx, pdf_document* doc, pdf_obj* page,
                                 fz_cookie* cookie = nullptr);

  // The content's own text for `value`, or empty when it never spelled that float (or spelled it
  // with more characters than are kept).
  std::string_view find(float value) const;
  size_t size() const { return spellings_.size(); }

 private:
  struct Spelling {
    char text[23];
    uint8_t length;
  };
  std::unordered_map<uint32_t, Spelling> spellings_;  // by the float's bits
};

}  // namespace folvane_pdf::model
