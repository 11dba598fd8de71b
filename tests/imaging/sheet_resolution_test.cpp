#include "imaging/sheet_resolution.h"

#include <string>

#include <gtest/gtest.h>

namespace zubrelt {
namespace {

struct ResolutionCase {
  const char* name;
  int width, height;
  int perMetre;
  double dpi;
};

class SheetResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(SheetResolution, IsThePictureOwnOrThePageSizeOrThreeHundred) {
  const ResolutionCase& c = GetParam();
  EXPECT_NEAR(SheetDpi(c.width, c.height, c.perMetre), c.dpi, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetResolution,
    ::testing::Values(
        // The picture's own resolution wins when it is a plausible scan's...
        ResolutionCase{"OwnAtTwoHundred", 1000, 1100, 7874, 200.0},
        ResolutionCase{"OwnOverAFourSize", 1240, 1754, 11811, 300.0},
        ResolutionCase{"OwnJustAboveOneHundred", 500, 500, 3938, 100.03},
        ResolutionCase{"OwnAtTwelveHundred", 500, 500, 47244, 1200.0},
        // ...and not otherwise: Qt's 96 dpi of a fresh picture, none, absurd.
        ResolutionCase{"ScreenDefaultIgnored", 1240, 1754, 3780, 150.0},
        ResolutionCase{"DefaultWithoutAScreenIgnored", 1000, 1100, 3937, 300.0},
        ResolutionCase{"BelowOneHundredIgnored", 1000, 1100, 3900, 300.0},
        ResolutionCase{"AboveTwelveHundredIgnored", 1000, 1100, 47300, 300.0},
        ResolutionCase{"NegativeIgnored", 1000, 1100, -11811, 300.0},
        // The size of an A4 or a Letter page, either way up.
        ResolutionCase{"AFourAtOneHundredFifty", 1240, 1754, 0, 150.0},
        ResolutionCase{"AFourAtTwoHundred", 1654, 2339, 0, 200.0},
        ResolutionCase{"AFourAtThreeHundred", 2480, 3508, 0, 300.0},
        ResolutionCase{"AFourAtSixHundredLyingDown", 7016, 4960, 0, 600.0},
        ResolutionCase{"AFourLosingARow", 2480, 3507, 0, 299.9},
        ResolutionCase{"LetterAtTwoHundred", 1700, 2200, 0, 200.0},
        ResolutionCase{"LetterAtThreeHundred", 2550, 3300, 0, 300.0},
        // A page's shape but no plausible scan of one: the usual 300.
        ResolutionCase{"AFourShapedButTiny", 124, 175, 0, 300.0},
        ResolutionCase{"AFourShapedButHuge", 24800, 35080, 0, 300.0},
        // Anything else: the usual 300.
        ResolutionCase{"Square", 2000, 2000, 0, 300.0}, ResolutionCase{"Strip", 4, 30000, 0, 300.0},
        ResolutionCase{"Empty", 0, 0, 0, 300.0}),
    [](const ::testing::TestParamInfo<ResolutionCase>& each) {
      return std::string(each.param.name);
    });

}  // namespace
}  // namespace zubrelt
