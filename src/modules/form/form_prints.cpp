#include "modules/form/form_prints.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace zubrelt::form_prints {

namespace {

// The box is looked at with six pixels to the tint's pitch: the tint's
// 0.3 mm lines stay apart, and a box takes little time.
constexpr double kPixelsPerMm = 6;
// The window the tint is measured over: two of its periods.
constexpr double kWindowMm = 2.2;
// Of a window's variation, the share at the tint's frequency above which it
// is tint (a clean hatch gives about 0.4, a print or a face under 0.05), and
// the least variation that is a hatch at all.
constexpr double kTintShare = 0.12;
constexpr double kLeastVariation = 40;
// The print lies at least 1 mm clear of the frame's line; a band inside the
// line is never taken for it.
constexpr double kRimMm = 0.8;
// Less than this share of the print's area is no print (a smear, a scrap).
constexpr double kLeastPrintShare = 0.35;
// A side this much shorter than the print's runs out of the box.
constexpr double kShortMm = 2;
// A side placed by the print's size is looked for this far either way of
// it, over the middle of its length (this far in from its corners), as
// the step of at least this many grey levels between bands this wide, the
// print's and the paper's; seen further off than the most miss, the print
// is not the size the form is for.
constexpr double kEdgeSearchMm = 2.5;
constexpr double kEdgeInsetMm = 2;
constexpr double kEdgeBandMm = 1;
constexpr double kLeastEdgeStep = 40;
constexpr double kMostEdgeMissMm = 1;

struct PageRect {
  cv::Point2d centre;  // millimetres on the page
  double width = 0;
  double height = 0;
  double angleDegrees = 0;  // clockwise
};

// The largest connected region of `mask`, alone.
cv::Mat LargestRegion(const cv::Mat& mask, int& area) {
  cv::Mat labels;
  cv::Mat stats;
  cv::Mat centroids;
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
  int best = 0;
  area = 0;
  for (int i = 1; i < count; ++i) {
    if (stats.at<int>(i, cv::CC_STAT_AREA) > area) {
      area = stats.at<int>(i, cv::CC_STAT_AREA);
      best = i;
    }
  }
  return labels == best;
}

// The region's least enclosing rectangle on the page, its width the side
// nearest the page's horizontal.
PageRect RegionRect(const cv::Mat& region, const FormRectMm& crop) {
  std::vector<cv::Point> points;
  cv::findNonZero(region, points);
  std::array<cv::Point2f, 4> corners;
  const cv::RotatedRect rect = cv::minAreaRect(points);
  rect.points(corners.data());
  const cv::Point2d first = corners[1] - corners[0];
  const cv::Point2d second = corners[2] - corners[1];
  const bool firstAcross = std::abs(first.x) >= std::abs(first.y);
  cv::Point2d across = firstAcross ? first : second;
  const cv::Point2d down = firstAcross ? second : first;
  if (across.x < 0) across = -across;
  PageRect page;
  page.centre = {crop.left + (rect.center.x + 0.5) / kPixelsPerMm,
                 crop.top + (rect.center.y + 0.5) / kPixelsPerMm};
  page.width = cv::norm(across) / kPixelsPerMm;
  page.height = cv::norm(down) / kPixelsPerMm;
  page.angleDegrees = std::atan2(across.y, across.x) * 180 / std::numbers::pi;
  return page;
}

// A side of the print moved out to the print's size: the middle of that
// side and the way out of the print across it, on the page.
struct PlacedSide {
  cv::Point2d middle;
  cv::Point2d out;
  double length = 0;  // along the side
};

// Moves the side of a short rectangle that lies at the box's edge out to
// the print's length: that side of the print lies over the frame or the
// code, where there is no tint to tell it from. The sides so placed.
std::vector<PlacedSide> Lengthen(PageRect& rect, const FormBoxCells& box) {
  const double turn = rect.angleDegrees * std::numbers::pi / 180;
  const cv::Point2d across(std::cos(turn), std::sin(turn));
  const cv::Point2d down(-std::sin(turn), std::cos(turn));
  const FormRectMm& inside = box.inside;
  const double reach = kRimMm + 1.0;
  std::vector<PlacedSide> placed;
  const auto extend = [&](double& side, double full, const cv::Point2d& axis) {
    if (side >= full - kShortMm) return false;
    const cv::Point2d lowEnd = rect.centre - axis * (side / 2);
    const cv::Point2d highEnd = rect.centre + axis * (side / 2);
    const bool lowAtEdge = lowEnd.x < inside.left + reach || lowEnd.y < inside.top + reach;
    const bool highAtEdge = highEnd.x > inside.left + inside.width - reach ||
                            highEnd.y > inside.top + inside.height - reach;
    if (lowAtEdge == highAtEdge) return false;
    const cv::Point2d out = axis * (highAtEdge ? 1 : -1);
    rect.centre += out * ((full - side) / 2);
    side = full;
    placed.push_back({rect.centre + out * (full / 2), out, 0});
    return true;
  };
  if (extend(rect.width, box.print.width, across)) placed.back().length = rect.height;
  if (extend(rect.height, box.print.height, down)) placed.back().length = rect.width;
  // Where both were placed the first side's middle has moved since; such
  // a print is never sure, and its sides are not looked at.
  return placed;
}

// The median of each row of `crop`.
std::vector<double> RowMedians(const cv::Mat& crop) {
  std::vector<double> medians;
  std::vector<uchar> row;
  for (int y = 0; y < crop.rows; ++y) {
    row.assign(crop.ptr<uchar>(y), crop.ptr<uchar>(y) + crop.cols);
    std::nth_element(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(row.size() / 2),
                     row.end());
    medians.push_back(row[row.size() / 2]);
  }
  return medians;
}

// Whether the print's edge is seen where its size put the side: beyond a
// print over its code lies the paper, whose rows are white for the most
// part even through the code and the texts, where the print's own rows
// (its shoulders, mostly) are not. A print's edge the paper does not show
// (a white shirt on a white backdrop) leaves the side unsure.
bool EdgeSeenAt(const cv::Mat& grey, const form_scan::MmToScan& toScan, const PlacedSide& side) {
  // The crop's x runs along the side, its y out of the print; its origin is
  // the side's middle.
  const cv::Point2d along(-side.out.y, side.out.x);
  const cv::Matx22d linear(toScan(0, 0), toScan(0, 1), toScan(1, 0), toScan(1, 1));
  const cv::Vec2d x = linear * cv::Vec2d(along.x, along.y);
  const cv::Vec2d y = linear * cv::Vec2d(side.out.x, side.out.y);
  const cv::Point2d origin = form_scan::ToScan(toScan, side.middle);
  const form_scan::MmToScan sideFrame(x[0], y[0], origin.x, x[1], y[1], origin.y);
  const double reach = kEdgeSearchMm + kEdgeBandMm;
  const double span = side.length - 2 * kEdgeInsetMm;
  if (span <= 0) return false;
  const cv::Mat crop =
      form_scan::UprightCrop(grey, sideFrame, {-span / 2, -reach, span, 2 * reach}, kPixelsPerMm);
  const std::vector<double> medians = RowMedians(crop);
  const auto band = static_cast<std::ptrdiff_t>(std::lround(kEdgeBandMm * kPixelsPerMm));
  const auto level = [&](std::ptrdiff_t from) {
    std::vector<double> rows(medians.begin() + from, medians.begin() + from + band);
    std::nth_element(rows.begin(), rows.begin() + band / 2, rows.end());
    return rows[static_cast<std::size_t>(band / 2)];
  };
  // The strongest step from print to paper, and where it lies.
  double best = 0;
  std::ptrdiff_t at = 0;
  for (std::ptrdiff_t r = band; r + band <= static_cast<std::ptrdiff_t>(medians.size()); ++r) {
    const double step = level(r) - level(r - band);
    if (step > best) {
      best = step;
      at = r;
    }
  }
  const double offMm = static_cast<double>(at) / kPixelsPerMm - reach;
  return best >= kLeastEdgeStep && std::abs(offMm) <= kMostEdgeMissMm;
}

FormPrint PrintOnScan(const PageRect& rect, const form_scan::MmToScan& toScan, bool runsOut) {
  const double turn = rect.angleDegrees * std::numbers::pi / 180;
  const cv::Point2d across = cv::Point2d(std::cos(turn), std::sin(turn)) * (rect.width / 2);
  const cv::Point2d down = cv::Point2d(-std::sin(turn), std::cos(turn)) * (rect.height / 2);
  const std::array<cv::Point2d, 4> corners{
      {rect.centre - across - down, rect.centre + across - down, rect.centre + across + down,
       rect.centre - across + down}};
  FormPrint print{{}, rect.angleDegrees, runsOut};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const cv::Point2d at = form_scan::ToScan(toScan, corners[i]);
    print.corners[2 * i] = at.x;
    print.corners[2 * i + 1] = at.y;
  }
  return print;
}

