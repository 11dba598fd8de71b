#include "modules/form/form_marks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace zubrelt::form_marks {

namespace {

// The marks are searched at this resolution, whatever the scan's.
constexpr double kSearchPixelsPerMm = 5;
// How far in from a scan's corner a mark may lie: 8 mm in, the page
// printed at 90 % about its centre and turned 5 degrees.
constexpr double kSearchMm = 50;
// Darker than this is ink; the tint's lines are thinner than the opening
// below and vanish with the frames and the texts.
constexpr int kInk = 120;
constexpr double kOpeningMm = 1.0;
// The page's scale may be 90-105 % of the scan's and the page 5 degrees
// askew: the figures' bounds allow for both.
constexpr double kLeastScale = 0.82;
constexpr double kGreatestScale = 1.15;
// A fitted page whose marks miss their places by more than this is refused.
constexpr double kMostMissMm = 1.5;
// A fitted page turned further than this from its quarter turn is refused:
// it lies 5 degrees askew at most.
constexpr double kMostSkewDegrees = 6;
// A mark's bounds this near the scan's edge, or beyond it, were cut off by
// it.
constexpr double kEdgeMm = 1;
// The page's marks clockwise from the top-left, as the request's marks
// (top-left, top-right, bottom-left, bottom-right) hold them.
constexpr std::array<std::size_t, 4> kClockwiseMark{0, 1, 3, 2};

struct Blob {
  cv::Rect bounds;
  int area = 0;
  int label = 0;
};

// The scan's pixels a millimetre, from the scan's longer side being the
// page's.
double ScanPixelsPerMm(cv::Size scan, const FormPageRequest& request) {
  return std::max(scan.width, scan.height) / std::max(request.pageWidth, request.pageHeight);
}

cv::Point2d ScanCorner(int corner, cv::Size scan) {
  const double right = scan.width;
  const double bottom = scan.height;
  const std::array<cv::Point2d, 4> corners{{{0, 0}, {right, 0}, {right, bottom}, {0, bottom}}};
  return corners[static_cast<std::size_t>(corner)];
}

bool Within(double value, double expected) {
  return value >= expected * kLeastScale && value <= expected * kGreatestScale;
}

// An L: about the arm's length across both ways, filled about as much as
// two arms fill their square.
bool IsBend(const Blob& blob, const FormPageRequest& request, double pixelsPerMm, cv::Size search) {
  // A mark cut by the scan's edge would put its corner wrong.
  if (blob.bounds.x == 0 || blob.bounds.y == 0 || blob.bounds.br().x == search.width ||
      blob.bounds.br().y == search.height) {
    return false;
  }
  const double arm = request.marks[0].width * pixelsPerMm;
  const double line = request.markLine * pixelsPerMm;
  const double area = 2 * arm * line - line * line;
  const double fill = blob.area / static_cast<double>(blob.bounds.area());
  return Within(blob.bounds.width, arm) && Within(blob.bounds.height, arm) &&
         blob.area >= area * 0.6 && blob.area <= area * 1.5 && fill > 0.12 && fill < 0.5;
}

bool IsKey(const Blob& blob, const FormPageRequest& request, double pixelsPerMm) {
  const double side = request.key.width * pixelsPerMm;
  const double fill = blob.area / static_cast<double>(blob.bounds.area());
  return blob.bounds.width >= side * 0.75 && blob.bounds.width <= side * 1.4 &&
         blob.bounds.height >= side * 0.75 && blob.bounds.height <= side * 1.4 && fill > 0.6;
}

// The search area of one corner at the search resolution, its ink opened.
cv::Mat CornerInk(const cv::Mat& grey, const cv::Rect& area, double shrink) {
  cv::Mat small;
  cv::resize(grey(area), small, cv::Size(), shrink, shrink, cv::INTER_AREA);
  cv::Mat ink;
  cv::threshold(small, ink, kInk, 255, cv::THRESH_BINARY_INV);
  const int side = std::max(3, static_cast<int>(std::lround(kOpeningMm * kSearchPixelsPerMm)));
  cv::morphologyEx(ink, ink, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side)));
  return ink;
}

std::vector<Blob> BlobsOf(const cv::Mat& ink, cv::Mat& labels) {
  cv::Mat stats;
  cv::Mat centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<Blob> blobs;
  for (int i = 1; i < count; ++i) {
    blobs.push_back(
        {cv::Rect(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                  stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT)),
         stats.at<int>(i, cv::CC_STAT_AREA), i});
  }
  return blobs;
}

// The L's outer corner: the corner of its least enclosing rectangle nearest
// the scan's corner.
cv::Point2d OuterCorner(const cv::Mat& labels, const Blob& blob, cv::Point2d towards) {
  std::vector<cv::Point> points;
  for (int y = blob.bounds.y; y < blob.bounds.br().y; ++y) {
    for (int x = blob.bounds.x; x < blob.bounds.br().x; ++x) {
      if (labels.at<int>(y, x) == blob.label) points.emplace_back(x, y);
    }
  }
  std::array<cv::Point2f, 4> corners;
  cv::minAreaRect(points).points(corners.data());
  cv::Point2d best = corners[0];
  for (const cv::Point2f& corner : corners) {
    if (cv::norm(cv::Point2d(corner) - towards) < cv::norm(best - towards)) best = corner;
  }
  return best;
}

// The page's axes lie along the scan's as `quarterTurns` turns them, give
// or take the skew.
bool LiesAsTurned(const form_scan::MmToScan& fitted, int quarterTurns) {
  const double angle = std::atan2(fitted(1, 0), fitted(0, 0)) * 180 / std::numbers::pi;
  return std::abs(std::remainder(angle - quarterTurns * 90.0, 360.0)) <= kMostSkewDegrees;
}

