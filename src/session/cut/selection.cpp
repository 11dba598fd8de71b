#include "session/cut/selection.h"

#include <utility>

namespace zubrelt {

PixelRect NormalizeSelection(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                             bool aspectLocked, LockRatio ratio) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (aspectLocked) {
    const std::int64_t w = std::int64_t{x2} - x1;
    const std::int64_t h = std::int64_t{y2} - y1;
    // The difference and its multiple are formed in 64 bits; the corner is
    // kept to 32 bits like the stored corners.
    if (w > h) {
      y2 = static_cast<std::int32_t>(y1 + (w * ratio.shorter) / ratio.longer);
    } else {
      x2 = static_cast<std::int32_t>(x1 + (h * ratio.shorter) / ratio.longer);
    }
  }
  return PixelRect{x1, y1, x2, y2};
}

}  // namespace zubrelt
