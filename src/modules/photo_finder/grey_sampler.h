#pragma once

#include <algorithm>

#include <opencv2/core.hpp>

// Reading the full-size sheet's grey, pixel by pixel, where the edges are
// measured: on a few thousand pixels a photo, so the reading is kept inline.

namespace zubrelt::finder {

// The grey of an RGB pixel exactly as OpenCV's RGB2GRAY gives it for 8-bit
// pixels (every colour checked against OpenCV 4.6): its weights in fixed
// point, 15 bits, summing to one, rounded.
inline constexpr int kGreyShift = 15;
inline constexpr int kRedToGrey = 9798, kGreenToGrey = 19235;
inline constexpr int kBlueToGrey = (1 << kGreyShift) - kRedToGrey - kGreenToGrey;

inline int GreyOf(const uchar* rgb) {
  return (rgb[0] * kRedToGrey + rgb[1] * kGreenToGrey + rgb[2] * kBlueToGrey +
          (1 << (kGreyShift - 1))) >>
         kGreyShift;
}

// Reads the full-size sheet's grey. A colour sheet is read where it lies,
// each pixel weighed into grey as it is read: a grey copy of the whole sheet
// would take a third of its memory again.
class GreySampler {
 public:
  explicit GreySampler(const cv::Mat& sheet) : sheet_(sheet), colour_(sheet.channels() == 3) {}
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < sheet_.cols && y < sheet_.rows; }
  // Beyond the sheet, the nearest pixel on it: a profile crossing the
  // sheet's edge sees whatever lies at the edge continue.
  int AtClamped(int x, int y) const {
    return At(std::clamp(x, 0, sheet_.cols - 1), std::clamp(y, 0, sheet_.rows - 1));
  }
  int At(int x, int y) const {
    const uchar* row = sheet_.ptr<uchar>(y);
    return colour_ ? GreyOf(row + 3 * x) : row[x];
  }
  int Width() const { return sheet_.cols; }
  int Height() const { return sheet_.rows; }

 private:
  const cv::Mat& sheet_;
  bool colour_;
};

// Rounds a sheet coordinate to the nearest pixel. Cheaper than lround, and
// as good for every place on the sheet; places far off it are clamped anyway.
inline int Nearest(double v) { return static_cast<int>(v + 0.5); }

}  // namespace zubrelt::finder
