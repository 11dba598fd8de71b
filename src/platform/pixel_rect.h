#pragma once

#include <cstdint>

namespace zubrelt {

// A rectangle of sheet pixels. Right and Bottom lie one past the last column
// and row (unlike QRect, whose right() is inclusive), so Width() is simply
// Right - Left. The corners are signed 32-bit as the settings file stores
// them; the sizes are formed in 64 bits so no corners can overflow them.
struct PixelRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  std::int64_t Width() const { return std::int64_t{Right} - Left; }
  std::int64_t Height() const { return std::int64_t{Bottom} - Top; }
  bool IsEmpty() const { return Width() < 1 || Height() < 1; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace zubrelt
