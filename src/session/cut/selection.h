#pragma once

#include <cstdint>

#include "platform/pixel_rect.h"
#include "session/rules/photo_rules.h"

namespace zubrelt {

// The rectangle a drag between two sheet positions selects: the corners put
// in order and, with the lock on, the shorter side made `ratio` of the longer
// (three quarters unless the photo office sets a size) by integer division
// (equal sides count as portrait, so the width shrinks). The result may be
// empty (less than a pixel wide or high).
PixelRect NormalizeSelection(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                             bool aspectLocked, LockRatio ratio = LockRatio{});

}  // namespace zubrelt
