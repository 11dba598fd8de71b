#pragma once

#include <array>
#include <numbers>

#include "imaging/found_photo.h"

// The finder's geometry: a photo's rectangle, which may be turned, as its
// centre, its turn and the reach of each side, so that one side can move
// without the others; and a side of it as a line to walk along.

namespace zubrelt::finder {

inline double Radians(double degrees) { return degrees * std::numbers::pi / 180; }
inline double Degrees(double radians) { return radians * 180 / std::numbers::pi; }

// A rotated rectangle kept as its centre, its turn and the distance from the
// centre to each side.
struct Frame {
  double cx = 0, cy = 0;
  double angle = 0;                  // radians, clockwise on the screen
  std::array<double, 4> reach = {};  // top, right, bottom, left

  double Width() const { return reach[1] + reach[3]; }
  double Height() const { return reach[0] + reach[2]; }
};

// One side of a frame, walked clockwise round it.
struct Side {
  SheetPoint start;       // the side's first corner
  double ux = 0, uy = 0;  // along the side
  double nx = 0, ny = 0;  // across it, into the photo
  double length = 0;
};

// Side k of the frame: 0 the top, 1 the right, 2 the bottom, 3 the left.
Side SideOf(const Frame& f, int k);

// The frame as a found photo on a sheet of that size: recentred so that its
// own axes are symmetric about its centre, its box clipped to the sheet.
FoundPhoto ToFound(const Frame& f, int width, int height);

}  // namespace zubrelt::finder
