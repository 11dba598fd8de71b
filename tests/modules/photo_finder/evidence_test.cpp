#include "modules/photo_finder/evidence.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "modules/photo_finder/stage_fixture.h"

// The evidence stage on small sheets at evidence size: what it marks as
// printed, as inked, and what it takes the paper's grey to be.

namespace zubrelt::finder {
namespace {

using test::Paper;

constexpr int kPaper = 240;

bool At(const cv::Mat& map, int x, int y) { return map.at<uchar>(y, x) != 0; }

// The edge of white photo paper shows in a scan as a line a few levels
// darker than the paper: it is marked, though nowhere is it ink, and
// neither the paper around it nor the paper inside it is marked.
TEST(MarkEvidence, MarksTheFaintLineOfAPhotosEdgeButNotAsInk) {
  cv::Mat small = Paper(200, 220, kPaper);
  cv::rectangle(small, cv::Rect(50, 40, 90, 120), cv::Scalar(kPaper - 4), 1);
  const Evidence evidence = MarkEvidence(small.clone(), FinderParameters{});
  for (const cv::Point side :
       {cv::Point(95, 40), cv::Point(139, 100), cv::Point(95, 159), cv::Point(50, 100)}) {
    EXPECT_TRUE(At(evidence.marked, side.x, side.y)) << side;
    EXPECT_FALSE(At(evidence.ink, side.x, side.y)) << side;
  }
  EXPECT_FALSE(At(evidence.marked, 95, 100)) << "inside";
  EXPECT_FALSE(At(evidence.marked, 20, 200)) << "outside";
  EXPECT_EQ(cv::countNonZero(evidence.ink), 0);
}

// Printed areas are ink by being darker than the paper, or, on a colour
// scan, by their colour alone: a pale pink is hardly darker than the paper.
TEST(MarkEvidence, InksWhatIsDarkOrColouredAndLeavesThePaper) {
  cv::Mat small(160, 200, CV_8UC3, cv::Scalar(kPaper, kPaper, kPaper - 4));
  cv::rectangle(small, cv::Rect(20, 30, 50, 60), cv::Scalar(90, 90, 90), cv::FILLED);
  cv::rectangle(small, cv::Rect(120, 30, 50, 60), cv::Scalar(250, 215, 215), cv::FILLED);
  const Evidence evidence = MarkEvidence(small, FinderParameters{});
  EXPECT_TRUE(At(evidence.ink, 45, 60)) << "dark";
  EXPECT_TRUE(At(evidence.ink, 145, 60)) << "pink";
  EXPECT_TRUE(At(evidence.marked, 145, 60));
  EXPECT_FALSE(At(evidence.ink, 100, 140)) << "paper";
  EXPECT_FALSE(At(evidence.marked, 100, 140));
}

// A threshold of the struct decides: deeper than the grey's depth, the dark
// block is no ink.
TEST(MarkEvidence, TakesItsInkDepthFromTheParameters) {
  cv::Mat small = Paper(120, 120, kPaper);
  cv::rectangle(small, cv::Rect(30, 30, 50, 50), cv::Scalar(kPaper - 40), cv::FILLED);
  EXPECT_TRUE(At(MarkEvidence(small.clone(), FinderParameters{}).ink, 55, 55));
  EXPECT_FALSE(At(MarkEvidence(small.clone(), FinderParameters{.inkDepth = 60}).ink, 55, 55));
}

// The paper's grey follows uneven light across the sheet, and a tile a
// photo takes up whole takes the sheet's paper rather than the photo's grey.
TEST(PaperLevel, FollowsTheLightAndSkipsATileTakenUpByAPhoto) {
  // Four columns of tiles, each a few levels darker than the one before.
  cv::Mat small(256, 256, CV_8UC1);
  for (int x = 0; x < small.cols; ++x) small.col(x).setTo(cv::Scalar(245 - x / 64 * 5));
  cv::rectangle(small, cv::Rect(128, 128, 64, 64), cv::Scalar(120), cv::FILLED);
  const Evidence evidence = MarkEvidence(test::Noisy(small, 1.5), FinderParameters{});
  ASSERT_EQ(evidence.paperTiles.size(), cv::Size(4, 4));
  const cv::Mat level = PaperLevel(evidence.paperTiles, small.size());
  EXPECT_NEAR(level.at<float>(30, 20), 245, 1);
  EXPECT_NEAR(level.at<float>(30, 235), 230, 1);
  // The sheet's commonest grey, nowhere near the photo's.
  EXPECT_GT(evidence.paperTiles.at<float>(2, 2), 220);
}

// Broad printed areas are what a photo holds; a stroke of text is too thin.
TEST(BroadInkOf, KeepsABroadAreaAndDropsStrokes) {
  cv::Mat ink = cv::Mat::zeros(100, 160, CV_8UC1);
  cv::rectangle(ink, cv::Rect(10, 10, 40, 50), cv::Scalar(255), cv::FILLED);
  for (int x = 80; x < 150; x += 8) cv::line(ink, {x, 20}, {x, 60}, cv::Scalar(255), 2);
  const cv::Mat broad = BroadInkOf(ink, FinderParameters{});
  EXPECT_TRUE(At(broad, 30, 35));
  EXPECT_EQ(cv::countNonZero(broad.colRange(70, 160)), 0);
}

}  // namespace
}  // namespace zubrelt::finder
