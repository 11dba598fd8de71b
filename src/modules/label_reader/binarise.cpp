#include "modules/label_reader/binarise.h"

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace zubrelt::labels {
namespace {

// The paper's and the ink's levels in a line: most of a line is paper; its
// darkest pixels are the strokes' cores.
std::pair<double, double> PaperAndInk(const cv::Mat& line) {
  std::vector<uchar> values(line.begin<uchar>(), line.end<uchar>());
  if (values.empty()) return {255, 0};
  auto at = [&](double share) {
    const auto n = values.begin() + static_cast<std::ptrdiff_t>(double(values.size() - 1) * share);
    std::nth_element(values.begin(), n, values.end());
    return double(*n);
  };
  return {at(0.75), at(0.02)};
}

}  // namespace

PreparedLine PrepareLine(const cv::Mat& grey, const Band& band, double height) {
  const cv::Rect keep = cv::Rect(band.left - 1, band.top - 1, band.Width() + 2, band.Height() + 2) &
                        cv::Rect(0, 0, grey.cols, grey.rows);
  PreparedLine line;
  line.scale = std::clamp(height / std::max(1, band.Height()), 0.2, 8.0);
  cv::Mat scaled;
  cv::resize(grey(keep), scaled, cv::Size(), line.scale, line.scale,
             line.scale > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
  // Paper to white and the strokes' cores to black, so a light print reads
  // as a dark one; the threshold then halves the difference by Otsu's rule.
  const auto [paper, ink] = PaperAndInk(scaled);
  const double span = std::max(1.0, paper - ink);
  scaled.convertTo(line.grey, CV_8U, 255 / span, -ink * 255 / span);
  cv::threshold(line.grey, line.binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  cv::copyMakeBorder(line.binary, line.binary, kMargin, kMargin, kMargin, kMargin,
                     cv::BORDER_CONSTANT, cv::Scalar(255));
  cv::copyMakeBorder(line.grey, line.grey, kMargin, kMargin, kMargin, kMargin, cv::BORDER_CONSTANT,
                     cv::Scalar(255));
  return line;
}

}  // namespace zubrelt::labels
