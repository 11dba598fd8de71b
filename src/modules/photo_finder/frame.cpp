/*
 * Turns a rectangle, held as a centre, an angle and four separate reaches, into the two forms the
 * finder works with. One is a directed side, along which an edge can be measured and moved; the
 * other is a finished photo with corners and a box clipped to the sheet. Both are computed afresh
 * from the frame, so a side goes stale once a reach changes.
 */
#include "modules/photo_finder/frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zubrelt::finder {

// Start plus length times the along vector lands on the next side's start, and the across vector
// points inwards on each side. A positive offset across a side therefore means a shorter reach.
Side SideOf(const Frame& f, int k) {
  const double c = std::cos(f.angle), s = std::sin(f.angle);
  // Unit vectors of the photo's own axes on the sheet.
  const double ax = c, ay = s;   // its horizontal
  const double bx = -s, by = c;  // its vertical, downwards
  const double top = f.reach[0], right = f.reach[1], bottom = f.reach[2], left = f.reach[3];
  auto at = [&](double u, double v) {
    return SheetPoint{f.cx + u * ax + v * bx, f.cy + u * ay + v * by};
  };
  Side side;
  switch (k) {
    case 0:
      side = {at(-left, -top), ax, ay, bx, by, left + right};
      break;
    case 1:
      side = {at(right, -top), bx, by, -ax, -ay, top + bottom};
      break;
    case 2:
      side = {at(right, bottom), -ax, -ay, -bx, -by, left + right};
      break;
    default:
      side = {at(-left, bottom), -bx, -by, ax, ay, top + bottom};
      break;
  }
  return side;
}

FoundPhoto ToFound(const Frame& f, int width, int height) {
  FoundPhoto photo;
  const double c = std::cos(f.angle), s = std::sin(f.angle);
  // Unequal reaches put the middle away from cx, cy. With reaches 10, 30, 20, 10 the shift is 10
  // along and 5 down, and the size 40 by 30.
  const double du = (f.reach[1] - f.reach[3]) / 2, dv = (f.reach[2] - f.reach[0]) / 2;
  photo.Centre = {f.cx + du * c - dv * s, f.cy + du * s + dv * c};
  photo.Width = f.reach[1] + f.reach[3];
  photo.Height = f.reach[0] + f.reach[2];
  photo.AngleDegrees = Degrees(f.angle);
  const double hx = photo.Width / 2, hy = photo.Height / 2;
  const double local[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  double x0 = std::numeric_limits<double>::max(), y0 = x0;
  double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
  for (std::size_t i = 0; i < 4; ++i) {
    const SheetPoint q{photo.Centre.X + local[i][0] * c - local[i][1] * s,
                       photo.Centre.Y + local[i][0] * s + local[i][1] * c};
    photo.Corners[i] = q;
    x0 = std::min(x0, q.X);
    y0 = std::min(y0, q.Y);
    x1 = std::max(x1, q.X);
    y1 = std::max(y1, q.Y);
  }
  // The upper limit is the sheet's size itself, not its last pixel.
  auto clampTo = [](double v, int hi) {
    return static_cast<std::int32_t>(std::clamp(std::lround(v), 0L, static_cast<long>(hi)));
  };
  photo.Box = {clampTo(x0, width), clampTo(y0, height), clampTo(x1, width), clampTo(y1, height)};
  return photo;
}

}  // namespace zubrelt::finder
