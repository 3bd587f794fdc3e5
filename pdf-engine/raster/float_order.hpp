#pragma once
// Floats compared in the IEEE 754 total order: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN,
// so that sorting by float keys is well defined whatever the values.

#include <bit>
#include <cstdint>

namespace pdf_engine {

inline std::int32_t total_order_key(float value) {
  const auto bits = std::bit_cast<std::int32_t>(value);
  // Negative values order backwards in their bits: flip all but the sign.
  return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

inline bool total_order_less(float a, float b) { return total_order_key(a) < total_order_key(b); }

}  // namespace pdf_engine
