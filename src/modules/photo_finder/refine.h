#pragma once

#include <opencv2/core.hpp>

#include "modules/photo_finder/finder_parameters.h"
#include "modules/photo_finder/frame.h"

// The finder's third stage: a coarse rectangle moved onto the photo paper's
// edges, measured on the full-size sheet.

namespace zubrelt::finder {

struct Refined {
  Frame frame;
  int sidesWithEdge = 0;
  // How much of the sides' length shows an edge right on the side, the
  // weakest side counted twice: near 1 for photo paper, low for the outline
  // of a shirt or a head, or for two photos taken as one.
  double straightness = 0;
};

// Fits the photo's turn to the edges found along its sides, moves each side
// onto the edge found along its middle (or further out, past a label or a
// shadow, where the side is not straight), and measures how straight the
// sides then are. `sheet` is the working sheet, `paperLevel` the paper's
// grey at evidence size.
Refined Refine(const cv::Mat& sheet, const cv::Mat& paperLevel, Frame frame,
               const FinderParameters& p);

}  // namespace zubrelt::finder
