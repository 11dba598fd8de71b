#include "session/cut/cut_steps.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace zubrelt {
namespace {

std::string Text(const PixelRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Right) +
         "," + std::to_string(r.Bottom);
}

const QSize kSheet(300, 400);

TEST(NudgedCut, MovesByTheStepAndStopsAtTheSheetsEdges) {
  const struct {
    PixelRect cut;
    int dx, dy;
    PixelRect moved;
  } cases[] = {
      {{10, 20, 110, 160}, 1, 0, {11, 20, 111, 160}},
      {{10, 20, 110, 160}, 0, -10, {10, 10, 110, 150}},
      {{5, 20, 105, 160}, -10, 0, {0, 20, 100, 160}},     // stops at the left edge
      {{195, 20, 295, 160}, 10, 0, {200, 20, 300, 160}},  // and at the right
      {{200, 20, 300, 160}, 1, 0, {200, 20, 300, 160}},   // already there: no step
      {{10, 260, 110, 400}, 0, 1, {10, 260, 110, 400}},
      {{-30, 20, 70, 160}, -1, 0, {-30, 20, 70, 160}},  // off the sheet: no further
      {{-30, 20, 70, 160}, 10, 0, {-20, 20, 80, 160}},  // back on is fine
      {{0, 0, 300, 400}, 1, 1, {0, 0, 300, 400}},       // the whole sheet stays
      {{250, 350, 350, 450}, -10, -10, {240, 340, 340, 440}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NudgedCut(c.cut, c.dx, c.dy, kSheet), c.moved)
        << Text(c.cut) << " by " << c.dx << "," << c.dy;
  }
}

TEST(ResizedCut, GrowsAndShrinksAboutTheCentreWithinTheSheet) {
  const LockRatio oneInch{3, 4};
  const LockRatio student{358, 441};
  const struct {
    const char* name;
    PixelRect cut;
    CutResize how;
    std::optional<LockRatio> ratio;
    PixelRect resized;
  } cases[] = {
      {"free_grow", {100, 100, 200, 150}, CutResize::Grow, {}, {96, 96, 204, 154}},
      {"free_shrink", {100, 100, 200, 150}, CutResize::Shrink, {}, {104, 104, 196, 146}},
      {"portrait_3_4", {100, 100, 175, 200}, CutResize::Grow, oneInch, {97, 96, 178, 204}},
      {"landscape_3_4", {100, 100, 200, 175}, CutResize::Shrink, oneInch, {104, 103, 196, 172}},
      {"square_is_portrait", {100, 100, 200, 200}, CutResize::Grow, oneInch, {109, 96, 190, 204}},
      {"student_ratio", {50, 50, 208, 245}, CutResize::Grow, student, {47, 46, 211, 249}},
      {"held_inside_at_the_edge", {0, 0, 75, 100}, CutResize::Grow, oneInch, {0, 0, 81, 108}},
      {"no_room_left", {0, 0, 300, 400}, CutResize::Grow, {}, {0, 0, 300, 400}},
      {"as_large_as_the_sheet", {4, 4, 296, 396}, CutResize::Grow, {}, {0, 0, 300, 400}},
      {"too_small_to_shrink", {10, 10, 18, 50}, CutResize::Shrink, {}, {10, 10, 18, 50}},
      {"off_the_sheet_stays_as_far", {-20, 10, 80, 110}, CutResize::Grow, {}, {-20, 6, 88, 114}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelRect resized = ResizedCut(c.cut, c.how, c.ratio, kSheet);
    EXPECT_EQ(resized, c.resized) << Text(resized);
  }
}

}  // namespace
}  // namespace zubrelt
