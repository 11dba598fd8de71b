/*
 * Fits and applies the affine map from page millimetres to scan pixels. FitAffine or FitSimilarity
 * builds the map from up to four optional point pairs, matched by index. ToScan then carries
 * single points through it, and UprightCrop resamples a page rectangle along it. The functions
 * share no state, and both fits report unusable points as an empty optional.
 */
#include "modules/form/form_scan.h"

#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace zubrelt::form_scan {

cv::Point2d ToScan(const MmToScan& toScan, cv::Point2d mm) {
  return {toScan(0, 0) * mm.x + toScan(0, 1) * mm.y + toScan(0, 2),
          toScan(1, 0) * mm.x + toScan(1, 1) * mm.y + toScan(1, 2)};
}

double PixelsPerMm(const MmToScan& toScan) {
  // Each column of the matrix is the scan step for one millimetre along a page axis: a column (3,
  // 4) gives 5 pixels.
  const double across = std::hypot(toScan(0, 0), toScan(1, 0));
  const double down = std::hypot(toScan(0, 1), toScan(1, 1));
  return (across + down) / 2;
}

cv::Mat UprightCrop(const cv::Mat& grey, const MmToScan& toScan, const FormRectMm& rect,
                    double pixelsPerMm) {
  // Rounding changes the crop's extent, not its scale: 10.3 mm at 4 pixels per mm gives 41 pixels.
  // At least one pixel keeps the size valid for warpAffine.
  const int width = std::max(1, static_cast<int>(std::lround(rect.width * pixelsPerMm)));
  const int height = std::max(1, static_cast<int>(std::lround(rect.height * pixelsPerMm)));
  // Crop pixel (u, v) is the page's (left + u / r, top + v / r); a pixel's
  // centre is half a pixel in.
  const double step = 1.0 / pixelsPerMm;
  const double left = rect.left + step / 2;
  const double top = rect.top + step / 2;
  const cv::Matx23d cropToScan(toScan(0, 0) * step, toScan(0, 1) * step,
                               toScan(0, 0) * left + toScan(0, 1) * top + toScan(0, 2),
                               toScan(1, 0) * step, toScan(1, 1) * step,
                               toScan(1, 0) * left + toScan(1, 1) * top + toScan(1, 2));
  cv::Mat crop;
  // The matrix already runs from crop to scan, so WARP_INVERSE_MAP stops OpenCV inverting it
  // first.
  cv::warpAffine(grey, crop, cv::Mat(cropToScan), cv::Size(width, height),
                 cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(255));
  return crop;
}

std::optional<MmToScan> FitAffine(const std::array<std::optional<cv::Point2d>, 4>& scan,
                                  const std::array<cv::Point2d, 4>& page) {
  // The normal equations of x' = a x + b y + c (and y' alike).
  cv::Matx33d normal = cv::Matx33d::zeros();
  cv::Vec3d rightX(0, 0, 0);
  cv::Vec3d rightY(0, 0, 0);
  int points = 0;
  for (std::size_t i = 0; i < scan.size(); ++i) {
    if (!scan[i]) continue;
    const cv::Vec3d row(page[i].x, page[i].y, 1);
    normal += row * row.t();
    rightX += row * scan[i]->x;
    rightY += row * scan[i]->y;
    ++points;
  }
  if (points < 3) return std::nullopt;
  cv::Vec3d across;
  cv::Vec3d down;
  // Both solves share one matrix; points on one line make it singular, and LU then returns false.
  if (!cv::solve(normal, rightX, across, cv::DECOMP_LU) ||
      !cv::solve(normal, rightY, down, cv::DECOMP_LU)) {
    return std::nullopt;
  }
  return MmToScan(across[0], across[1], across[2], down[0], down[1], down[2]);
}

std::optional<MmToScan> FitSimilarity(const std::array<std::optional<cv::Point2d>, 4>& scan,
                                      const std::array<cv::Point2d, 4>& page) {
  std::vector<std::size_t> given;
  for (std::size_t i = 0; i < scan.size(); ++i) {
    if (scan[i]) given.push_back(i);
  }
  if (given.size() != 2) return std::nullopt;
  // As complex numbers, scan = a page + b: a turns and scales.
  const cv::Point2d pageStep = page[given[1]] - page[given[0]];
  const cv::Point2d scanStep = *scan[given[1]] - *scan[given[0]];
  const double length = pageStep.dot(pageStep);
  if (length <= 0) return std::nullopt;
  // This is scanStep / pageStep as complex numbers: steps (10, 0) and (0, 20) give 0 and 2, a
  // quarter turn at double size.
  const double real = (scanStep.x * pageStep.x + scanStep.y * pageStep.y) / length;
  const double imaginary = (scanStep.y * pageStep.x - scanStep.x * pageStep.y) / length;
  const cv::Point2d from = page[given[0]];
  const cv::Point2d to = *scan[given[0]];
  // The offset is to - a * from, so the first point lands exactly on its scan point.
  return MmToScan(real, -imaginary, to.x - (real * from.x - imaginary * from.y), imaginary, real,
                  to.y - (imaginary * from.x + real * from.y));
}

}  // namespace zubrelt::form_scan
