#pragma once

// The line as Tesseract is given it.

#include <opencv2/core.hpp>

#include "modules/label_reader/band.h"

namespace zubrelt::labels {

// White round the line handed to Tesseract, in its pixels.
inline constexpr int kMargin = 16;

struct PreparedLine {
  cv::Mat binary;    // black (0) on white (255), with the margin
  cv::Mat grey;      // the same pixels before the threshold: paper 255, full ink 0
  double scale = 1;  // the line's pixels for each of the strip's
};

// The band cut from the levelled strip with nothing beside it (a
// neighbouring photo's edge or a name's stroke would be ink no character of
// the number accounts for), scaled so its text is `height` pixels tall,
// its paper made white and its ink black, with a white margin.
PreparedLine PrepareLine(const cv::Mat& grey, const Band& band, double height);

}  // namespace zubrelt::labels
