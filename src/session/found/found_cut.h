#pragma once

#include <cstdint>
#include <optional>

#include <QSize>

#include "imaging/found_photo.h"
#include "imaging/turned_cut.h"
#include "session/rules/photo_rules.h"

namespace zubrelt {

// The finder measures a photo's turn no closer than this, in degrees (19 in
// 20 of the prints on the finder's benchmark sheets come within 0.14): a
// photo turned by no more is cut upright, as if it lay level.
inline constexpr double kLevelTurnDegrees = 0.15;

// The cut a found photo gives. A photo turned by kLevelTurnDegrees or less
// gives the largest upright rectangle inside it (and the sheet), centred.
// One turned further gives a turned cut: the largest rectangle inside the
// photo's own width and height, centred on it and turned with it, so the
// picture comes out level; what of it lies off the sheet is white. With a
// ratio, the photo's longer side takes the ratio's longer side, a square
// photo counting as portrait, as for a drag.
TurnedCut CutOfFoundPhoto(const FoundPhoto& photo, std::optional<LockRatio> ratio, QSize sheet);

// A rectangle in a print's own upright frame: its size in pixels, and how
// far its centre lies from the print's centre along the print's own sides.
struct RectInPrint {
  double offsetX = 0;
  double offsetY = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// The cut that takes that rectangle out of the print, level: the print's
// angle, and the rectangle centred on the print's centre plus the offset
// turned by that angle, to the nearest pixel.
TurnedCut CutInPrint(const FoundPhoto& print, const RectInPrint& rect);

}  // namespace zubrelt
