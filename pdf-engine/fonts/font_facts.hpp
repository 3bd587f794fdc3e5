#pragma once
// What the system knows of a font: read from a page font, or made for new text.

#include <string>

namespace pdf_engine {

struct FontFacts {
  std::string name;    // as found: a BaseFont (maybe with its "ABCDEF+" prefix) or a plain font name
  std::string family;  // possibly empty
  bool bold = false;
  bool italic = false;
  bool serif = false;
  bool mono = false;
  bool operator==(const FontFacts&) const = default;
};

}  // namespace pdf_engine
