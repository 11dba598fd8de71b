#include "modules/photo_finder/shapes.h"

#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "modules/photo_finder/stage_fixture.h"

// The shapes stage on evidence drawn by hand: which shapes it traces for
// the refinement to look at, and the rectangle it makes of each.

namespace zubrelt::finder {
namespace {

const FinderParameters kDefaults;

// Evidence at evidence size with the same map as marked and as ink.
Evidence Drawn(const cv::Mat& marks) { return Evidence{marks.clone(), marks.clone(), {}}; }

// Whether a shape's rectangle has that centre and size, in working pixels.
bool HasFrame(const std::vector<Shape>& shapes, double cx, double cy, double w, double h) {
  for (const Shape& shape : shapes) {
    const std::optional<Frame> f = CoarseFrame(shape, kDefaults);
    if (f && std::abs(f->cx - cx) <= 8 && std::abs(f->cy - cy) <= 8 &&
        std::abs(f->Width() - w) <= 12 && std::abs(f->Height() - h) <= 12) {
      return true;
    }
  }
  return false;
}

// Two photos joined by a thin bridge (a shadow, a rule) are each a shape of
// their own, as is a photo shown only by its outline, its inside unfilled.
TEST(CandidateShapes, TracesPhotosApartAndAnOutlineWhole) {
  cv::Mat marks = cv::Mat::zeros(250, 320, CV_8UC1);
  cv::rectangle(marks, cv::Rect(20, 20, 60, 75), cv::Scalar(255), cv::FILLED);
  cv::rectangle(marks, cv::Rect(110, 20, 60, 75), cv::Scalar(255), cv::FILLED);
  cv::rectangle(marks, cv::Rect(80, 50, 30, 3), cv::Scalar(255), cv::FILLED);
  cv::rectangle(marks, cv::Rect(200, 120, 70, 90), cv::Scalar(255), 1);
  const std::vector<Shape> shapes = CandidateShapes(Drawn(marks), kDefaults);
  EXPECT_TRUE(HasFrame(shapes, 200, 230, 240, 300)) << "left photo";
  EXPECT_TRUE(HasFrame(shapes, 560, 230, 240, 300)) << "right photo";
  EXPECT_TRUE(HasFrame(shapes, 940, 660, 280, 360)) << "outline";
}

// Specks of noise are dropped as soon as they are traced: none is left
// that the rectangle could not take.
TEST(CandidateShapes, DropsSpecks) {
  cv::Mat marks = cv::Mat::zeros(200, 200, CV_8UC1);
  cv::RNG rng(3);
  for (int i = 0; i < 400; ++i) marks.at<uchar>(rng.uniform(0, 200), rng.uniform(0, 200)) = 255;
  cv::rectangle(marks, cv::Rect(60, 50, 60, 80), cv::Scalar(255), cv::FILLED);
  const std::vector<Shape> shapes = CandidateShapes(Drawn(marks), kDefaults);
  ASSERT_FALSE(shapes.empty());
  const double least = kDefaults.minSide * kDefaults.coarseSlackBelow / kDefaults.evidenceScale;
  for (const Shape& shape : shapes) {
    const cv::Rect box = cv::boundingRect(shape);
    EXPECT_GE(std::hypot(box.width, box.height), least) << box;
  }
  EXPECT_TRUE(HasFrame(shapes, 360, 360, 240, 320));
}

struct CoarseCase {
  const char* name;
  cv::RotatedRect shape;  // in evidence pixels
  std::optional<Frame> expected = std::nullopt;
};

// The contour of a rectangle drawn turned.
Shape Outline(const cv::RotatedRect& r) {
  cv::Point2f corners[4];
  r.points(corners);
  Shape shape;
  for (const cv::Point2f& c : corners) shape.emplace_back(cv::Point(cvRound(c.x), cvRound(c.y)));
  return shape;
}

class CoarseFrameCase : public ::testing::TestWithParam<CoarseCase> {};

// A shape's rectangle is the photo's turned within a quarter turn of the
// sheet's axes; turned far, it is the upright bounds; the wrong size, none.
TEST_P(CoarseFrameCase, GivesThePhotosRectangle) {
  const CoarseCase& c = GetParam();
  const std::optional<Frame> f = CoarseFrame(Outline(c.shape), kDefaults);
  ASSERT_EQ(f.has_value(), c.expected.has_value());
  if (!f) return;
  EXPECT_NEAR(f->cx, c.expected->cx, 4);
  EXPECT_NEAR(f->cy, c.expected->cy, 4);
  EXPECT_NEAR(f->Width(), c.expected->Width(), 8);
  EXPECT_NEAR(f->Height(), c.expected->Height(), 8);
  EXPECT_NEAR(Degrees(f->angle), Degrees(c.expected->angle), 0.6);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CoarseFrameCase,
    ::testing::Values(
        CoarseCase{.name = "TurnedALittle",
                   .shape = cv::RotatedRect({100, 100}, {60, 80}, 3),
                   .expected = test::FrameOf(402, 402, 240, 320, 3)},
        // Its own horizontal nearly upright on the sheet: a landscape
        // print turned back a little.
        CoarseCase{.name = "ANearQuarterTurn",
                   .shape = cv::RotatedRect({100, 100}, {60, 80}, 88),
                   .expected = test::FrameOf(402, 402, 320, 240, -2)},
        CoarseCase{.name = "TurnedFar",
                   .shape = cv::RotatedRect({100, 100}, {60, 80}, 30),
                   .expected = test::FrameOf(400, 400, 372, 400, 0)},
        CoarseCase{.name = "TooSmall", .shape = cv::RotatedRect({50, 50}, {8, 10}, 0)},
        CoarseCase{.name = "TooLarge", .shape = cv::RotatedRect({400, 400}, {320, 330}, 0)}),
    [](const ::testing::TestParamInfo<CoarseCase>& each) { return each.param.name; });

// A head and the shoulders below it, parted at a pale neck, stand for one
// subject; two subjects a print's gap apart stay two.
TEST(SubjectBlobs, JoinsAHeadToItsShouldersAcrossANeck) {
  cv::Mat broad = cv::Mat::zeros(200, 200, CV_8UC1);
  cv::rectangle(broad, cv::Rect(40, 10, 30, 35), cv::Scalar(255), cv::FILLED);
  cv::rectangle(broad, cv::Rect(25, 50, 60, 30), cv::Scalar(255), cv::FILLED);   // 5 apart
  cv::rectangle(broad, cv::Rect(40, 110, 30, 35), cv::Scalar(255), cv::FILLED);  // 30 apart
  const cv::Mat stats = SubjectBlobs(broad, kDefaults);
  ASSERT_EQ(stats.rows, 3);  // the background and two subjects
  EXPECT_EQ(stats.at<int>(1, cv::CC_STAT_HEIGHT), 70);
  EXPECT_EQ(stats.at<int>(2, cv::CC_STAT_TOP), 110);
}

}  // namespace
}  // namespace zubrelt::finder