// The pixels of an upright crop of `rect` whose page lies past the scan's
// edge (255), where a page enlarged and askew ran off the glass; empty
// when none does.
cv::Mat OffScan(cv::Size scan, const form_scan::MmToScan& toScan, const FormRectMm& rect,
                cv::Size crop) {
  bool any = false;
  for (const cv::Point2d corner :
       {cv::Point2d(rect.left, rect.top), cv::Point2d(rect.left + rect.width, rect.top),
        cv::Point2d(rect.left, rect.top + rect.height),
        cv::Point2d(rect.left + rect.width, rect.top + rect.height)}) {
    const cv::Point2d at = form_scan::ToScan(toScan, corner);
    any = any || at.x < 0 || at.y < 0 || at.x > scan.width || at.y > scan.height;
  }
  if (!any) return {};
  cv::Mat off(crop, CV_8U);
  for (int v = 0; v < crop.height; ++v) {
    for (int u = 0; u < crop.width; ++u) {
      const cv::Point2d at = form_scan::ToScan(
          toScan, {rect.left + (u + 0.5) / kPixelsPerMm, rect.top + (v + 0.5) / kPixelsPerMm});
      const bool out = at.x < 0 || at.y < 0 || at.x > scan.width || at.y > scan.height;
      off.at<uchar>(v, u) = out ? 255 : 0;
    }
  }
  return off;
}

