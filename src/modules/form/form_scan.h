#pragma once

#include <array>
#include <optional>

#include <opencv2/core.hpp>

#include "imaging/contracts/form_entry.h"

// The form module's view of a scan: grey pixels, the page's millimetres
// mapped onto them, and upright crops of any part of the page. Internal to
// the module (it speaks OpenCV).

namespace zubrelt::form_scan {

// Millimetres on the page to the scan's pixels.
using MmToScan = cv::Matx23d;

cv::Point2d ToScan(const MmToScan& toScan, cv::Point2d mm);

// The scan's pixels a millimetre along the page's axes (the transform's
// mean scale).
double PixelsPerMm(const MmToScan& toScan);

// The part of the page `rect` covers, stood upright at `pixelsPerMm`, the
// scan's edge white. One byte a pixel.
cv::Mat UprightCrop(const cv::Mat& grey, const MmToScan& toScan, const FormRectMm& rect,
                    double pixelsPerMm);

// The least-squares affine map taking each page point to its scan point;
// nothing unless at least three are given.
std::optional<MmToScan> FitAffine(const std::array<std::optional<cv::Point2d>, 4>& scan,
                                  const std::array<cv::Point2d, 4>& page);

// The map turning, scaling and moving the page, never mirroring or
// shearing it, that takes the two page points given to their scan points;
// nothing unless exactly two are given, or they are one point.
std::optional<MmToScan> FitSimilarity(const std::array<std::optional<cv::Point2d>, 4>& scan,
                                      const std::array<cv::Point2d, 4>& page);

}  // namespace zubrelt::form_scan
