#pragma once
// Median of a non-empty list (for an even count, the larger of the two central values): a typical
// letter or gap size that a few outliers cannot pull.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace pdf_engine {

template <typename T>
T upper_middle(std::vector<T> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace pdf_engine
