/*
 * Walks bytes one UTF-8 step at a time, either rebuilding them with U+FFFD in place of ill-formed
 * steps or answering false at the first such step; empty input gives an empty text and counts as
 * valid.
 */
#include "records/lossy_text.hpp"

#include "records/utf8_scan.hpp"

namespace app_core {

std::string lossy_utf8(std::string_view bytes) {
  std::string text;
  // A starting size, not a bound: one bad byte grows to the three bytes of U+FFFD.
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = next_utf8_step(bytes, i);
    if (step.valid) {
      text.append(bytes.substr(i, step.length));
    } else {
      text.append(kReplacementCharacter);
    }
    i += step.length;
  }
  return text;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = next_utf8_step(bytes, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace app_core
