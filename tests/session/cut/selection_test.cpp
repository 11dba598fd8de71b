/*
 * Pins down how two dragged corners become a selection: the corners are put in order first, and
 * then, if the lock is on, one side is recomputed from the other by the ratio. The longer side
 * decides and stays, and the top-left corner of the ordered rectangle is the fixed point. The
 * first test uses the built-in 3:4 and the second a ratio handed in. Results are whole pixels,
 * with the fraction cut off.
 */
#include "session/cut/selection.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace zubrelt {
namespace {

// The ends of the 32-bit range, for the one case where the width itself no longer fits in 32 bits.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The corners go in as dragged, in either order; the expected rectangle has them sorted wherever
// the lock does not push a corner out of range.
struct LockCase {
  PixelRect in;
  bool lock;
  PixelRect out;
};

// Small sizes show the cut: a width of 3 gives a height of 9 / 4 = 2, a width of 1 gives 0, and a
// height of 2 gives a width of 1. In the last case the width is 4294967295, three quarters of it
// is 3221225471, and storing that in 32 bits wraps the bottom to -1073741825.
TEST(NormalizeSelection, OrdersTheCornersAndHoldsThreeToFour) {
  const LockCase cases[] = {
      {.in = {200, 300, 50, 100}, .lock = false, .out = {50, 100, 200, 300}},
      {.in = {50, 100, 200, 300}, .lock = false, .out = {50, 100, 200, 300}},
      {.in = {200, 100, 50, 300}, .lock = false, .out = {50, 100, 200, 300}},
      // equal sides: portrait
      {.in = {10, 10, 110, 110}, .lock = true, .out = {10, 10, 85, 110}},
      {.in = {0, 0, 200, 100}, .lock = true, .out = {0, 0, 200, 150}},
      {.in = {0, 0, 100, 200}, .lock = true, .out = {0, 0, 150, 200}},
      {.in = {200, 100, 0, 0}, .lock = true, .out = {0, 0, 200, 150}},
      {.in = {0, 0, 3, 1}, .lock = true, .out = {0, 0, 3, 2}},
      {.in = {0, 0, 1, 0}, .lock = true, .out = {0, 0, 1, 0}},
      {.in = {0, 0, 0, 2}, .lock = true, .out = {0, 0, 1, 2}},
      {.in = {5, 5, 5, 5}, .lock = true, .out = {5, 5, 5, 5}},
      {.in = {756, 1508, 1512, 2640}, .lock = true, .out = {756, 1508, 1605, 2640}},
      {.in = {250, 350, 320, -20}, .lock = false, .out = {250, -20, 320, 350}},
      // The difference and its triple are formed in 64 bits, the corner stored in 32.
      {.in = {kMin, 0, kMax, 1},
       .lock = true,
       .out = {kMin, 0, kMax, static_cast<std::int32_t>((std::int64_t{kMax} - kMin) * 3 / 4)}},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.in.Left) + "," + std::to_string(c.in.Top) + " " +
                 std::to_string(c.in.Right) + "," + std::to_string(c.in.Bottom) +
                 (c.lock ? " locked" : ""));
    const PixelRect s = NormalizeSelection(c.in.Left, c.in.Top, c.in.Right, c.in.Bottom, c.lock);
    EXPECT_EQ(s.Left, c.out.Left);
    EXPECT_EQ(s.Top, c.out.Top);
    EXPECT_EQ(s.Right, c.out.Right);
    EXPECT_EQ(s.Bottom, c.out.Bottom);
  }
}

// The ratio is given as width to height for a portrait. A height of 441 asks for a width of 358,
// so a left side at 10 puts the right one at 368. The last case is dragged upwards: sorted to 50 x
// 60, its width becomes 60 * 358 / 441 = 48.7, so 48.
TEST(NormalizeSelection, HoldsThePhotoOfficesRatioInstead) {
  const LockRatio student{358, 441};
  const struct {
    PixelRect in;
    PixelRect out;
  } cases[] = {
      // portrait: the width follows
      {.in = {0, 0, 100, 441}, .out = {0, 0, 358, 441}},
      {.in = {10, 20, 20, 461}, .out = {10, 20, 368, 461}},
      // landscape: turned once, it fits
      {.in = {0, 0, 441, 100}, .out = {0, 0, 441, 358}},
      // equal sides: portrait, 300 * 358 / 441
      {.in = {0, 0, 300, 300}, .out = {0, 0, 243, 300}},
      {.in = {50, 60, 0, 0}, .out = {0, 0, 48, 60}},
  };
  for (const auto& c : cases) {
    const PixelRect s =
        NormalizeSelection(c.in.Left, c.in.Top, c.in.Right, c.in.Bottom, true, student);
    EXPECT_EQ(s, c.out) << c.in.Left << "," << c.in.Top << " " << c.in.Right << "," << c.in.Bottom;
  }
  // Unlocked, the ratio plays no part.
  EXPECT_EQ(NormalizeSelection(0, 0, 100, 441, false, student), (PixelRect{0, 0, 100, 441}));
}

}  // namespace
}  // namespace zubrelt
