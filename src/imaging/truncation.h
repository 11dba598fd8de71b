#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace zubrelt {

// Cuts toward zero into the 32-bit range, as every float-to-integer step of
// the fitting and the mapping does. Values beyond the range are held at its
// ends and a value that is no number gives 0, so no input can reach an
// undefined conversion.
inline std::int32_t TruncToInt32(long double value) {
  if (std::isnan(value)) return 0;
  constexpr long double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr long double kMax = std::numeric_limits<std::int32_t>::max();
  if (value <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

}  // namespace zubrelt
