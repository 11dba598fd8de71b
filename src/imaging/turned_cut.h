#pragma once

#include "platform/pixel_rect.h"

namespace zubrelt {

// A cut of the sheet that may be turned: an upright rectangle of sheet
// pixels, and the angle by which the sheet is turned about the rectangle's
// own centre before the rectangle is taken, so that a print lying turned by
// that angle comes out level. Degrees, positive clockwise on the screen, as
// FoundPhoto::AngleDegrees. At 0 it is the plain rectangle, cut pixel for
// pixel.
struct TurnedCut {
  PixelRect rect;
  double angleDegrees = 0;

  bool IsTurned() const { return angleDegrees != 0; }
  friend bool operator==(const TurnedCut&, const TurnedCut&) = default;
};

}  // namespace zubrelt
