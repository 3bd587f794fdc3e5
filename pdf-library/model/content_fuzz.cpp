// libFuzzer target: the input is a page's content stream (split into several streams where it
// holds "%%NEXT"), drawn with a page whose resources hold one of every kind (fonts of several
// types, images, a form, ExtGStates, a shading, a pattern, a colour space, optional content).
// The content is parsed into page objects, every text object's text is decoded and its font's
// facts read, and the objects are written back and parsed again (content_check.hpp). A crash, a
// sanitizer report, a hang, or written content that does not parse again, or parses into other
// objects, objects drawn elsewhere or other text, is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/content_check.hpp"
#include "model/test_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace folvane_pdf::model::testing;
  static TestContext test;
  std::string_view content(reinterpret_cast<const char*>(data), size);
  if (!content_round_trip_fault(test.ctx(), content).empty()) std::abort();
  return 0;
}
