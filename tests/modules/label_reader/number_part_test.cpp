// Telling the number from a name beside it, on lines of marks drawn as
// boxes: digits 10 px wide and 20 px tall, 3 px apart, a narrow digit's
// wide side bearings as gaps of 6 px, which part the number into words.

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "modules/label_reader/band.h"
#include "modules/label_reader/number_part.h"

namespace zubrelt::labels {
namespace {

constexpr int kDigitTop = 20, kDigitBottom = 40;

// A stretch of the line: `count` glyphs of `width`, 3 px apart, spanning
// the rows [top, bottom), then `gapAfter` blank columns.
struct Glyphs {
  int count = 1;
  int width = 10;
  int top = kDigitTop;
  int bottom = kDigitBottom;
  int gapAfter = 3;
};

// The marks, and the band round all of them.
struct Line {
  cv::Mat marks;
  Band band;
};

Line Draw(const std::vector<Glyphs>& stretches) {
  Line line{cv::Mat::zeros(64, 400, CV_8U), {}};
  int x = 20;
  line.band = {.top = 64, .bottom = 0, .left = x, .right = x};
  for (const Glyphs& g : stretches) {
    for (int k = 0; k < g.count; ++k) {
      line.marks(cv::Range(g.top, g.bottom), cv::Range(x, x + g.width)).setTo(1);
      line.band.top = std::min(line.band.top, g.top);
      line.band.bottom = std::max(line.band.bottom, g.bottom);
      line.band.right = x + g.width;
      x += g.width + (k + 1 < g.count ? 3 : g.gapAfter);
    }
  }
  return line;
}

struct NameCase {
  const char* what;
  std::vector<Glyphs> line;
  // The number's columns when a name is split off; the whole band when not.
  bool split = false;
  int left = 0, right = 0;
  // The name told by the gap alone, to be read before it is cut off: its
  // first column.
  std::optional<int> checkFrom = std::nullopt;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class KeepNumberPartTest : public testing::TestWithParam<NameCase> {};

TEST_P(KeepNumberPartTest, SplitsOffANameOnlyWhenItStandsClearOfTheDigitsRows) {
  const NameCase& c = GetParam();
  const Line line = Draw(c.line);
  const NumberPart part = KeepNumberPart(line.marks, line.band);
  EXPECT_EQ(part.checkName.has_value(), c.checkFrom.has_value());
  if (part.checkName && c.checkFrom) {
    EXPECT_EQ(part.checkName->left, *c.checkFrom);
    EXPECT_EQ(part.checkName->right, line.band.right);
  }
  if (!c.split) {
    EXPECT_EQ(part.number.left, line.band.left);
    EXPECT_EQ(part.number.right, line.band.right);
    EXPECT_EQ(part.number.top, line.band.top);
    EXPECT_EQ(part.number.bottom, line.band.bottom);
    return;
  }
  EXPECT_EQ(part.number.left, c.left);
  EXPECT_EQ(part.number.right, c.right);
  EXPECT_EQ(part.number.top, kDigitTop);
  EXPECT_EQ(part.number.bottom, kDigitBottom);
}

// Two name glyphs of 24 x 26 px, 3 px beyond the digits' rows above and
// below: wide enough to pass for the number's own rows themselves, beside
// a number none of whose words is as wide as several characters.
constexpr Glyphs kPair{.count = 2, .width = 10, .gapAfter = 6};
constexpr Glyphs kOne{.count = 1, .width = 10, .gapAfter = 6};
constexpr Glyphs kName{.count = 2, .width = 24, .top = 17, .bottom = 43, .gapAfter = 15};

INSTANTIATE_TEST_SUITE_P(
    Lines, KeepNumberPartTest,
    testing::Values(
        NameCase{.what = "name after a number in words of a digit or two",
                 .line = {kPair, kOne, kPair, Glyphs{.count = 2, .gapAfter = 15},
                          Glyphs{.count = 2, .width = 24, .top = 17, .bottom = 43}},
                 .split = true,
                 .left = 20,
                 .right = 20 + 23 + 6 + 10 + 6 + 23 + 6 + 23},
        NameCase{.what = "name before a number in words of a digit or two",
                 .line = {kName, kPair, kOne, kPair, Glyphs{.count = 2}},
                 .split = true,
                 .left = 20 + 51 + 15,
                 .right = 20 + 51 + 15 + 23 + 6 + 10 + 6 + 23 + 6 + 23},
        // A word of digits set 2 px low, as round digits and a line left a
        // little turned set them at 150 and 200 dpi: never cut off as a name.
        NameCase{.what = "digits alone, the last word 2 px low",
                 .line = {kPair, Glyphs{.count = 1, .gapAfter = 10},
                          Glyphs{.count = 6, .top = kDigitTop, .bottom = kDigitBottom + 2}}},
        // Beside a word of digits as wide as several, another word 2 px
        // low past the widest gap is told from it by the gap alone: split
        // off, but only once it has been read and found no digits.
        NameCase{.what = "a word 2 px below a wide word of digits",
                 .line = {Glyphs{.count = 3, .gapAfter = 10},
                          Glyphs{.count = 6, .top = kDigitTop, .bottom = kDigitBottom + 2}},
                 .split = true,
                 .left = 20,
                 .right = 20 + 36,
                 .checkFrom = 20 + 36 + 10},
        NameCase{.what = "digits alone, the first word 2 px high",
                 .line = {Glyphs{.count = 6, .top = kDigitTop - 2, .gapAfter = 10}, kOne,
                          Glyphs{.count = 2}}}));

}  // namespace
}  // namespace zubrelt::labels
