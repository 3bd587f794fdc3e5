#pragma once
// The sentences one replacement attempt has for the user: each kept once, in the order they
// first came up, and joined with one blank into the attempt's note.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace pdf_engine {

class NoteList {
 public:
  void add(const std::string& text) {
    if (std::find(texts_.begin(), texts_.end(), text) == texts_.end()) texts_.push_back(text);
  }
  const std::vector<std::string>& texts() const { return texts_; }

  // The texts joined with one blank; none when there is no text.
  std::optional<std::string> joined() const {
    if (texts_.empty()) return std::nullopt;
    std::string out = texts_.front();
    for (size_t i = 1; i < texts_.size(); ++i) out += " " + texts_[i];
    return out;
  }

 private:
  std::vector<std::string> texts_;
};

// Given at most once per reply, when new text sticks out past either side of the page.
inline constexpr const char* kPastTheEdgeNote =
    "The changed text runs past the edge of the page: make it shorter, or split it into two lines.";

}  // namespace pdf_engine
