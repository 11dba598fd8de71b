#include "imaging/sheet_resolution.h"

#include <string>

#include <gtest/gtest.h>

namespace zubrelt {
namespace {

struct ResolutionCase {
  const char* name;
  int width, height;
  int perMetre = 0;  // the header's pixels per metre; none by default
  double dpi;
};

class SheetResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(SheetResolution, IsThePictureOwnOrThePageSizeOrThreeHundred) {
  const ResolutionCase& c = GetParam();
  EXPECT_NEAR(SheetDpi(c.width, c.height, c.perMetre), c.dpi, 0.05);
}

const ResolutionCase kSheets[] = {
    // The picture's own resolution wins when it is a plausible scan's...
    {.name = "OwnAtTwoHundred", .width = 1000, .height = 1100, .perMetre = 7874, .dpi = 200.0},
    {.name = "OwnOverAFourSize", .width = 1240, .height = 1754, .perMetre = 11811, .dpi = 300.0},
    {.name = "OwnJustAboveOneHundred",
     .width = 500,
     .height = 500,
     .perMetre = 3938,
     .dpi = 100.03},
    {.name = "OwnAtTwelveHundred", .width = 500, .height = 500, .perMetre = 47244, .dpi = 1200.0},
    // ...and not otherwise: Qt's 96 dpi of a fresh picture, none, absurd.
    {.name = "ScreenDefaultIgnored", .width = 1240, .height = 1754, .perMetre = 3780, .dpi = 150.0},
    {.name = "DefaultWithoutAScreenIgnored",
     .width = 1000,
     .height = 1100,
     .perMetre = 3937,
     .dpi = 300.0},
    {.name = "BelowOneHundredIgnored",
     .width = 1000,
     .height = 1100,
     .perMetre = 3900,
     .dpi = 300.0},
    {.name = "AboveTwelveHundredIgnored",
     .width = 1000,
     .height = 1100,
     .perMetre = 47300,
     .dpi = 300.0},
    {.name = "NegativeIgnored", .width = 1000, .height = 1100, .perMetre = -11811, .dpi = 300.0},
    // The size of an A4 or a Letter page, either way up.
    {.name = "AFourAtOneHundredFifty", .width = 1240, .height = 1754, .dpi = 150.0},
    {.name = "AFourAtTwoHundred", .width = 1654, .height = 2339, .dpi = 200.0},
    {.name = "AFourAtThreeHundred", .width = 2480, .height = 3508, .dpi = 300.0},
    {.name = "AFourAtSixHundredLyingDown", .width = 7016, .height = 4960, .dpi = 600.0},
    {.name = "AFourLosingARow", .width = 2480, .height = 3507, .dpi = 299.9},
    {.name = "LetterAtTwoHundred", .width = 1700, .height = 2200, .dpi = 200.0},
    {.name = "LetterAtThreeHundred", .width = 2550, .height = 3300, .dpi = 300.0},
    // A page's shape but no plausible scan of one: the usual 300.
    {.name = "AFourShapedButTiny", .width = 124, .height = 175, .dpi = 300.0},
    {.name = "AFourShapedButHuge", .width = 24800, .height = 35080, .dpi = 300.0},
    // Anything else: the usual 300.
    {.name = "Square", .width = 2000, .height = 2000, .dpi = 300.0},
    {.name = "Strip", .width = 4, .height = 30000, .dpi = 300.0},
    {.name = "Empty", .width = 0, .height = 0, .dpi = 300.0},
};

INSTANTIATE_TEST_SUITE_P(Sheets, SheetResolution, ::testing::ValuesIn(kSheets),
                         [](const ::testing::TestParamInfo<ResolutionCase>& each) {
                           return std::string(each.param.name);
                         });

}  // namespace
}  // namespace zubrelt
