#include "modules/photo_finder/subjects.h"

#include <vector>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "modules/photo_finder/stage_fixture.h"
#include "support/photo_sheet.h"

// Doubts about sure candidates, read on the broad printed areas, and prints
// framed round a subject whose paper's edge barely shows.

namespace zubrelt::finder {
namespace {

using test::Agreement;
using test::FrameOf;
using test::MapsOf;

const FinderParameters kDefaults;

// A frame of 300 by 400 working pixels at (400, 400): at evidence size,
// columns 62 to 137 and rows 50 to 150.
const Frame kFrame = FrameOf(400, 400, 300, 400);

struct RunOnCase {
  const char* name;
  cv::Rect ink;  // broad printed area, at evidence size
  bool runsOn;
};

class RunsOnBeyondASideCase : public ::testing::TestWithParam<RunOnCase> {};

TEST_P(RunsOnBeyondASideCase, SeesASubjectRunOnPastTheFrame) {
  cv::Mat broad = cv::Mat::zeros(220, 220, CV_8UC1);
  broad(GetParam().ink).setTo(255);
  EXPECT_EQ(RunsOnBeyondASide(broad, kFrame, kDefaults), GetParam().runsOn);
}

INSTANTIATE_TEST_SUITE_P(
    BroadInk, RunsOnBeyondASideCase,
    ::testing::Values(
        RunOnCase{.name = "AllInside", .ink = {66, 54, 68, 92}, .runsOn = false},
        // The shirt a head taken for a photo stands on.
        RunOnCase{.name = "OnPastTheBottom", .ink = {70, 100, 60, 100}, .runsOn = true},
        // A neighbour beyond the gap between prints.
        RunOnCase{.name = "ANeighbourBeyondAGap", .ink = {148, 50, 60, 100}, .runsOn = false}),
    [](const ::testing::TestParamInfo<RunOnCase>& each) { return each.param.name; });

struct GapCase {
  const char* name;
  std::vector<cv::Rect> ink;  // at evidence size
  bool spans;
};

class SpansAGapCase : public ::testing::TestWithParam<GapCase> {};

// A box 800 by 400 at the sheet's corner: 200 by 100 at evidence size.
TEST_P(SpansAGapCase, SeesPaperBetweenTwoPrints) {
  cv::Mat broad = cv::Mat::zeros(120, 220, CV_8UC1);
  for (const cv::Rect& r : GetParam().ink) broad(r).setTo(255);
  EXPECT_EQ(SpansAGap(broad, PixelRect{0, 0, 800, 400}, kDefaults), GetParam().spans);
}

INSTANTIATE_TEST_SUITE_P(
    BroadInk, SpansAGapCase,
    ::testing::Values(
        GapCase{.name = "TwoPrints", .ink = {{5, 5, 90, 90}, {100, 5, 95, 90}}, .spans = true},
        GapCase{.name = "OnePrint", .ink = {{5, 5, 190, 90}}, .spans = false},
        // The clear band must leave a print's width either side.
        GapCase{
            .name = "ABandNearTheEnd", .ink = {{5, 5, 10, 90}, {20, 5, 175, 90}}, .spans = false},
        GapCase{.name = "TwoRows", .ink = {{5, 5, 190, 40}, {5, 50, 190, 45}}, .spans = true}),
    [](const ::testing::TestParamInfo<GapCase>& each) { return each.param.name; });

// A white-backdrop print on white paper, its edge a level or two off the
// paper and no shadow: only its subject shows.
class FramedSubjectTest : public ::testing::Test {
 protected:
  FramedSubjectTest() {
    sheets::PhotoPlan print =
        zubrelt::test::PrintedPhoto(400, 450, 0.5, sheets::Backdrop::White, 300, 420);
    print.edgeLine = 3;
    print.shadowStrength = 0;
    sheets::SheetPlan plan = zubrelt::test::SheetPlanOf(800, 900, {print});
    plan.paper = {246, 246, 246};
    plan.noise = 1.5;
    sheet_ = sheets::RenderSheet(plan);
    maps_ = MapsOf(test::GreyOf(sheet_.image));
    truth_ = {sheet_.truth[0].left, sheet_.truth[0].top, sheet_.truth[0].right,
              sheet_.truth[0].bottom};
  }

  sheets::Sheet sheet_;
  SearchMaps maps_;
  PixelRect truth_;
};

TEST_F(FramedSubjectTest, FramesThePrintRoundItsSubjectAsUncertain) {
  const std::vector<Candidate> found = WithSubjects(maps_, {}, kDefaults);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].certainty, Certainty::Uncertain);
  EXPECT_GT(Agreement(found[0].box, truth_), 0.85);
}

// A sure candidate on the subject's shirt alone runs on into the rest of
// it: the print framed round the subject explains it better.
TEST_F(FramedSubjectTest, GivesADoubtedCandidateWayToTheFramedSubject) {
  const Frame shirt = FrameOf(400, 560, 260, 180);
  const Candidate doubted{.frame = shirt,
                          .straightness = 0.8,
                          .box = ToFound(shirt, maps_.full.cols, maps_.full.rows).Box};
  ASSERT_TRUE(RunsOnBeyondASide(maps_.broadInk, shirt, kDefaults));
  const std::vector<Candidate> found = WithSubjects(maps_, {doubted}, kDefaults);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].certainty, Certainty::Uncertain);
  EXPECT_GT(Agreement(found[0].box, truth_), 0.85);
}

}  // namespace
}  // namespace zubrelt::finder
