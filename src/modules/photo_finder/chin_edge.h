#pragma once

#include <cmath>
#include <optional>

#include <opencv2/core.hpp>

// The chin's edge in a face the detectors framed: where the face's lit skin
// ends below the mouth, with how sure that is. Apart from the detectors, so
// that its rules can be read and tried on their own.

namespace zubrelt {

// Where the chin lies in the detectors' merged box when no edge is found,
// in the box's heights from its top (the median over the benchmark's
// labelled faces), and how far from it a chin may lie.
inline constexpr double kChinInBox = 1.04;
inline constexpr double kChinSpread = 0.35;

// The face's own skin, as its cheeks and nose show it under the eyes: the
// median of each YCrCb channel there, and how far a pixel's may stray from it
// for the pixel to count as lit skin.
struct Skin {
  double y = 0, cr = 0, cb = 0;

  bool Lit(const cv::Vec3b& p) const {
    return std::abs(p[0] - y) < 0.22 * y + 12 && std::abs(p[1] - cr) < 9 && std::abs(p[2] - cb) < 9;
  }
};

// The skin's median under the eyes of the face in `face`, from the reduced
// copy in YCrCb; null when too little of it lies inside the picture.
std::optional<Skin> SampleSkin(const cv::Mat& ycrcb, const cv::Rect2d& face);

// The chin's edge, and how far from it the chin may lie: the farthest rival
// edge, none when the best stands alone; the prior's own spread when no row
// falls enough to be an edge.
struct ChinEdge {
  double at = 0;
  double spread = 0;
};

// The chin's edge by each rule: the one cuts without rules are trimmed by,
// and the one the rules judge by. Null where no row scores.
struct ChinEdges {
  std::optional<ChinEdge> kept;
  std::optional<ChinEdge> found;
};

// Both edges in the face's middle below the mouth, in the reduced copy's
// rows; `grey` and `ycrcb` are that copy.
ChinEdges FindChinEdge(const cv::Mat& grey, const cv::Mat& ycrcb, const Skin& skin,
                       const cv::Rect2d& face);

}  // namespace zubrelt
