#pragma once
// The middle value of a list that is not empty, the upper of the two middle ones for an even
// count: a measure of many letters or gaps that a few odd ones cannot steer.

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
