#pragma once

#include <array>
#include <optional>

#include <opencv2/core.hpp>

#include "imaging/contracts/form_entry.h"
#include "modules/form/form_scan.h"

// Finding the class form's corner marks on a scan: the page however it was
// turned, skewed and scaled. Internal to the form module.

namespace zubrelt::form_marks {

// What each of the scan's corners held: top-left, top-right, bottom-right,
// bottom-left of the scan as it lies (clockwise).
struct CornerMarks {
  // The outer corner of the L found there, in scan pixels.
  std::array<std::optional<cv::Point2d>, 4> bends;
  // The corner whose L has the key square in its bend.
  std::optional<int> keyCorner;
};

CornerMarks FindCornerMarks(const cv::Mat& grey, const FormPageRequest& request);

// The page laid onto the scan with its top-left corner in scan corner
// `quarterTurns` (the page turned that many quarters clockwise), and no
// further than 6 degrees askew; nothing when they do not lie as the page's
// do. Three or four marks fit it; two only where the scan's edge cut the
// other two off.
std::optional<form_scan::MmToScan> PageOnScan(const CornerMarks& marks, int quarterTurns,
                                              const FormPageRequest& request, cv::Size scan);

}  // namespace zubrelt::form_marks
