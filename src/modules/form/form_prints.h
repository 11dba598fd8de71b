#pragma once

#include <optional>

#include <opencv2/core.hpp>

#include "imaging/contracts/form_entry.h"
#include "modules/form/form_scan.h"

// The print glued in a box, found against the box's tint: the hatch's
// lines at their one known direction and pitch, which no print has, so a
// white print on the white paper's tint is found as surely as a blue one.
// Internal to the form module.

namespace zubrelt::form_prints {

// The tint's lines: x + y = const on the page, this far apart across them.
inline constexpr double kTintPitchMm = 1.0;

// The print in the box, or nothing for an empty box.
std::optional<FormPrint> FindPrint(const cv::Mat& grey, const form_scan::MmToScan& toScan,
                                   const FormBoxCells& box);

// Which pixels of an upright crop at `pixelsPerMm` show the tint (255) and
// which do not (0).
cv::Mat TintMask(const cv::Mat& crop, double pixelsPerMm);

}  // namespace zubrelt::form_prints
