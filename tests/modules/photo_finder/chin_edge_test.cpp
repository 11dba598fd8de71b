#include "modules/photo_finder/chin_edge.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

// The chin's edge on a drawn face: lit skin above a fall to the shade under
// the chin, the skin's share above the fall set row by row. The edge the
// rules judge by lies half way down the fall; it is sure only under as much
// lit skin as counts as skin seen, since a fall under little of it may be
// the mouth's or a shadow's on skin a coloured light keeps from matching
// the cheeks'. The edge cuts without rules are trimmed by stays where it
// always was.

namespace zubrelt {
namespace {

const Skin kSkin{180, 150, 110};
const cv::Rect2d kFace(20, 20, 100, 100);
constexpr int kFallRow = 130;  // the first row of shade

struct Drawn {
  cv::Mat grey;
  cv::Mat ycrcb;
};

// Skin down to kFallRow, `litShare` of each of its rows in the skin's own
// colour and the rest as bright but redder (no lit skin); shade below it.
Drawn DrawFace(double litShare) {
  Drawn d{cv::Mat(200, 140, CV_8UC1, cv::Scalar(0)), cv::Mat(200, 140, CV_8UC3)};
  for (int y = 0; y < d.grey.rows; ++y) {
    for (int x = 0; x < d.grey.cols; ++x) {
      const bool skin = y < kFallRow;
      const bool matching = (x % 20) < std::lround(20 * litShare);
      const uchar grey = skin ? 180 : 80;
      d.grey.at<uchar>(y, x) = grey;
      d.ycrcb.at<cv::Vec3b>(y, x) = cv::Vec3b(grey, uchar(skin && !matching ? 175 : 150), 110);
    }
  }
  return d;
}

TEST(ChinEdgeTest, AnEdgeUnderLittleLitSkinIsAsUnsureAsTheBoxsPrior) {
  const struct {
    double litShare;
    bool sure;
  } cases[] = {
      {.litShare = 1.0, .sure = true},
      {.litShare = 0.5, .sure = true},
      {.litShare = 0.2, .sure = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("lit share " + std::to_string(c.litShare));
    const Drawn d = DrawFace(c.litShare);
    const ChinEdges edges = FindChinEdge(d.grey, d.ycrcb, kSkin, kFace);
    ASSERT_TRUE(edges.found.has_value());
    ASSERT_TRUE(edges.kept.has_value());
    // Half way down the step from the skin's grey to the shade's.
    EXPECT_EQ(edges.found->at, kFallRow);
    if (c.sure) {
      EXPECT_LE(edges.found->spread, 0.05 * kFace.height);
    } else {
      EXPECT_GE(edges.found->spread, kChinSpread * kFace.height);
    }
    // The best-scoring row, as cuts without rules have always been trimmed.
    EXPECT_EQ(edges.kept->at, kFallRow - 1);
  }
}

}  // namespace
}  // namespace zubrelt
