#include "session/cut/sheet_mapping.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "imaging/fit.h"
#include "platform/error.h"

namespace zubrelt {
namespace {

constexpr std::int32_t kBoxOuterWidth = 372;
constexpr std::int32_t kBoxOuterHeight = 465;
constexpr std::int32_t kClientWidth = 368;
constexpr std::int32_t kClientHeight = 461;

// Each picture with the mapping's box, its factors, whether it is forced to
// actual size, and how the fit view draws it into the client area.
struct GeometryCase {
  std::int32_t picWidth, picHeight;
  std::int32_t boxWidth, boxHeight;
  double scaleX, scaleY;  // rounded as a person would write them
  bool fits;
  FitSize drawn;
};

const GeometryCase kGeometryCases[] = {
    {2480, 3508, 328, 465, 7.56098, 7.54409, false, {325, 461}},
    {1600, 1200, 372, 279, 4.30108, 4.30108, false, {368, 276}},
    {1000, 1000, 372, 372, 2.68817, 2.68817, false, {368, 368}},
    {900, 1000, 418, 465, 2.15311, 2.15054, false, {368, 408}},
    {1200, 1500, 372, 465, 3.22581, 3.22581, false, {368, 461}},
    {300, 400, 348, 465, 0.86207, 0.86022, true, {345, 461}},
};

TEST(StartGeometry, WorkedPicturesGiveTheirBoxFactorsAndDrawnSize) {
  for (const GeometryCase& c : kGeometryCases) {
    SCOPED_TRACE(std::to_string(c.picWidth) + "x" + std::to_string(c.picHeight));
    const StartGeometry geometry =
        StartGeometryFor(c.picWidth, c.picHeight, kBoxOuterWidth, kBoxOuterHeight);
    EXPECT_EQ(geometry.fitsBox, c.fits);
    EXPECT_EQ(geometry.mapping.scaleX, static_cast<double>(c.picWidth) / c.boxWidth);
    EXPECT_EQ(geometry.mapping.scaleY, static_cast<double>(c.picHeight) / c.boxHeight);
    EXPECT_NEAR(geometry.mapping.scaleX, c.scaleX, 5e-6);
    EXPECT_NEAR(geometry.mapping.scaleY, c.scaleY, 5e-6);
    EXPECT_EQ(FitRule(c.picWidth, c.picHeight, kClientWidth, kClientHeight, FitPrecision::Extended),
              c.drawn);
  }
}

TEST(StartGeometry, PictureWithoutPixelsIsAnInvalidOperation) {
  const std::int32_t sizes[][2] = {{0, 0}, {0, 400}, {300, 0}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    try {
      StartGeometryFor(size[0], size[1], kBoxOuterWidth, kBoxOuterHeight);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.text(), QStringLiteral("无效的浮点值指针操作"));
    }
  }
}

struct FitCase {
  std::int32_t w, h, cw, ch;
  FitSize extended, plain;
};

TEST(FitRule, CutsTheWideProductAndQuotientWithoutRoundingFirst) {
  const FitCase cases[] = {
      // The mapping's worked pictures: both precisions agree.
      {2480, 3508, 368, 461, {325, 461}, {325, 461}},
      {1600, 1200, 368, 461, {368, 276}, {368, 276}},
      {900, 1000, 368, 461, {368, 408}, {368, 408}},
      // The preview boxes' worked crops.
      {144, 192, 140, 188, {140, 186}, {140, 186}},
      {400, 300, 140, 188, {140, 105}, {140, 105}},
      {250, 250, 140, 188, {140, 140}, {140, 140}},
      {1, 1000, 140, 188, {0, 188}, {0, 188}},
      // Where the precision decides: 461 * (3 / 461) is just below 3 in the
      // wide format, and 368 / (8 / 5) just below 230.
      {3, 461, 368, 461, {2, 461}, {3, 461}},
      {8, 5, 368, 461, {368, 229}, {368, 230}},
      {2, 188, 140, 188, {1, 188}, {2, 188}},
      // No pixels: nothing to draw.
      {0, 0, 368, 461, {0, 0}, {0, 0}},
      {0, 10, 368, 461, {0, 0}, {0, 0}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " in " + std::to_string(c.cw) +
                 "x" + std::to_string(c.ch));
    const FitSize wide = FitRule(c.w, c.h, c.cw, c.ch, FitPrecision::Extended);
    const FitSize plain = FitRule(c.w, c.h, c.cw, c.ch, FitPrecision::Double);
    EXPECT_EQ(wide.dw, c.extended.dw);
    EXPECT_EQ(wide.dh, c.extended.dh);
    EXPECT_EQ(plain.dw, c.plain.dw);
    EXPECT_EQ(plain.dh, c.plain.dh);
  }
}

struct MapCase {
  std::int32_t picWidth, picHeight;
  bool actualSize;
  std::int32_t viewX, viewY;
  std::int32_t pictureX, pictureY;
};

TEST(ViewToSheet, MapsThroughTheStartUpFactors) {
  const MapCase cases[] = {
      {2480, 3508, false, 100, 200, 756, 1508},
      {1600, 1200, false, 367, 275, 1578, 1182},
      {900, 1000, false, 367, 407, 790, 875},
      // 93 * (1600 / 372) is 400 after rounding to double, 399 exactly.
      {1600, 1200, false, 93, 0, 399, 0},
      // Cut toward zero: -1 * 7.56 gives -7.
      {2480, 3508, false, -1, -1, -7, -7},
      {2480, 3508, false, -200, 5000, -1512, 37720},
      {2480, 3508, true, -5, 700, -5, 700},
      {300, 400, true, 320, -20, 320, -20},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.picWidth) + "x" + std::to_string(c.picHeight) + " view " +
                 std::to_string(c.viewX) + "," + std::to_string(c.viewY));
    const SheetMapping mapping =
        StartGeometryFor(c.picWidth, c.picHeight, kBoxOuterWidth, kBoxOuterHeight).mapping;
    EXPECT_EQ(ViewToSheet(mapping, c.actualSize, c.viewX, c.viewY), QPoint(c.pictureX, c.pictureY));
  }
}

TEST(ViewToSheet, ResultsBeyondTheIntegerRangeStayAtItsEnds) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  SheetMapping mapping = StartGeometryFor(2480, 3508, kBoxOuterWidth, kBoxOuterHeight).mapping;
  EXPECT_EQ(ViewToSheet(mapping, false, kMax, kMin), QPoint(kMax, kMin));
  mapping.scaleX = 0.5;
  EXPECT_EQ(ViewToSheet(mapping, false, kMax, 0), QPoint(kMax / 2, 0));
}

}  // namespace
}  // namespace zubrelt
