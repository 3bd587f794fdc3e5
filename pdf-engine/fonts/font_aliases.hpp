#pragma once
// Linux stand-ins for the font families that PDFs made on other systems name most often.
//
// Documents name families such as Arial or Calibri that a Linux computer rarely has. Each such
// family maps to the installed families that stand in for it, best first: metric-compatible
// ones (same advance widths, so replaced text keeps its length) before look-alikes. A lookup
// tries the family itself first, then its stand-ins, at the place of the family in whatever
// order the caller had, so that order still decides. Notes and lists name the stand-in that was
// found, never the family it stands in for.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pdf_engine {

struct FontAlias {
  std::string_view family;                  // as documents name it
  std::vector<std::string_view> stand_ins;  // installed families, best first
};

// The whole table, in a fixed order.
std::span<const FontAlias> font_aliases();

// The key itself followed by the keys of its stand-ins. A key is matched to the longest family
// key it begins with ("arialbold" is Arial in bold, "arialnarrow" is Arial Narrow); the rest is
// its style, carried over to each stand-in with the stand-in's own style words tried too
// (a regular face may be called "Regular", "Roman" or "Book", an italic one "Oblique", a bold
// one "Demi"). A key of no listed family gives just itself.
std::vector<std::string> keys_with_stand_ins(const std::string& key);

}  // namespace pdf_engine
