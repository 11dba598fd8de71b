/*
 * Exercises the two keyboard steps of a cut, moving and resizing, as plain functions from one
 * rectangle to another. Both tables run against the same 300 x 400 sheet, and the expected values
 * give left, top, right and bottom, with right and bottom one past the last pixel. The first test
 * covers a move, which keeps the size, and the second a resize, where a ratio may tie the two
 * sides together. What they share is how the sheet's edges hold a step back without pulling in a
 * cut that already hangs over.
 */
#include "session/cut/cut_steps.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace zubrelt {
namespace {

// The expected stops come from these sides: 300 is the largest right edge a step may reach, 400
// the largest bottom.
const QSize kSheet(300, 400);

// A step past an edge is shortened, not refused: left 195 with a width of 100 and a step of 10
// ends at 200, where the right side meets 300. A cut that already hangs over may still move
// inwards by the full step, as 250,350 to 240,340 does, even if it is not wholly back on the sheet
// afterwards.
TEST(NudgedCut, MovesByTheStepAndStopsAtTheSheetsEdges) {
  const struct {
    PixelRect cut;
    int dx, dy;
    PixelRect moved;
  } cases[] = {
      {.cut = {10, 20, 110, 160}, .dx = 1, .dy = 0, .moved = {11, 20, 111, 160}},
      {.cut = {10, 20, 110, 160}, .dx = 0, .dy = -10, .moved = {10, 10, 110, 150}},
      // stops at the left edge
      {.cut = {5, 20, 105, 160}, .dx = -10, .dy = 0, .moved = {0, 20, 100, 160}},
      // and at the right
      {.cut = {195, 20, 295, 160}, .dx = 10, .dy = 0, .moved = {200, 20, 300, 160}},
      // already there: no step
      {.cut = {200, 20, 300, 160}, .dx = 1, .dy = 0, .moved = {200, 20, 300, 160}},
      {.cut = {10, 260, 110, 400}, .dx = 0, .dy = 1, .moved = {10, 260, 110, 400}},
      // off the sheet: no further
      {.cut = {-30, 20, 70, 160}, .dx = -1, .dy = 0, .moved = {-30, 20, 70, 160}},
      // back on is fine
      {.cut = {-30, 20, 70, 160}, .dx = 10, .dy = 0, .moved = {-20, 20, 80, 160}},
      // the whole sheet stays
      {.cut = {0, 0, 300, 400}, .dx = 1, .dy = 1, .moved = {0, 0, 300, 400}},
      {.cut = {250, 350, 350, 450}, .dx = -10, .dy = -10, .moved = {240, 340, 340, 440}},
  };
  for (const auto& c : cases) {
    // The size has to survive the step as well, so all four sides are compared and not just the
    // corner that moved.
    EXPECT_EQ(NudgedCut(c.cut, c.dx, c.dy, kSheet), c.moved)
        << testing::PrintToString(c.cut) << " by " << c.dx << "," << c.dy;
  }
}

// A step changes the longer side by 8 pixels, 4 at each end, and the ratio gives the other side,
// cut to a whole number. For 158 x 195 at 358:441 the height becomes 203 and the width 203 * 358 /
// 441 = 164.8, so 164. A square counts as portrait, so growing 100 x 100 at 3:4 makes it 81 x 108
// and thus narrower.
TEST(ResizedCut, GrowsAndShrinksAboutTheCentreWithinTheSheet) {
  const LockRatio oneInch{3, 4};
  const LockRatio student{358, 441};
  const struct {
    const char* name;
    PixelRect cut;
    CutResize how;
    std::optional<LockRatio> ratio = std::nullopt;  // none: free
    PixelRect resized;
  } cases[] = {
      {.name = "free_grow",
       .cut = {100, 100, 200, 150},
       .how = CutResize::Grow,
       .resized = {96, 96, 204, 154}},
      {.name = "free_shrink",
       .cut = {100, 100, 200, 150},
       .how = CutResize::Shrink,
       .resized = {104, 104, 196, 146}},
      {.name = "portrait_3_4",
       .cut = {100, 100, 175, 200},
       .how = CutResize::Grow,
       .ratio = oneInch,
       .resized = {97, 96, 178, 204}},
      {.name = "landscape_3_4",
       .cut = {100, 100, 200, 175},
       .how = CutResize::Shrink,
       .ratio = oneInch,
       .resized = {104, 103, 196, 172}},
      {.name = "square_is_portrait",
       .cut = {100, 100, 200, 200},
       .how = CutResize::Grow,
       .ratio = oneInch,
       .resized = {109, 96, 190, 204}},
      {.name = "student_ratio",
       .cut = {50, 50, 208, 245},
       .how = CutResize::Grow,
       .ratio = student,
       .resized = {47, 46, 211, 249}},
      {.name = "held_inside_at_the_edge",
       .cut = {0, 0, 75, 100},
       .how = CutResize::Grow,
       .ratio = oneInch,
       .resized = {0, 0, 81, 108}},
      {.name = "no_room_left",
       .cut = {0, 0, 300, 400},
       .how = CutResize::Grow,
       .resized = {0, 0, 300, 400}},
      {.name = "as_large_as_the_sheet",
       .cut = {4, 4, 296, 396},
       .how = CutResize::Grow,
       .resized = {0, 0, 300, 400}},
      {.name = "too_small_to_shrink",
       .cut = {10, 10, 18, 50},
       .how = CutResize::Shrink,
       .resized = {10, 10, 18, 50}},
      {.name = "off_the_sheet_stays_as_far",
       .cut = {-20, 10, 80, 110},
       .how = CutResize::Grow,
       .resized = {-20, 6, 88, 114}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // At the sheet's corner the centre gives way before the size does: 75 x 100 at 0,0 would grow
    // to start at -3,-4 and is moved back to 0,0 as 81 x 108. A shrink that would leave no width,
    // 8 less 8, returns the cut as it was.
    const PixelRect resized = ResizedCut(c.cut, c.how, c.ratio, kSheet);
    EXPECT_EQ(resized, c.resized);
  }
}

}  // namespace
}  // namespace zubrelt