// Whether the fit puts a mark where the scan's edge cuts it, so that no
// search could have found it there.
bool CutByEdge(const form_scan::MmToScan& fitted, const FormRectMm& mark, cv::Size scan) {
  const double edge = kEdgeMm * form_scan::PixelsPerMm(fitted);
  for (const cv::Point2d corner :
       {cv::Point2d(mark.left, mark.top), cv::Point2d(mark.left + mark.width, mark.top),
        cv::Point2d(mark.left, mark.top + mark.height),
        cv::Point2d(mark.left + mark.width, mark.top + mark.height)}) {
    const cv::Point2d at = form_scan::ToScan(fitted, corner);
    if (at.x < edge || at.y < edge || at.x > scan.width - edge || at.y > scan.height - edge) {
      return true;
    }
  }
  return false;
}

}  // namespace

CornerMarks FindCornerMarks(const cv::Mat& grey, const FormPageRequest& request) {
  CornerMarks found;
  const cv::Size scan = grey.size();
  const double scanPerMm = ScanPixelsPerMm(scan, request);
  const double shrink = std::min(1.0, kSearchPixelsPerMm / scanPerMm);
  const double searchPerMm = scanPerMm * shrink;
  const int reach = std::min({static_cast<int>(kSearchMm * scanPerMm), scan.width, scan.height});
  for (int corner = 0; corner < 4; ++corner) {
    const cv::Point2d at = ScanCorner(corner, scan);
    const cv::Rect area(at.x > 0 ? scan.width - reach : 0, at.y > 0 ? scan.height - reach : 0,
                        reach, reach);
    cv::Mat labels;
    const cv::Mat ink = CornerInk(grey, area, shrink);
    const std::vector<Blob> blobs = BlobsOf(ink, labels);
    const cv::Point2d towards = (at - cv::Point2d(area.tl())) * shrink;
    std::optional<cv::Point2d> bend;
    for (const Blob& blob : blobs) {
      if (!IsBend(blob, request, searchPerMm, ink.size())) continue;
      const cv::Point2d outer = OuterCorner(labels, blob, towards);
      if (!bend || cv::norm(outer - towards) < cv::norm(*bend - towards)) bend = outer;
    }
    if (!bend) continue;
    found.bends[static_cast<std::size_t>(corner)] = *bend / shrink + cv::Point2d(area.tl());
    // The key square's centre lies as far from the L's outer corner as on
    // the page.
    const FormRectMm& mark = request.marks[3];
    const double keyReach =
        std::hypot(mark.left + mark.width - request.key.left - request.key.width / 2,
                   mark.top + mark.height - request.key.top - request.key.height / 2) *
        searchPerMm;
    for (const Blob& blob : blobs) {
      const cv::Point2d centre = (blob.bounds.tl() + blob.bounds.br()) / 2;
      if (IsKey(blob, request, searchPerMm) &&
          std::abs(cv::norm(centre - *bend) - keyReach) < keyReach * 0.3) {
        found.keyCorner = corner;
      }
    }
  }
  return found;
}

std::optional<form_scan::MmToScan> PageOnScan(const CornerMarks& marks, int quarterTurns,
                                              const FormPageRequest& request, cv::Size scan) {
  const auto& m = request.marks;
  // The outer corners of the page's marks, clockwise from the top-left.
  const std::array<cv::Point2d, 4> page{{{m[0].left, m[0].top},
                                         {m[1].left + m[1].width, m[1].top},
                                         {m[3].left + m[3].width, m[3].top + m[3].height},
                                         {m[2].left, m[2].top + m[2].height}}};
  std::array<std::optional<cv::Point2d>, 4> scanPoints;
  int seen = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    scanPoints[i] = marks.bends[(i + static_cast<std::size_t>(quarterTurns)) % 4];
    seen += scanPoints[i] ? 1 : 0;
  }
  // A page askew on the glass may lose two opposite corners to the scan's
  // edges; two marks then fix it as the page lies, turned and scaled alike
  // both ways.
  const auto fitted = seen == 2 ? form_scan::FitSimilarity(scanPoints, page)
                                : form_scan::FitAffine(scanPoints, page);
  // A mirrored fit is no page lying on the glass, nor one turned further
  // than a page lies askew.
  if (!fitted || cv::determinant(fitted->get_minor<2, 2>(0, 0)) <= 0 ||
      !LiesAsTurned(*fitted, quarterTurns)) {
    return std::nullopt;
  }
  // Every mark where the fit puts it, and the page about the scan's size.
  for (std::size_t i = 0; i < 4; ++i) {
    if (scanPoints[i] && cv::norm(form_scan::ToScan(*fitted, page[i]) - *scanPoints[i]) >
                             kMostMissMm * form_scan::PixelsPerMm(*fitted)) {
      return std::nullopt;
    }
    // Two marks fit any page: the two lost must lie where the scan's edge
    // cut them off, not where a print or a smear covers them.
    if (seen == 2 && !scanPoints[i] && !CutByEdge(*fitted, m[kClockwiseMark[i]], scan)) {
      return std::nullopt;
    }
  }
  const double scale = form_scan::PixelsPerMm(*fitted) / ScanPixelsPerMm(scan, request);
  if (scale < kLeastScale || scale > kGreatestScale) return std::nullopt;
  return fitted;
}

}  // namespace zubrelt::form_marks
