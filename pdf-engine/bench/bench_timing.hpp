#pragma once
// Timing in the benchmarks that measure our code beside a peer command in turns: elapsed
// milliseconds and the median of the runs.

#include <algorithm>
#include <chrono>
#include <vector>

namespace pdf_engine::testing {

inline double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The middle value, or the mean of the two middle ones; 0 for no values.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace pdf_engine::testing
