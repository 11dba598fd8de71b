#include "modules/photo_finder/edges.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "modules/photo_finder/refine.h"
#include "modules/photo_finder/stage_fixture.h"

// Where the edge of photo paper lies across a side, and a coarse frame
// moved onto the edges: on profiles written out and on small sheets with
// one print on them.

namespace zubrelt::finder {
namespace {

using test::Fill;
using test::FrameOf;
using test::Paper;

const FinderParameters kDefaults;
constexpr double kPaper = 240;

// A profile across a side: paper outside, then from offset `from` (into
// the photo) each grey of `photo` in turn, the last one held.
SideProfile ProfileOf(int from, std::vector<double> photo) {
  SideProfile profile(2 * kDefaults.edgeSearch + 1, kPaper);
  for (std::size_t i = 0; i < profile.size(); ++i) {
    const int offset = static_cast<int>(i) - kDefaults.edgeSearch;
    if (offset >= from) {
      profile[i] = photo[std::min(photo.size() - 1, static_cast<std::size_t>(offset - from))];
    }
  }
  return profile;
}

struct EdgeCase {
  const char* name;
  SideProfile profile;
  double paperNearby = kPaper;
  std::optional<double> edge = std::nullopt;  // where the photo starts, to a quarter pixel
};

class EdgeOffsetCase : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeOffsetCase, FindsWhereThePhotoStarts) {
  const EdgeCase& c = GetParam();
  const std::optional<double> edge = EdgeOffset(c.profile, 3, c.paperNearby, kDefaults);
  ASSERT_EQ(edge.has_value(), c.edge.has_value()) << edge.value_or(-99);
  if (edge) {
    EXPECT_NEAR(*edge, *c.edge, 0.25);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, EdgeOffsetCase,
    ::testing::Values(
        EdgeCase{.name = "AStepInside", .profile = ProfileOf(5, {120}), .edge = 5},
        EdgeCase{.name = "AStepOutside", .profile = ProfileOf(-6, {120}), .edge = -6},
        // White photo paper a shade off the paper, its edge a grey line.
        EdgeCase{.name = "AGreyLine", .profile = ProfileOf(2, {228, 228, kPaper - 2}), .edge = 2},
        // A shadow deepening towards the edge: the edge is where it ends.
        EdgeCase{.name = "AShadowEndingAtTheEdge",
                 .profile = ProfileOf(-3, {232, 224, 214, 100}),
                 .edge = 0},
        EdgeCase{.name = "PaperAllAcross", .profile = ProfileOf(99, {kPaper})},
        // The side runs inside a photo: it does not start on paper.
        EdgeCase{.name = "NotStartingOnPaper", .profile = ProfileOf(-30, {150})},
        EdgeCase{.name = "PaperOfAnotherGrey", .profile = ProfileOf(4, {120}), .paperNearby = 200}),
    [](const ::testing::TestParamInfo<EdgeCase>& each) { return each.param.name; });

// A sheet with one print on it: grey, a darker edge line round it.
cv::Mat SheetWith(const Frame& print) {
  cv::Mat sheet = Paper(700, 800, static_cast<int>(kPaper));
  Frame line = print;
  for (double& r : line.reach) r += 1;
  Fill(sheet, line, 200);
  Fill(sheet, print, 130);
  return sheet;
}

cv::Mat PaperMap(const cv::Mat& sheet) {
  return cv::Mat(sheet.rows / kDefaults.evidenceScale, sheet.cols / kDefaults.evidenceScale, CV_32F,
                 cv::Scalar(kPaper));
}

// Measured along a side on the sheet, a stretch's profile shows the
// print's edge where it lies.
TEST(Profile, ShowsThePrintsEdgeAcrossASide) {
  const Frame print = FrameOf(350, 400, 300, 400);
  const cv::Mat sheet = SheetWith(print);
  const GreySampler grey(sheet);
  Frame off = print;
  off.reach[0] += 7;  // the top side 7 pixels out
  const Side top = SideOf(off, 0);
  const SideProfile profile = Profile(grey, top, 100, 200, kDefaults);
  ASSERT_EQ(profile.size(), 2u * kDefaults.edgeSearch + 1);
  const std::optional<double> edge = EdgeOffset(profile, 3, kPaper, kDefaults);
  ASSERT_TRUE(edge);
  // Inside the edge line, where the print itself starts.
  EXPECT_NEAR(*edge, 6.5, 1);
}

// A side standing further out than the edge search reaches, past a label
// whose text shows in a few stretches, is found on the edge the whole side
// shows.
TEST(WideEdge, FindsTheEdgeAlongMostOfTheSidePastText) {
  const Frame print = FrameOf(350, 380, 300, 400);
  cv::Mat sheet = SheetWith(print);
  for (int x = 240; x < 300; x += 9) cv::rectangle(sheet, {x, 600, 4, 12}, cv::Scalar(60), -1);
  Frame off = print;
  off.reach[2] += 45;  // the bottom side 45 pixels out
  const std::optional<WideFind> wide =
      WideEdge(GreySampler(sheet), SideOf(off, 2), kPaper, kDefaults);
  ASSERT_TRUE(wide);
  EXPECT_NEAR(wide->offset, 44.5, 1.5);
  EXPECT_GT(wide->share, 0.8);
}

TEST(AtSheetBorder, TellsASideAlongTheSheetsEdge) {
  const Frame atTop = FrameOf(300, 200, 200, 390);  // its top at y = 5
  EXPECT_TRUE(AtSheetBorder(SideOf(atTop, 0), 700, 800, kDefaults));
  EXPECT_FALSE(AtSheetBorder(SideOf(atTop, 1), 700, 800, kDefaults));
  EXPECT_FALSE(AtSheetBorder(SideOf(FrameOf(300, 400, 200, 300), 0), 700, 800, kDefaults));
}

// A coarse frame a few pixels off on every side and not turned is moved
// onto a print turned by two degrees: its turn fitted, each side on the
// edge, every side straight.
TEST(Refine, MovesACoarseFrameOntoATurnedPrint) {
  const Frame print = FrameOf(350, 400, 300, 400, 2);
  const cv::Mat sheet = SheetWith(print);
  Frame coarse = FrameOf(353, 397, 300, 400);
  coarse.reach = {205, 147, 196, 156};
  const Refined refined = Refine(sheet, PaperMap(sheet), coarse, kDefaults);
  EXPECT_NEAR(Degrees(refined.frame.angle), 2, 0.2);
  const FoundPhoto found = ToFound(refined.frame, sheet.cols, sheet.rows);
  const FoundPhoto truth = ToFound(print, sheet.cols, sheet.rows);
  EXPECT_NEAR(found.Centre.X, truth.Centre.X, 1.5);
  EXPECT_NEAR(found.Centre.Y, truth.Centre.Y, 1.5);
  EXPECT_NEAR(found.Width, truth.Width, 2);
  EXPECT_NEAR(found.Height, truth.Height, 2);
  EXPECT_EQ(refined.sidesWithEdge, 4);
  EXPECT_GT(refined.straightness, 0.9);
}

// A frame round a dark oval, as a head shows, touches its outline only at
// the middle of each side: it is measured as far from straight.
TEST(Refine, FindsAnOvalFarFromStraight) {
  cv::Mat sheet = Paper(700, 800, static_cast<int>(kPaper));
  cv::ellipse(sheet, {350, 400}, {150, 200}, 0, 0, 360, cv::Scalar(110), cv::FILLED);
  const Refined refined = Refine(sheet, PaperMap(sheet), FrameOf(350, 400, 300, 400), kDefaults);
  EXPECT_LT(refined.straightness, kDefaults.minStraightness);
}

}  // namespace
}  // namespace zubrelt::finder
