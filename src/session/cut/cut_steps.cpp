#include "session/cut/cut_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zubrelt {

namespace {

// How far [low, high) may move by `by` without leaving [0, size) any more
// than it already does.
std::int64_t AllowedShift(std::int64_t low, std::int64_t high, std::int64_t by, std::int64_t size) {
  if (by > 0) return std::clamp<std::int64_t>(size - high, 0, by);
  if (by < 0) return -std::clamp<std::int64_t>(low, 0, -by);
  return 0;
}

// The room a cut has on one axis: the sheet, and as much beyond it as the cut
// already takes.
struct Room {
  std::int64_t low;
  std::int64_t high;
};

Room RoomFor(std::int64_t low, std::int64_t high, std::int64_t size) {
  return Room{std::min<std::int64_t>(0, low), std::max(size, high)};
}

// The new start of a side resized about its centre and kept in its room,
// which also keeps it within 32 bits.
std::int64_t Placed(std::int64_t low, std::int64_t length, std::int64_t resized, Room room) {
  return std::clamp(low + (length - resized) / 2, room.low, room.high - resized);
}

}  // namespace

PixelRect NudgedCut(const PixelRect& cut, int dx, int dy, QSize sheet) {
  const std::int64_t x = AllowedShift(cut.Left, cut.Right, dx, sheet.width());
  const std::int64_t y = AllowedShift(cut.Top, cut.Bottom, dy, sheet.height());
  return PixelRect{static_cast<std::int32_t>(cut.Left + x), static_cast<std::int32_t>(cut.Top + y),
                   static_cast<std::int32_t>(cut.Right + x),
                   static_cast<std::int32_t>(cut.Bottom + y)};
}

PixelRect ResizedCut(const PixelRect& cut, CutResize how, std::optional<LockRatio> ratio,
                     QSize sheet) {
  if (cut.IsEmpty()) return cut;
  const std::int64_t step = how == CutResize::Grow ? kResizeStep : -kResizeStep;
  const std::int64_t w = cut.Width();
  const std::int64_t h = cut.Height();
  std::int64_t width = w + step;
  std::int64_t height = h + step;
  if (ratio) {
    // As a locked drag decides: a cut wider than high is a landscape one.
    const bool landscape = w > h;
    const std::int64_t longer = (landscape ? w : h) + step;
    const std::int64_t shorter = longer * ratio->shorter / ratio->longer;
    width = landscape ? longer : shorter;
    height = landscape ? shorter : longer;
  }
  const Room across = RoomFor(cut.Left, cut.Right, sheet.width());
  const Room down = RoomFor(cut.Top, cut.Bottom, sheet.height());
  if (width < 1 || height < 1 || width > across.high - across.low ||
      height > down.high - down.low) {
    return cut;
  }
  const std::int64_t left = Placed(cut.Left, w, width, across);
  const std::int64_t top = Placed(cut.Top, h, height, down);
  return PixelRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                   static_cast<std::int32_t>(left + width),
                   static_cast<std::int32_t>(top + height)};
}

}  // namespace zubrelt
