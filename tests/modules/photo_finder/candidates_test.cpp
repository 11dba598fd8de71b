#include "modules/photo_finder/candidates.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "modules/photo_finder/stage_fixture.h"
#include "support/photo_sheet.h"

// Candidates kept and dropped: a coarse frame refined into a candidate or
// refused, and the overlaps among candidates resolved.

namespace zubrelt::finder {
namespace {

using test::Agreement;
using test::FrameOf;
using test::MapsOf;

const FinderParameters kDefaults;

Candidate At(int left, int top, int right, int bottom, double straightness) {
  return Candidate{
      .frame = FrameOf((left + right) / 2.0, (top + bottom) / 2.0, right - left, bottom - top),
      .straightness = straightness,
      .box = PixelRect{left, top, right, bottom}};
}

struct OverlapCase {
  const char* name;
  std::vector<Candidate> candidates;
  std::vector<PixelRect> kept;  // in the order kept: the straightest first
};

class ResolveOverlapsCase : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(ResolveOverlapsCase, KeepsOneCandidateAPhoto) {
  const OverlapCase& c = GetParam();
  const std::vector<Candidate> kept = ResolveOverlaps(c.candidates, kDefaults);
  std::vector<PixelRect> boxes;
  for (const Candidate& k : kept) boxes.push_back(k.box);
  EXPECT_EQ(boxes, c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, ResolveOverlapsCase,
    ::testing::Values(
        OverlapCase{.name = "TwoPhotosApart",
                    .candidates = {At(0, 0, 300, 400, 0.8), At(400, 0, 700, 400, 0.9)},
                    .kept = {{400, 0, 700, 400}, {0, 0, 300, 400}}},
        OverlapCase{.name = "OnePhotoTwice",
                    .candidates = {At(0, 0, 300, 400, 0.7), At(5, 3, 305, 400, 0.95)},
                    .kept = {{5, 3, 305, 400}}},
        // Straightness within a step: the larger, which holds the whole print.
        OverlapCase{.name = "NearlyAsStraightAndLarger",
                    .candidates = {At(0, 0, 300, 300, 0.92), At(0, 0, 300, 400, 0.88)},
                    .kept = {{0, 0, 300, 400}}},
        // The shirt of a portrait, less straight than its print, is a part of it.
        OverlapCase{.name = "APartOfAPhoto",
                    .candidates = {At(0, 0, 300, 400, 0.9), At(20, 250, 280, 400, 0.55)},
                    .kept = {{0, 0, 300, 400}}},
        // Two straight prints found apart, and the two taken as one.
        OverlapCase{.name = "TwoPhotosTakenAsOne",
                    .candidates = {At(0, 0, 620, 400, 0.95), At(0, 0, 300, 400, 0.9),
                                   At(320, 0, 610, 400, 0.9)},
                    .kept = {{0, 0, 300, 400}, {320, 0, 610, 400}}}),
    [](const ::testing::TestParamInfo<OverlapCase>& each) { return each.param.name; });

class RefineCandidateTest : public ::testing::Test {
 protected:
  // One portrait print at (350, 400), 300 by 400, turned a degree.
  RefineCandidateTest()
      : sheet_(sheets::RenderSheet(zubrelt::test::SheetPlanOf(
            700, 800,
            {zubrelt::test::PrintedPhoto(350, 400, 1, sheets::Backdrop::LightBlue, 300, 400)}))),
        maps_(MapsOf(test::GreyOf(sheet_.image))),
        truth_{sheet_.truth[0].left, sheet_.truth[0].top, sheet_.truth[0].right,
               sheet_.truth[0].bottom} {}

  sheets::Sheet sheet_;
  SearchMaps maps_;
  PixelRect truth_;
};

// A coarse frame a few pixels off the print is refined onto it, sure.
TEST_F(RefineCandidateTest, KeepsAPrintRefinedOntoItsEdges) {
  const std::optional<Candidate> c = RefineCandidate(maps_, FrameOf(354, 396, 312, 410), kDefaults);
  ASSERT_TRUE(c);
  EXPECT_GT(Agreement(c->box, truth_), 0.95);
  EXPECT_GT(c->straightness, kDefaults.minStraightness);
  EXPECT_EQ(c->certainty, Certainty::Sure);
}

// A frame over bare paper holds no broad printed area and shows no edge;
// the print's own frame, with a larger least side than it, is no photo's
// size.
TEST_F(RefineCandidateTest, DropsWhatIsNoPhoto) {
  EXPECT_FALSE(
      RefineCandidate(maps_, FrameOf(350, 400, 300, 400, 0), FinderParameters{.minSide = 500}));
  cv::Mat blank(800, 700, CV_8UC1, cv::Scalar(240));
  EXPECT_FALSE(RefineCandidate(MapsOf(blank), FrameOf(350, 400, 300, 400), kDefaults));
}

TEST_F(RefineCandidateTest, MeasuresTheBroadInkInsideAFrame) {
  EXPECT_GT(BroadInkShare(maps_.broadInk, FrameOf(350, 400, 300, 400, 1), kDefaults), 0.5);
  EXPECT_EQ(BroadInkShare(maps_.broadInk, FrameOf(100, 700, 150, 150), kDefaults), 0);
}

}  // namespace
}  // namespace zubrelt::finder
