#pragma once

#include <optional>

#include <opencv2/core.hpp>

#include "modules/photo_finder/finder_parameters.h"
#include "modules/photo_finder/frame.h"
#include "modules/photo_finder/grey_sampler.h"

// A label printed close under or over a photo is often taken in with it by
// the refinement: its side then lies on the label's far edge. This stage
// finds the label inside such a side and moves the side back onto the
// print's edge.

namespace zubrelt::finder {

// How far the side stands beyond the print when a printed label was taken
// in with it: from the side inwards, a line of text (dark strokes, mostly
// paper), then a band of bare paper across the whole side, then the print.
// Gives the print's edge, measured inwards from the side; nothing when the
// side does not end in a label so parted from what it holds. `paper` is the
// paper's grey by the label, `depth` the frame's size across the side.
std::optional<double> LabelBeyond(const GreySampler& grey, const Side& side, double paper,
                                  double depth, const FinderParameters& p);

// The frame without a label taken in beyond its top or bottom side: labels
// are printed under or over a photo. `sheet` is the working sheet,
// `paperLevel` the paper's grey at evidence size.
Frame WithoutLabels(const cv::Mat& sheet, const cv::Mat& paperLevel, Frame f,
                    const FinderParameters& p);

}  // namespace zubrelt::finder
