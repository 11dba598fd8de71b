/*
 * Checks the arithmetic between a picture, the view that shows it and the sheet points behind the
 * mouse. StartGeometryFor fits the picture into the outer box and yields one factor per axis,
 * which ViewToSheet then multiplies view points by. FitRule separately works out the size the
 * picture is drawn at in the smaller client area, so the factors and the drawn size need not agree
 * exactly. Fractions are cut toward zero throughout, which makes the floating-point precision
 * visible in the results.
 */
#include "session/cut/sheet_mapping.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <QPoint>
#include <QSize>

#include "imaging/fit.h"
#include "platform/error.h"

namespace zubrelt {
namespace {

// The outer size feeds the mapping and the client size, 4 less each way, feeds the drawing.
// Swapping the two pairs would shift the expected factors and sizes.
constexpr std::int32_t kBoxOuterWidth = 372;
constexpr std::int32_t kBoxOuterHeight = 465;
constexpr std::int32_t kClientWidth = 368;
constexpr std::int32_t kClientHeight = 461;

// Each picture with the mapping's box, its factors, whether it is forced to
// actual size, and how the fit view draws it into the client area.
struct GeometryCase {
  QSize picture;
  // The size the factors divide by, in whole pixels: 2480 x 3508 fills the height of 465, and 465
  // * 2480 / 3508 = 328.7 is cut to 328.
  QSize box;
  double scaleX, scaleY;  // rounded as a person would write them
  // True for a picture that fits the box without being made smaller, here the 300 x 400 one; the
  // factors are still worked out for it and lie below 1.
  bool fits = false;
  FitSize drawn;
};

// The box follows the picture's longer side alone, so it can overshoot: 900 x 1000 takes the full
// height of 465 and is 418 wide, more than the 372 there are. The drawn size does respect both
// sides and comes out as 368 x 408. A square goes by its width.
const GeometryCase kGeometryCases[] = {
    {.picture = {2480, 3508},
     .box = {328, 465},
     .scaleX = 7.56098,
     .scaleY = 7.54409,
     .drawn = {325, 461}},
    {.picture = {1600, 1200},
     .box = {372, 279},
     .scaleX = 4.30108,
     .scaleY = 4.30108,
     .drawn = {368, 276}},
    {.picture = {1000, 1000},
     .box = {372, 372},
     .scaleX = 2.68817,
     .scaleY = 2.68817,
     .drawn = {368, 368}},
    {.picture = {900, 1000},
     .box = {418, 465},
     .scaleX = 2.15311,
     .scaleY = 2.15054,
     .drawn = {368, 408}},
    {.picture = {1200, 1500},
     .box = {372, 465},
     .scaleX = 3.22581,
     .scaleY = 3.22581,
     .drawn = {368, 461}},
    {.picture = {300, 400},
     .box = {348, 465},
     .scaleX = 0.86207,
     .scaleY = 0.86022,
     .fits = true,
     .drawn = {345, 461}},
};

TEST(StartGeometry, WorkedPicturesGiveTheirBoxFactorsAndDrawnSize) {
  for (const GeometryCase& c : kGeometryCases) {
    const int w = c.picture.width(), h = c.picture.height();
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const StartGeometry geometry = StartGeometryFor(w, h, kBoxOuterWidth, kBoxOuterHeight);
    EXPECT_EQ(geometry.fitsBox, c.fits);
    // Compared exactly, since the factor has to be this very division by the whole-pixel box side.
    // A factor derived from the unrounded box would be slightly off.
    EXPECT_EQ(geometry.mapping.scaleX, static_cast<double>(w) / c.box.width());
    EXPECT_EQ(geometry.mapping.scaleY, static_cast<double>(h) / c.box.height());
    // The table's decimals have five places, so half a unit in the last place is the tolerance.
    EXPECT_NEAR(geometry.mapping.scaleX, c.scaleX, 5e-6);
    EXPECT_NEAR(geometry.mapping.scaleY, c.scaleY, 5e-6);
    EXPECT_EQ(FitRule(w, h, kClientWidth, kClientHeight, FitPrecision::Extended), c.drawn);
  }
}

// One missing side is enough for the error, whichever side it is.
TEST(StartGeometry, PictureWithoutPixelsIsAnInvalidOperation) {
  const std::int32_t sizes[][2] = {{0, 0}, {0, 400}, {300, 0}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    try {
      // Only an Error counts as the right outcome: a normal return reaches the failure below it,
      // and an exception of another type leaves the test and fails it.
      StartGeometryFor(size[0], size[1], kBoxOuterWidth, kBoxOuterHeight);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.text(), QStringLiteral("无效的浮点值指针操作"));
    }
  }
}

// One picture in one client area, with the expected size for each of the two precisions.
struct FitCase {
  std::int32_t w, h, cw, ch;
  FitSize extended, plain;
};

// A result a hair below a whole number decides these cases: kept in the wide format it is cut to
// the number below, while rounding to double first lifts it to the whole number. That is how a 3 x
// 461 picture is drawn 2 wide in one precision and 3 in the other. A very thin picture may lose
// its width entirely: 188 * 1 / 1000 is cut to 0.
TEST(FitRule, CutsTheWideProductAndQuotientWithoutRoundingFirst) {
  const FitCase cases[] = {
      // The mapping's worked pictures: both precisions agree.
      {.w = 2480, .h = 3508, .cw = 368, .ch = 461, .extended = {325, 461}, .plain = {325, 461}},
      {.w = 1600, .h = 1200, .cw = 368, .ch = 461, .extended = {368, 276}, .plain = {368, 276}},
      {.w = 900, .h = 1000, .cw = 368, .ch = 461, .extended = {368, 408}, .plain = {368, 408}},
      // The preview boxes' worked crops.
      {.w = 144, .h = 192, .cw = 140, .ch = 188, .extended = {140, 186}, .plain = {140, 186}},
      {.w = 400, .h = 300, .cw = 140, .ch = 188, .extended = {140, 105}, .plain = {140, 105}},
      {.w = 250, .h = 250, .cw = 140, .ch = 188, .extended = {140, 140}, .plain = {140, 140}},
      {.w = 1, .h = 1000, .cw = 140, .ch = 188, .extended = {0, 188}, .plain = {0, 188}},
      // Where the precision decides: 461 * (3 / 461) is just below 3 in the
      // wide format, and 368 / (8 / 5) just below 230.
      {.w = 3, .h = 461, .cw = 368, .ch = 461, .extended = {2, 461}, .plain = {3, 461}},
      {.w = 8, .h = 5, .cw = 368, .ch = 461, .extended = {368, 229}, .plain = {368, 230}},
      {.w = 2, .h = 188, .cw = 140, .ch = 188, .extended = {1, 188}, .plain = {2, 188}},
      // No pixels: nothing to draw.
      {.w = 0, .h = 0, .cw = 368, .ch = 461, .extended = {0, 0}, .plain = {0, 0}},
      {.w = 0, .h = 10, .cw = 368, .ch = 461, .extended = {0, 0}, .plain = {0, 0}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " in " + std::to_string(c.cw) +
                 "x" + std::to_string(c.ch));
    // The same input goes through both precisions, so a change that makes them behave alike shows
    // up in the last three sized cases.
    const FitSize wide = FitRule(c.w, c.h, c.cw, c.ch, FitPrecision::Extended);
    const FitSize plain = FitRule(c.w, c.h, c.cw, c.ch, FitPrecision::Double);
    EXPECT_EQ(wide.dw, c.extended.dw);
    EXPECT_EQ(wide.dh, c.extended.dh);
    EXPECT_EQ(plain.dw, c.plain.dw);
    EXPECT_EQ(plain.dh, c.plain.dh);
  }
}

// The picture is there only to derive the factors; the sheet point is what the view point must map
// to.
struct MapCase {
  QSize picture;
  bool actualSize;
  QPoint view;
  QPoint sheet;
};

// For 2480 x 3508 the point 100,200 gives 756.1 and 1508.8, cut to 756 and 1508. Points outside
// the picture are mapped like the others and not pulled in, so 5000 down becomes 37720.
TEST(ViewToSheet, MapsThroughTheStartUpFactors) {
  const MapCase cases[] = {
      {.picture = {2480, 3508}, .actualSize = false, .view = {100, 200}, .sheet = {756, 1508}},
      {.picture = {1600, 1200}, .actualSize = false, .view = {367, 275}, .sheet = {1578, 1182}},
      {.picture = {900, 1000}, .actualSize = false, .view = {367, 407}, .sheet = {790, 875}},
      // 93 * (1600 / 372) is 400 after rounding to double, 399 exactly.
      {.picture = {1600, 1200}, .actualSize = false, .view = {93, 0}, .sheet = {399, 0}},
      // Cut toward zero: -1 * 7.56 gives -7.
      {.picture = {2480, 3508}, .actualSize = false, .view = {-1, -1}, .sheet = {-7, -7}},
      {.picture = {2480, 3508}, .actualSize = false, .view = {-200, 5000}, .sheet = {-1512, 37720}},
      {.picture = {2480, 3508}, .actualSize = true, .view = {-5, 700}, .sheet = {-5, 700}},
      {.picture = {300, 400}, .actualSize = true, .view = {320, -20}, .sheet = {320, -20}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.width()) + "x" + std::to_string(c.picture.height()) +
                 " view " + std::to_string(c.view.x()) + "," + std::to_string(c.view.y()));
    // The factors are computed for the actual-size cases too, where they are not 1, so those cases
    // also prove that the flag makes the mapping ignore them.
    const SheetMapping mapping =
        StartGeometryFor(c.picture.width(), c.picture.height(), kBoxOuterWidth, kBoxOuterHeight)
            .mapping;
    EXPECT_EQ(ViewToSheet(mapping, c.actualSize, c.view.x(), c.view.y()), c.sheet);
  }
}

// A product outside 32 bits must be held at the nearest end, because converting such a double to
// an integer is undefined in C++.
TEST(ViewToSheet, ResultsBeyondTheIntegerRangeStayAtItsEnds) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  SheetMapping mapping = StartGeometryFor(2480, 3508, kBoxOuterWidth, kBoxOuterHeight).mapping;
  EXPECT_EQ(ViewToSheet(mapping, false, kMax, kMin), QPoint(kMax, kMin));
  // With a factor below 1 the largest coordinate is back in range, so the ordinary cut applies:
  // 1073741823.5 becomes 1073741823.
  mapping.scaleX = 0.5;
  EXPECT_EQ(ViewToSheet(mapping, false, kMax, 0), QPoint(kMax / 2, 0));
}

}  // namespace
}  // namespace zubrelt
