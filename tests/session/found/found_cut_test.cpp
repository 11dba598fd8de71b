#include "session/found/found_cut.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

#include "support/photo_sheet.h"

namespace zubrelt {
namespace {

const QSize kSheet(300, 400);

TEST(CutOfFoundPhoto, UpToTheFindersErrorHoldsTheRatioTheWayThePhotoLiesUpright) {
  // The ratio's sides across and down the sheet, as a drag of the photo's
  // shape would get them; 0 for none.
  const struct {
    const char* name;
    double width, height, angle;
    std::optional<LockRatio> ratio;
    int across, down;
  } cases[] = {
      {"upright, unlocked", 300, 400, kLevelTurnDegrees, std::nullopt, 0, 0},
      {"upright, 3:4", 300, 400, -kLevelTurnDegrees, LockRatio{3, 4}, 3, 4},
      {"landscape, 3:4", 400, 300, 0.1, LockRatio{3, 4}, 4, 3},
      {"square, 3:4", 300, 300, 0, LockRatio{3, 4}, 3, 4},
      {"upright, the office's size", 300, 400, -0.1, LockRatio{358, 441}, 358, 441},
      {"landscape, the office's size", 400, 300, 0.12, LockRatio{358, 441}, 441, 358},
      {"no angle measured", 300, 400, std::nan(""), std::nullopt, 0, 0},
  };
  const QSize sheet(1000, 900);
  for (const auto& c : cases) {
    const FoundPhoto photo = test::Tilted(300.4, 280.7, c.width, c.height, c.angle);
    const TurnedCut cut = CutOfFoundPhoto(photo, c.ratio, sheet);
    EXPECT_FALSE(cut.rect.IsEmpty()) << c.name;
    EXPECT_EQ(cut.angleDegrees, 0) << c.name;
    EXPECT_EQ(cut.rect, LargestInnerRect(photo, sheet.width(), sheet.height(), c.across, c.down))
        << c.name;
  }
}

TEST(CutOfFoundPhoto, TurnedFurtherTakesTheWholePhotoTurnedWithIt) {
  // Centred on (300.4, 280.7): the corners are the centre less half the
  // sides, to the nearest pixel; the sides whole pixels of the photo's.
  const struct {
    const char* name;
    double width, height, angle;
    std::optional<LockRatio> ratio;
    TurnedCut cut;
  } cases[] = {
      {"just past the finder's error",
       300,
       400,
       kLevelTurnDegrees + 0.01,
       std::nullopt,
       {{150, 81, 450, 481}, kLevelTurnDegrees + 0.01}},
      {"sides a hair over whole", 300.6, 400.2, 2, std::nullopt, {{150, 81, 450, 481}, 2}},
      {"turned back, landscape, 3:4", 400, 300, -2, LockRatio{3, 4}, {{100, 131, 500, 431}, -2}},
      {"square as portrait, 3:4", 300, 300, 1.5, LockRatio{3, 4}, {{188, 131, 413, 431}, 1.5}},
      {"the office's size", 300, 400, -3, LockRatio{358, 441}, {{151, 96, 450, 465}, -3}},
      {"a sliver", 0.5, 400, 2, std::nullopt, {}},
  };
  // The sheet does not cut a turned photo: what lies off it comes out white.
  const QSize sheet(320, 300);
  for (const auto& c : cases) {
    const TurnedCut cut =
        CutOfFoundPhoto(test::Tilted(300.4, 280.7, c.width, c.height, c.angle), c.ratio, sheet);
    EXPECT_EQ(cut.rect, c.cut.rect) << c.name;
    if (!c.cut.rect.IsEmpty()) {
      EXPECT_EQ(cut.angleDegrees, c.angle) << c.name;
    }
  }
}

TEST(CutInPrint, PlacesTheRectangleAlongThePrintsOwnSides) {
  const struct {
    double offsetX, offsetY;
    PixelRect rect;
  } cases[] = {
      {0, 0, {95, 95, 105, 105}},
      // 20 along the print's width, turned 30 degrees: (17.32, 10) on the sheet.
      {20, 0, {112, 105, 122, 115}},
      // 20 along its height: (-10, 17.32).
      {0, 20, {85, 112, 95, 122}},
  };
  const FoundPhoto print = test::Tilted(100, 100, 60, 80, 30);
  for (const auto& c : cases) {
    const TurnedCut cut = CutInPrint(print, RectInPrint{c.offsetX, c.offsetY, 10, 10});
    EXPECT_EQ(cut.rect, c.rect) << c.offsetX << "," << c.offsetY;
    EXPECT_EQ(cut.angleDegrees, 30);
  }
}

}  // namespace
}  // namespace zubrelt