// Whether a corner of the print lies past the scan's edge: the edge cut
// the corner off.
bool CornerPastEdge(const FormPrint& print, cv::Size scan) {
  for (std::size_t i = 0; i < 4; ++i) {
    const double x = print.corners[2 * i];
    const double y = print.corners[2 * i + 1];
    if (x < 0 || y < 0 || x > scan.width || y > scan.height) return true;
  }
  return false;
}

}  // namespace

cv::Mat TintMask(const cv::Mat& crop, double pixelsPerMm) {
  int side = static_cast<int>(std::lround(kWindowMm * pixelsPerMm)) | 1;
  cv::Mat grey;
  crop.convertTo(grey, CV_32F);
  cv::Mat mean;
  cv::boxFilter(grey, mean, CV_32F, cv::Size(side, side));
  const cv::Mat varying = grey - mean;
  // The tint's phase along x + y: one period is the pitch times sqrt 2.
  cv::Mat cosine(side, side, CV_32F);
  cv::Mat sine(side, side, CV_32F);
  const double frequency =
      2 * std::numbers::pi / (kTintPitchMm * std::numbers::sqrt2 * pixelsPerMm);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      cosine.at<float>(y, x) = static_cast<float>(std::cos(frequency * (x + y)) / (side * side));
      sine.at<float>(y, x) = static_cast<float>(std::sin(frequency * (x + y)) / (side * side));
    }
  }
  cv::Mat inPhase;
  cv::Mat quadrature;
  cv::filter2D(varying, inPhase, CV_32F, cosine);
  cv::filter2D(varying, quadrature, CV_32F, sine);
  cv::Mat variation;
  cv::boxFilter(varying.mul(varying), variation, CV_32F, cv::Size(side, side));
  const cv::Mat share = (inPhase.mul(inPhase) + quadrature.mul(quadrature)) / (variation + 1.0f);
  return (share > kTintShare) & (variation > kLeastVariation);
}

std::optional<FormPrint> FindPrint(const cv::Mat& grey, const form_scan::MmToScan& toScan,
                                   const FormBoxCells& box) {
  const cv::Mat crop = form_scan::UprightCrop(grey, toScan, box.inside, kPixelsPerMm);
  cv::Mat bare = TintMask(crop, kPixelsPerMm) == 0;
  const int rim = static_cast<int>(std::lround(kRimMm * kPixelsPerMm));
  cv::rectangle(bare, cv::Rect(0, 0, bare.cols, bare.rows), cv::Scalar(0), 2 * rim);
  // Past the scan's edge is no print, nor tint: what lies there is not
  // seen.
  cv::Mat off = OffScan(grey.size(), toScan, box.inside, crop.size());
  if (!off.empty()) {
    cv::dilate(off, off, cv::Mat(), cv::Point(-1, -1), rim);
    bare.setTo(0, off);
  }
  const cv::Mat round = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5));
  cv::morphologyEx(bare, bare, cv::MORPH_OPEN, round);
  int area = 0;
  const cv::Mat region = LargestRegion(bare, area);
  const double printArea = box.print.width * box.print.height * kPixelsPerMm * kPixelsPerMm;
  if (area < kLeastPrintShare * printArea) return std::nullopt;
  PageRect rect = RegionRect(region, box.inside);
  const std::vector<PlacedSide> placed = Lengthen(rect, box);
  FormPrint print = PrintOnScan(rect, toScan, false);
  // A print running up to the scan's edge, shorter there than its size or
  // with a corner past it, was cut by it: where it ends is not known.
  bool cut = false;
  if (!off.empty()) {
    cv::dilate(off, off, cv::Mat(), cv::Point(-1, -1), 2);
    cut = cv::countNonZero(region & off) > 0 &&
          (rect.width < box.print.width - kShortMm || rect.height < box.print.height - kShortMm ||
           CornerPastEdge(print, grey.size()));
  }
  // A side placed by the print's size alone is sure only where the print's
  // edge is seen there; a print out of its box two ways is not.
  print.runsOutOfBox =
      cut || placed.size() > 1 || (placed.size() == 1 && !EdgeSeenAt(grey, toScan, placed[0]));
  return print;
}

}  // namespace zubrelt::form_prints
