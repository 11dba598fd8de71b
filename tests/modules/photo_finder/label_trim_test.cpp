#include "modules/photo_finder/label_trim.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "modules/photo_finder/stage_fixture.h"

// Labels taken in with a print: a frame whose side lies beyond a line of
// text printed by the print is moved back onto the print's edge, and a
// frame without one is left as it is.

namespace zubrelt::finder {
namespace {

using test::Fill;
using test::FrameOf;
using test::Paper;

const FinderParameters kDefaults;
constexpr int kPaper = 240;

// A print 300 by 400 with its top at y = 100, and a line of text under it:
// strokes 3 pixels wide and 30 tall, 12 apart, starting `gap` pixels below
// the print.
cv::Mat LabelledSheet(int gap) {
  cv::Mat sheet = Paper(600, 700, kPaper);
  Fill(sheet, FrameOf(300, 300, 300, 400), 120);
  for (int x = 180; x < 420; x += 12) {
    cv::rectangle(sheet, cv::Rect(x, 500 + gap, 3, 30), cv::Scalar(40), cv::FILLED);
  }
  return sheet;
}

cv::Mat PaperMap(const cv::Mat& sheet) {
  return cv::Mat(sheet.rows / kDefaults.evidenceScale, sheet.cols / kDefaults.evidenceScale, CV_32F,
                 cv::Scalar(kPaper));
}

struct TrimCase {
  const char* name;
  int gap;         // paper between print and text
  double bottom;   // the frame's bottom, below the sheet's top
  double trimmed;  // where it ends up
};

class WithoutLabelsCase : public ::testing::TestWithParam<TrimCase> {};

TEST_P(WithoutLabelsCase, LeavesTheLabelOut) {
  const TrimCase& c = GetParam();
  const cv::Mat sheet = LabelledSheet(c.gap);
  Frame taken = FrameOf(300, 300, 300, 400);
  taken.reach[2] = c.bottom - 300;
  const Frame f = WithoutLabels(sheet, PaperMap(sheet), taken, kDefaults);
  EXPECT_NEAR(f.cy + f.reach[2], c.trimmed, 1.5);
  // Labels lie under or over a print: its other sides stay.
  EXPECT_EQ(f.reach[0], taken.reach[0]);
  EXPECT_EQ(f.reach[1], taken.reach[1]);
  EXPECT_EQ(f.reach[3], taken.reach[3]);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, WithoutLabelsCase,
    ::testing::Values(
        TrimCase{.name = "TakenInWithTheLabel", .gap = 20, .bottom = 556, .trimmed = 500.5},
        TrimCase{.name = "TakenInCloseUnderThePrint", .gap = 6, .bottom = 540, .trimmed = 500.5},
        // Text is no label unless bare paper parts it from the print.
        TrimCase{.name = "TextTouchingThePrint", .gap = 0, .bottom = 535, .trimmed = 535},
        TrimCase{.name = "OnThePrintsEdge", .gap = 20, .bottom = 501, .trimmed = 501},
        // The side lies inside the print: a broad printed area, no label.
        TrimCase{.name = "InsideThePrint", .gap = 20, .bottom = 460, .trimmed = 460}),
    [](const ::testing::TestParamInfo<TrimCase>& each) { return each.param.name; });

}  // namespace
}  // namespace zubrelt::finder
