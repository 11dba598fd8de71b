#include "modules/form/form_code_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <QImage>
#include <opencv2/imgproc.hpp>

#include "modules/form/form_codes.h"

namespace zubrelt::form_code_fit {

namespace {

// The page code lies within this of the scan's corner nearest the page's
// top-right: 8 mm in and 26 mm along, the page printed at 90 % about its
// centre and turned 5 degrees.
constexpr double kCornerMm = 60;
// Darker than this is ink; a page code of 21 modules at 90 % has at least
// this much of it (a third of its 10.5 mm square at 90 %).
constexpr int kInk = 128;
constexpr double kLeastCodeInkMm2 = 30;
// White laid past the scan's edge, so a code the edge runs close by keeps
// its quiet zone.
constexpr double kPadMm = 4;
// A box's code is located at this resolution, whatever the scan's: four
// pixels a module, each corner to an eighth of a millimetre.
constexpr double kLocatePixelsPerMm = 8;
// A scan's corner is looked at no coarser than this, a 150-dpi scan's
// resolution: the page code's 0.5 mm modules three pixels or so.
constexpr double kCornerPixelsPerMm = 5.5;
// A box's code is looked for this far around its cell, and further the
// further it lies from the codes that placed it: the page code's size
// alone gives the scale to a few per cent.
constexpr double kLeastReachMm = 3;
constexpr double kReachPerMm = 0.06;
// Each code read within this of where the fit puts it.
constexpr double kMostMissMm = 1.5;
// Codes of the page's boxes that must be read where the fit puts them.
constexpr int kLeastBoxCodes = 2;
// As the marks' fit: a page lies 5 degrees askew at most, scaled 90-105 %.
constexpr double kMostSkewDegrees = 6;
constexpr double kLeastScale = 0.82;
constexpr double kGreatestScale = 1.15;
// The versions a page code may take (21 modules and four more a version).
constexpr int kLeastModules = 21;
constexpr int kModulesStep = 4;
constexpr int kQuietModules = 4;

// A page point and where the scan shows it.
struct Match {
  cv::Point2d page;
  cv::Point2d scan;
};

struct Located {
  CodeRead read;
  std::array<cv::Point2d, 4> corners;  // scan pixels, as the code's modules run
  cv::Point2d Centre() const { return (corners[0] + corners[1] + corners[2] + corners[3]) / 4; }
};

cv::Point2d Centre(const FormRectMm& rect) {
  return {rect.left + rect.width / 2, rect.top + rect.height / 2};
}

// The code in `crop`, its corners mapped to the scan by `cropToScan`; a
// thorough look tries the crop turned and scaled down too.
std::optional<Located> LocateIn(const cv::Mat& crop, const cv::Matx23d& cropToScan, bool thorough) {
  const QImage image(crop.data, crop.cols, crop.rows, static_cast<qsizetype>(crop.step),
                     QImage::Format_Grayscale8);
  const CodePlace place = LocateCode(image, thorough);
  if (place.read.kind != CodeKind::QrCode || place.mirrored) return std::nullopt;
  Located located{place.read, {}};
  for (std::size_t i = 0; i < 4; ++i) {
    const cv::Vec3d at(place.corners[i].x(), place.corners[i].y(), 1);
    located.corners[i] = {cropToScan.row(0).dot(at.t()), cropToScan.row(1).dot(at.t())};
  }
  return located;
}

// The code in the square of the scan's corner `corner` (clockwise from the
// top-left), white past the scan's edges.
std::optional<Located> CodeInCorner(const cv::Mat& grey, int corner, double scanPerMm) {
  const int reach = std::min({static_cast<int>(kCornerMm * scanPerMm), grey.cols, grey.rows});
  const bool right = corner == 1 || corner == 2;
  const bool bottom = corner >= 2;
  const cv::Rect area(right ? grey.cols - reach : 0, bottom ? grey.rows - reach : 0, reach, reach);
  // Shrunk by a whole factor only, which costs little, to no less than
  // the resolution codes are located at (a 150-dpi scan is taken as it is).
  const int factor = std::max(1, static_cast<int>(scanPerMm / kCornerPixelsPerMm));
  const double zoom = 1.0 / factor;
  cv::Mat small = grey(area);
  if (factor > 1) cv::resize(grey(area), small, cv::Size(), zoom, zoom, cv::INTER_AREA);
  // Half a page code's modules are dark: a corner with less ink holds
  // none, and a sheet that is no form pays little more than the look.
  const double perMm = scanPerMm * zoom;
  if (cv::countNonZero(small < kInk) < kLeastCodeInkMm2 * perMm * perMm) return std::nullopt;
  const int pad = static_cast<int>(std::lround(kPadMm * perMm));
  cv::Mat padded;
  cv::copyMakeBorder(small, padded, bottom ? 0 : pad, bottom ? pad : 0, right ? 0 : pad,
                     right ? pad : 0, cv::BORDER_CONSTANT, cv::Scalar(255));
  const double left = area.x - (right ? 0 : pad / zoom);
  const double top = area.y - (bottom ? 0 : pad / zoom);
  // The page code has about three pixels a module here or more, and its
  // quiet zone: one look finds it.
  return LocateIn(padded, cv::Matx23d(1 / zoom, 0, left, 0, 1 / zoom, top), false);
}

// The least-squares map turning, scaling and moving the page, never
// mirroring or shearing it, that takes the page points to the scan's.
std::optional<form_scan::MmToScan> FitSimilarity(const std::vector<Match>& matches) {
  if (matches.size() < 2) return std::nullopt;
  cv::Point2d pageMean(0, 0);
  cv::Point2d scanMean(0, 0);
  for (const Match& m : matches) {
    pageMean += m.page;
    scanMean += m.scan;
  }
  pageMean /= static_cast<double>(matches.size());
  scanMean /= static_cast<double>(matches.size());
  // As complex numbers about the means, scan = a page: a turns and scales.
  double real = 0;
  double imaginary = 0;
  double length = 0;
  for (const Match& m : matches) {
    const cv::Point2d p = m.page - pageMean;
    const cv::Point2d s = m.scan - scanMean;
    real += s.x * p.x + s.y * p.y;
    imaginary += s.y * p.x - s.x * p.y;
    length += p.dot(p);
  }
  if (length <= 0) return std::nullopt;
  real /= length;
  imaginary /= length;
  return form_scan::MmToScan(real, -imaginary,
                             scanMean.x - (real * pageMean.x - imaginary * pageMean.y), imaginary,
                             real, scanMean.y - (imaginary * pageMean.x + real * pageMean.y));
}

// The page as a page code of `modules` lying as `code` puts it: its centre
// on the cell's, its top edge along the code's.
std::optional<form_scan::MmToScan> FromPageCode(const Located& code, const FormPageRequest& request,
                                                int modules) {
  const double half = modules * request.codeModule / 2;
  const cv::Point2d centre = Centre(request.pageCodeCell);
  const std::array<cv::Point2d, 4> square{{{centre.x - half, centre.y - half},
                                           {centre.x + half, centre.y - half},
                                           {centre.x + half, centre.y + half},
                                           {centre.x - half, centre.y + half}}};
  std::vector<Match> matches;
  for (std::size_t i = 0; i < 4; ++i) matches.push_back({square[i], code.corners[i]});
  return FitSimilarity(matches);
}

// The page's turn on the glass, or nothing when it lies further askew than
// a page does, or scaled beyond a printer's "fit to page".
std::optional<int> TurnOf(const form_scan::MmToScan& fitted, double scanPerMm) {
  const double scale = form_scan::PixelsPerMm(fitted) / scanPerMm;
  if (scale < kLeastScale || scale > kGreatestScale) return std::nullopt;
  const double angle = std::atan2(fitted(1, 0), fitted(0, 0)) * 180 / std::numbers::pi;
  const int turns = static_cast<int>(std::lround(angle / 90));
  if (std::abs(angle - turns * 90.0) > kMostSkewDegrees) return std::nullopt;
  return (turns % 4 + 4) % 4;
}

// The box's code looked for around its cell as `fitted` puts it; the
// match of its centre when read within `reachMm` of its place.
std::optional<Match> BoxCodeNear(const cv::Mat& grey, const form_scan::MmToScan& fitted,
                                 const FormRectMm& cell, double reachMm) {
  const FormRectMm around{cell.left - reachMm, cell.top - reachMm, cell.width + 2 * reachMm,
                          cell.height + 2 * reachMm};
  const cv::Mat crop = form_scan::UprightCrop(grey, fitted, around, kLocatePixelsPerMm);
  // Crop pixel (u, v) is the page's (left + (u + 1/2) / r, top + ...).
  const double step = 1 / kLocatePixelsPerMm;
  const cv::Point2d origin =
      form_scan::ToScan(fitted, {around.left + step / 2, around.top + step / 2});
  const cv::Matx23d full(fitted(0, 0) * step, fitted(0, 1) * step, origin.x, fitted(1, 0) * step,
                         fitted(1, 1) * step, origin.y);
  const std::optional<Located> code = LocateIn(crop, full, true);
  if (!code) return std::nullopt;
  const cv::Point2d place = form_scan::ToScan(fitted, Centre(cell));
  if (cv::norm(code->Centre() - place) > reachMm * form_scan::PixelsPerMm(fitted)) {
    return std::nullopt;
  }
  return Match{Centre(cell), code->Centre()};
}

// Grows the fit from the page code outwards: each box's code looked for
// where the codes read so far put it, the fit made again with every code
// read. Nothing unless at least kLeastBoxCodes are read and every code
// read lies where the last fit puts it.
std::optional<form_scan::MmToScan> Grow(const cv::Mat& grey, const std::vector<FormBoxCells>& boxes,
                                        const Match& pageCode, form_scan::MmToScan fitted) {
  std::vector<const FormBoxCells*> order;
  for (const FormBoxCells& box : boxes) order.push_back(&box);
  const auto distance = [&](const FormBoxCells* box) {
    return cv::norm(Centre(box->codeCell) - pageCode.page);
  };
  std::stable_sort(order.begin(), order.end(), [&](const FormBoxCells* a, const FormBoxCells* b) {
    return distance(a) < distance(b);
  });
  std::vector<Match> matches{pageCode};
  for (const FormBoxCells* box : order) {
    double nearest = distance(box);
    for (const Match& m : matches) {
      nearest = std::min(nearest, cv::norm(Centre(box->codeCell) - m.page));
    }
    const auto found =
        BoxCodeNear(grey, fitted, box->codeCell, kLeastReachMm + kReachPerMm * nearest);
    if (!found) continue;
    matches.push_back(*found);
    fitted = *FitSimilarity(matches);
  }
  if (matches.size() < 1 + kLeastBoxCodes) return std::nullopt;
  const double most = kMostMissMm * form_scan::PixelsPerMm(fitted);
  for (const Match& m : matches) {
    if (cv::norm(form_scan::ToScan(fitted, m.page) - m.scan) > most) return std::nullopt;
  }
  return fitted;
}

// The page a page code read in scan corner `corner` lays out, its fit
// confirmed by its boxes' codes: tried for each version the code's cell
// holds, since the code's size gives the first scale; the largest first,
// as a page code's payload (over 30 characters) takes version 2.
std::optional<CodeRegistration> FitOnCodes(const cv::Mat& grey, const FormPageRequest& request,
                                           const Located& code, int corner,
                                           const std::vector<FormBoxCells>& boxes,
                                           double scanPerMm) {
  const int room =
      static_cast<int>(request.pageCodeCell.width / request.codeModule) - 2 * kQuietModules;
  if (room < kLeastModules) return std::nullopt;
  const int largest = kLeastModules + (room - kLeastModules) / kModulesStep * kModulesStep;
  for (int modules = largest; modules >= kLeastModules; modules -= kModulesStep) {
    const auto first = FromPageCode(code, request, modules);
    if (!first || !TurnOf(*first, scanPerMm)) continue;
    const auto fitted = Grow(grey, boxes, {Centre(request.pageCodeCell), code.Centre()}, *first);
    if (!fitted) continue;
    const auto turns = TurnOf(*fitted, scanPerMm);
    // The page's top-right corner, where its code lies, in the scan's
    // corner the turn puts it in.
    if (!turns || (*turns + 1) % 4 != corner) continue;
    return CodeRegistration{*fitted, *turns, code.read};
  }
  return std::nullopt;
}

}  // namespace

std::optional<CodeRegistration> RegisterByCodes(const cv::Mat& grey,
                                                const FormPageRequest& request) {
  if (request.boxesOf == nullptr || request.codeModule <= 0 || grey.empty()) return std::nullopt;
  const double scanPerMm =
      std::max(grey.cols, grey.rows) / std::max(request.pageWidth, request.pageHeight);
  std::optional<CodeRegistration> registered;
  for (int corner = 0; corner < 4; ++corner) {
    const std::optional<Located> code = CodeInCorner(grey, corner, scanPerMm);
    std::vector<FormBoxCells> boxes;
    if (!code || !request.boxesOf(&code->read.text, &boxes, request.context)) continue;
    const auto fitted = FitOnCodes(grey, request, *code, corner, boxes, scanPerMm);
    if (!fitted) continue;
    // Two page codes on one scan tell no one page.
    if (registered) return std::nullopt;
    registered = fitted;
  }
  return registered;
}

}  // namespace zubrelt::form_code_fit
