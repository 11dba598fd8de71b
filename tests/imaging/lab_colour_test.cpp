/*
 * Checks the colour conversion in both directions, the chroma, hue and saturation read from a Lab
 * value, and the distance between two such values. Most tests run a table or a loop of colours
 * through the functions and compare with fixed numbers. The round trip needs no such numbers,
 * since it feeds LabOfRgb straight into RgbOfLab and expects the starting levels again.
 */
#include "imaging/lab_colour.h"

#include <array>

#include <gtest/gtest.h>

// The sRGB to CIE L*a*b* conversion the backdrop is named in, against
// published values (D65, the sRGB primaries), and back.

namespace zubrelt {
namespace {

TEST(LabColour, SrgbColoursHaveTheirPublishedLabValues) {
  const struct {
    std::array<int, 3> rgb;
    LabColour lab;
  } cases[] = {
      {.rgb = {255, 255, 255}, .lab = {100.0, 0.0, 0.0}},
      {.rgb = {0, 0, 0}, .lab = {0.0, 0.0, 0.0}},
      {.rgb = {240, 240, 240}, .lab = {94.79, 0.0, 0.0}},
      {.rgb = {255, 0, 0}, .lab = {53.24, 80.09, 67.20}},
      {.rgb = {0, 255, 0}, .lab = {87.73, -86.18, 83.18}},
      {.rgb = {0, 0, 255}, .lab = {32.30, 79.19, -107.86}},
      {.rgb = {100, 197, 255}, .lab = {75.98, -11.85, -37.06}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2]);
    const LabColour lab = LabOfRgb(c.rgb[0], c.rgb[1], c.rgb[2]);
    EXPECT_NEAR(lab.L, c.lab.L, 0.05);
    EXPECT_NEAR(lab.a, c.lab.a, 0.05);
    EXPECT_NEAR(lab.b, c.lab.b, 0.05);
  }
}

TEST(LabColour, ChromaHueAndSaturationDescribeTheColour) {
  const struct {
    const char* what;
    LabColour colour;
    double chroma;
    // In degrees, counted up from 0 to below 360, so a negative b gives a large angle: a = 10, b =
    // -0.1 is 359.43, not -0.57.
    double hue;
    // Chroma over lightness: 40 / 80 = 0.5 for the blue row. Black would divide zero by zero, so
    // its row pins the result to 0.
    double saturation;
  } cases[] = {
      {.what = "grey", .colour = {50, 0, 0}, .chroma = 0, .hue = 0, .saturation = 0},
      {.what = "red", .colour = {50, 30, 40}, .chroma = 50, .hue = 53.13, .saturation = 1},
      {.what = "blue", .colour = {80, 0, -40}, .chroma = 40, .hue = 270, .saturation = 0.5},
      {.what = "a hue just under a full turn",
       .colour = {60, 10, -0.1},
       .chroma = 10.0005,
       .hue = 359.43,
       .saturation = 0.16667},
      {.what = "black has no saturation",
       .colour = {0, 0, 0},
       .chroma = 0,
       .hue = 0,
       .saturation = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(c.colour.Chroma(), c.chroma, 1e-3);
    EXPECT_NEAR(c.colour.HueDegrees(), c.hue, 1e-2);
    EXPECT_NEAR(c.colour.Saturation(), c.saturation, 1e-4);
  }
}

// Compares exactly, so rounding on the way back may not lose even one level. Steps of 3 reach both
// 0 and 255 (85 * 3).
TEST(LabColour, EveryLevelComesBackAsItWas) {
  for (int level = 0; level < 256; level += 3) {
    for (const std::array<int, 3> rgb :
         {std::array<int, 3>{level, level, level}, std::array<int, 3>{level, 255 - level, 128},
          std::array<int, 3>{0, level, 255}}) {
      EXPECT_EQ(RgbOfLab(LabOfRgb(rgb[0], rgb[1], rgb[2])), rgb);
    }
  }
}

TEST(LabColour, ColoursOutsideSrgbAreHeldToItsLevels) {
  for (const LabColour beyond : {LabColour{100, 0, -120}, LabColour{20, 90, 90},
                                 LabColour{120, 0, 0}, LabColour{-5, 0, 0}}) {
    for (const int level : RgbOfLab(beyond)) {
      EXPECT_GE(level, 0);
      EXPECT_LE(level, 255);
    }
  }
  // Lightness past either end must give plain white or black, not merely levels in range.
  EXPECT_EQ(RgbOfLab({120, 0, 0}), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(RgbOfLab({-5, 0, 0}), (std::array<int, 3>{0, 0, 0}));
}

TEST(LabColour, DeltaEIsTheStraightDistance) {
  EXPECT_DOUBLE_EQ(DeltaE({50, 0, 0}, {50, 0, 0}), 0);
  // A 3-4-5 triangle: the root of 3 * 3 + 4 * 4 is 5.
  EXPECT_DOUBLE_EQ(DeltaE({50, 3, 0}, {50, 0, 4}), 5);
  EXPECT_DOUBLE_EQ(DeltaE({40, 0, 0}, {52, 0, 0}), 12);
}

}  // namespace
}  // namespace zubrelt
