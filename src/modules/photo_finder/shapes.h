#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "modules/photo_finder/evidence.h"
#include "modules/photo_finder/finder_parameters.h"
#include "modules/photo_finder/frame.h"

// The finder's second stage: the shapes on the evidence that may be photos,
// and the rectangle of each in sheet pixels.

namespace zubrelt::finder {

using Shape = std::vector<cv::Point>;

// The shapes on the small sheet that may be photos: the broad filled
// shapes, the pieces either side of a clear band of paper across one, and
// every outline as drawn, which keeps a white photo whole when its inside
// did not fill. Shapes too small for CoarseFrame to take are left out.
std::vector<Shape> CandidateShapes(const Evidence& evidence, const FinderParameters& p);

// A shape's rectangle in working pixels, its own horizontal within 45
// degrees of the sheet's; nothing when it is no photo's size.
std::optional<Frame> CoarseFrame(const Shape& shape, const FinderParameters& p);

// The places a subject may stand in, each a connected blob of broad ink, as
// OpenCV's stats of them (one row a blob, the background first). A head and
// the shoulders below it parted at a pale neck are one blob.
cv::Mat SubjectBlobs(const cv::Mat& broadInk, const FinderParameters& p);

}  // namespace zubrelt::finder
