#pragma once

#include <optional>

#include <opencv2/core.hpp>

#include "imaging/contracts/form_entry.h"
#include "modules/form/form_scan.h"

// Registering a page of the class form by its codes where its marks are
// lost: a page enlarged by a printer's "fit to page" and askew on the
// glass puts all four corners past a page-sized scan's edges, while its
// page code and its boxes' codes stay on it. Internal to the form module.

namespace zubrelt::form_code_fit {

struct CodeRegistration {
  form_scan::MmToScan toScan;
  int quarterTurns = 0;  // clockwise, as the page lay
  CodeRead pageCode;
};

// The page laid onto the scan by the page code found in one of the scan's
// corners, turned as the code lies, and refined box code by box code
// outwards from it. Taken only where the page code names a page
// (`request.boxesOf`) and at least two of its boxes' codes are read where
// the fit puts them, every code read then within 1.5 mm of its place:
// a sheet with no page code, or a fit that is wrong, registers nothing.
std::optional<CodeRegistration> RegisterByCodes(const cv::Mat& grey,
                                                const FormPageRequest& request);

}  // namespace zubrelt::form_code_fit
