/*
 * Works out which rectangle of a sheet to cut for a found photo. CutOfFoundPhoto takes one of two
 * paths by the photo's angle: a nearly level photo gets an upright rectangle and angle 0, while a
 * turned one has its size worked out in its own frame and is then placed by CutInPrint. CutInPrint
 * also serves by itself for a rectangle that is off the print's centre.
 */
#include "session/found/found_cut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace zubrelt {

namespace {

PixelRect UprightCutOfFoundPhoto(const FoundPhoto& photo, std::optional<LockRatio> ratio,
                                 QSize sheet) {
  if (!ratio) return LargestInnerRect(photo, sheet.width(), sheet.height());
  // A found photo is turned a few degrees at most: its own width lies
  // across the sheet.
  const bool landscape = photo.Width > photo.Height;
  // The ratio's parts go in as across, then down: a 3:4 lock on a portrait photo passes 3 and 4,
  // on a landscape one 4 and 3.
  return LargestInnerRect(photo, sheet.width(), sheet.height(),
                          landscape ? ratio->longer : ratio->shorter,
                          landscape ? ratio->shorter : ratio->longer);
}

// Whole pixels of a side the finder measured, which may be a hair short of
// a whole number it really is.
std::int64_t WholePixels(double length) {
  // Written as a negation so that NaN gives 0 as well. Below, the cap keeps the conversion in
  // range, and the small addition lets 299.9999999999 count as 300.
  if (!(length >= 1)) return 0;
  return static_cast<std::int64_t>(std::floor(std::min(length, 1e9) + 1e-9));
}

// Clamped before the cast, since converting a double outside the 32-bit range is undefined.
std::int32_t NearestCorner(double at) {
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::round(at), kLow, kHigh));
}

}  // namespace

TurnedCut CutOfFoundPhoto(const FoundPhoto& photo, std::optional<LockRatio> ratio, QSize sheet) {
  // The negated comparison sends a NaN angle down the upright path too.
  if (!(std::abs(photo.AngleDegrees) > kLevelTurnDegrees)) {
    return TurnedCut{UprightCutOfFoundPhoto(photo, ratio, sheet), 0};
  }
  std::int64_t width = WholePixels(photo.Width);
  std::int64_t height = WholePixels(photo.Height);
  if (width < 1 || height < 1) return {};
  if (ratio) {
    // As upright: the tallest rectangle of the ratio, its width rounded down.
    const bool landscape = photo.Width > photo.Height;
    const std::int64_t across = landscape ? ratio->longer : ratio->shorter;
    const std::int64_t down = landscape ? ratio->shorter : ratio->longer;
    // For a 301 by 500 portrait at 3:4, the height becomes min(500, 301 * 4 / 3) = 401 and the
    // width 401 * 3 / 4 = 300.
    height = std::min(height, width * down / across);
    width = height * across / down;
    // The divisions round down and can reach 0: a 1 by 1 photo at 3:4 gets width 0.
    if (width < 1 || height < 1) return {};
  }
  return CutInPrint(photo, RectInPrint{0, 0, width, height});
}

TurnedCut CutInPrint(const FoundPhoto& print, const RectInPrint& rect) {
  const double turn = print.AngleDegrees * std::numbers::pi / 180;
  const double c = std::cos(turn), s = std::sin(turn);
  // Turns the offset from the print's axes to the sheet's. At 90 degrees an offset of (10, 0)
  // moves the centre 10 pixels down the sheet.
  const double cx = print.Centre.X + rect.offsetX * c - rect.offsetY * s;
  const double cy = print.Centre.Y + rect.offsetX * s + rect.offsetY * c;
  const std::int32_t left = NearestCorner(cx - double(rect.width) / 2);
  const std::int32_t top = NearestCorner(cy - double(rect.height) / 2);
  // Right and bottom are counted from the rounded corner, so rounding never changes the size. The
  // sums are made in 64 bits and capped, as a corner near the 32-bit limit would overflow.
  const PixelRect placed{
      left, top,
      static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{left} + rect.width,
                                                       std::numeric_limits<std::int32_t>::max())),
      static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{top} + rect.height,
                                                       std::numeric_limits<std::int32_t>::max()))};
  return TurnedCut{placed, print.AngleDegrees};
}

}  // namespace zubrelt
