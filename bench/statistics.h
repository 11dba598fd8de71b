// Figures the accuracy benchmarks report over their prints and sheets.

#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zubrelt::bench {

// The value below which the share `q` (0 to 1) of `values` lies, read
// between the two nearest values; 0 for none.
inline double Percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double at = q * double(values.size() - 1);
  const auto lo = static_cast<std::size_t>(at);
  const std::size_t hi = std::min(lo + 1, values.size() - 1);
  return values[lo] + (values[hi] - values[lo]) * (at - double(lo));
}

}  // namespace zubrelt::bench
