#pragma once

#include <cstdint>

namespace zubrelt {

// A rectangle in picture pixels. Right and Bottom lie one past the last
// column and row (unlike QRect, whose right() is the last column).
struct PixelRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  std::int64_t Width() const { return std::int64_t{Right} - Left; }
  std::int64_t Height() const { return std::int64_t{Bottom} - Top; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace zubrelt
