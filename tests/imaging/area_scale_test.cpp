#include "imaging/area_scale.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace zubrelt {
namespace {

using test::MakeTestPicture;

// The largest difference of any channel of any pixel.
int LargestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < 3 * a.width(); ++x) {
      largest = std::max(largest, std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]));
    }
  }
  return largest;
}

struct ScaleCase {
  const char* name;
  int cutWidth, cutHeight;
  int width, height;
};

class ScaleToCoverTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleToCoverTest, IsTheAreaAverageOfTheCentredCover) {
  const ScaleCase& c = GetParam();
  const QImage cut = MakeTestPicture(c.cutWidth, c.cutHeight, 5);
  const QImage scaled = ScaleToCover(cut, c.width, c.height);
  ASSERT_EQ(scaled.size(), QSize(c.width, c.height));
  EXPECT_EQ(scaled.format(), QImage::Format_RGB888);
  // The oracle's doubles may land a half on the other side of a rounding.
  EXPECT_LE(LargestDifference(scaled, test::ExpectedCover(cut, c.width, c.height)), 1);
}

const ScaleCase kSizes[] = {
    {.name = "halved", .cutWidth = 200, .cutHeight = 260, .width = 100, .height = 130},
    {.name = "face_to_student_photo",
     .cutWidth = 424,
     .cutHeight = 566,
     .width = 358,
     .height = 441},
    {.name = "locked_cut_to_its_own_ratio",
     .cutWidth = 318,
     .cutHeight = 392,
     .width = 358,
     .height = 441},
    {.name = "enlarged", .cutWidth = 60, .cutHeight = 80, .width = 260, .height = 320},
    {.name = "wide_cut_trimmed_at_the_sides",
     .cutWidth = 500,
     .cutHeight = 300,
     .width = 260,
     .height = 320},
    {.name = "tall_cut_trimmed_at_top_and_bottom",
     .cutWidth = 200,
     .cutHeight = 500,
     .width = 260,
     .height = 320},
    {.name = "odd_trim", .cutWidth = 101, .cutHeight = 50, .width = 20, .height = 20},
    {.name = "one_pixel_to_many", .cutWidth = 1, .cutHeight = 1, .width = 3, .height = 5},
    {.name = "same_size", .cutWidth = 37, .cutHeight = 41, .width = 37, .height = 41},
};

INSTANTIATE_TEST_SUITE_P(Sizes, ScaleToCoverTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<ScaleCase>& tested) {
                           return std::string(tested.param.name);
                         });

TEST(ScaleToCover, AFinePatternBecomesItsMeanInsteadOfAliasing) {
  // One-pixel stripes of black and white: the nearest pixel gives all black
  // or all white, or bands of either, at these factors.
  QImage stripes(240, 240, QImage::Format_RGB888);
  for (int y = 0; y < stripes.height(); ++y) {
    for (int x = 0; x < stripes.width(); ++x) {
      stripes.setPixelColor(x, y, x % 2 == 0 ? Qt::black : Qt::white);
    }
  }
  for (int side : {120, 80, 60, 37}) {
    SCOPED_TRACE(side);
    const QImage scaled = ScaleToCover(stripes, side, side);
    // Each output pixel covers three stripes or more, so none is nearer black
    // or white than a third of the way, and together they keep the mean.
    int outside = 0;
    long sum = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const int grey = qRed(scaled.pixel(x, y));
        outside += grey < 85 || grey > 170;
        sum += grey;
      }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_NEAR(static_cast<double>(sum) / (side * side), 127.5, 1.0);
  }
  // An even factor gives the exact mean, 127.5 rounded up.
  EXPECT_EQ(ScaleToCover(stripes, 120, 120).pixelColor(7, 9), QColor(128, 128, 128));
}

TEST(ScaleToCover, TrimsTheExcessEvenlyAndNeverStretches) {
  // Three bands across: only the middle one is left when a square is made
  // of a picture three times as wide as high.
  QImage bands(300, 100, QImage::Format_RGB888);
  for (int x = 0; x < 300; ++x) {
    const QColor colour = x < 100 ? Qt::red : (x < 200 ? Qt::green : Qt::blue);
    for (int y = 0; y < 100; ++y) bands.setPixelColor(x, y, colour);
  }
  const QImage square = ScaleToCover(bands, 50, 50);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 50; ++x) ASSERT_EQ(square.pixelColor(x, y), QColor(Qt::green)) << x << y;
  }
}

TEST(ScaleToCover, TakesPicturesOfOtherFormatsByTheirColours) {
  const QImage rgb = MakeTestPicture(90, 120, 2);
  const QImage expected = ScaleToCover(rgb, 30, 40);
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
    EXPECT_EQ(ScaleToCover(rgb.convertToFormat(format), 30, 40), expected) << format;
  }
}

}  // namespace
}  // namespace zubrelt
