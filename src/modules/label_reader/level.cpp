#include "modules/label_reader/level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <opencv2/imgproc.hpp>

namespace zubrelt::labels {
namespace {

// A turn this small moves a label's end by a fifth of a pixel: not worth
// the levelling's blur.
constexpr double kSquareDegrees = 0.04;

constexpr double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

// The axis-aligned bounds of four points, to the pixel.
PixelRect BoundsOf(const std::array<SheetPoint, 4>& corners) {
  double x0 = corners[0].X, y0 = corners[0].Y, x1 = x0, y1 = y0;
  for (const SheetPoint& c : corners) {
    x0 = std::min(x0, c.X);
    y0 = std::min(y0, c.Y);
    x1 = std::max(x1, c.X);
    y1 = std::max(y1, c.Y);
  }
  return {static_cast<std::int32_t>(std::lround(x0)), static_cast<std::int32_t>(std::lround(y0)),
          static_cast<std::int32_t>(std::lround(x1)), static_cast<std::int32_t>(std::lround(y1))};
}

// The photo's rectangle as `level` shows it, by its centre, size and turn,
// and its bounds on the sheet by the same.
std::pair<PixelRect, PixelRect> RectangleOf(const FoundPhoto& photo, const Level& level) {
  const double a = Radians(photo.AngleDegrees);
  const double c = std::cos(a), s = std::sin(a);
  const double hx = photo.Width / 2, hy = photo.Height / 2;
  const double local[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  std::array<SheetPoint, 4> onSheet, inView;
  for (std::size_t i = 0; i < 4; ++i) {
    onSheet[i] = {photo.Centre.X + local[i][0] * c - local[i][1] * s,
                  photo.Centre.Y + local[i][0] * s + local[i][1] * c};
    inView[i] = level.ToView(onSheet[i].X, onSheet[i].Y);
  }
  return {BoundsOf(inView), BoundsOf(onSheet)};
}

}  // namespace

SheetPoint Level::ToSheet(double x, double y) const {
  const double dx = x - cx, dy = y - cy;
  return {cx + dx * cos - dy * sin, cy + dx * sin + dy * cos};
}

SheetPoint Level::ToView(double x, double y) const {
  const double dx = x - cx, dy = y - cy;
  return {cx + dx * cos + dy * sin, cy - dx * sin + dy * cos};
}

Level Level::TurnedBy(double degrees) const {
  const double a = std::atan2(sin, cos) + Radians(degrees);
  return {cx, cy, std::cos(a), std::sin(a)};
}

Level LevelOf(const FoundPhoto& photo) {
  if (photo.Width <= 0 || photo.Height <= 0) {
    return {(photo.Box.Left + photo.Box.Right) / 2.0, (photo.Box.Top + photo.Box.Bottom) / 2.0};
  }
  if (std::abs(photo.AngleDegrees) < kSquareDegrees) return {photo.Centre.X, photo.Centre.Y};
  const double a = Radians(photo.AngleDegrees);
  return {photo.Centre.X, photo.Centre.Y, std::cos(a), std::sin(a)};
}

std::vector<FoundPhoto> InView(const std::vector<FoundPhoto>& photos, const Level& level) {
  if (level.Square()) return photos;
  std::vector<FoundPhoto> seen = photos;
  for (FoundPhoto& photo : seen) {
    if (photo.Width <= 0 || photo.Height <= 0) continue;
    const auto [view, sheet] = RectangleOf(photo, level);
    const PixelRect& box = photo.Box;
    photo.Box = {view.Left + std::min(0, box.Left - sheet.Left),
                 view.Top + std::min(0, box.Top - sheet.Top),
                 view.Right + std::max(0, box.Right - sheet.Right),
                 view.Bottom + std::max(0, box.Bottom - sheet.Bottom)};
  }
  return seen;
}

PixelRect SheetBoundsOf(const PixelRect& area, const Level& level, int sheetWidth,
                        int sheetHeight) {
  if (level.Square()) return area;
  const double l = area.Left, t = area.Top, r = area.Right, b = area.Bottom;
  PixelRect bounds = BoundsOf(
      {level.ToSheet(l, t), level.ToSheet(r, t), level.ToSheet(r, b), level.ToSheet(l, b)});
  // A pixel more each way, for the interpolation's neighbours.
  bounds.Left = std::clamp(bounds.Left - 2, 0, sheetWidth);
  bounds.Top = std::clamp(bounds.Top - 2, 0, sheetHeight);
  bounds.Right = std::clamp(bounds.Right + 2, 0, sheetWidth);
  bounds.Bottom = std::clamp(bounds.Bottom + 2, 0, sheetHeight);
  return bounds;
}

cv::Mat Levelled(const cv::Mat& grey, const PixelRect& bounds, const PixelRect& area,
                 const Level& level) {
  if (level.Square()) return grey;
  // The view's pixel (u, v), its centre at (Left + u + 0.5, Top + v + 0.5),
  // comes from the sheet's point there, less the bounds' corner and the
  // half pixel.
  const SheetPoint origin = level.ToSheet(area.Left + 0.5, area.Top + 0.5);
  const cv::Matx23d toSheet(level.cos, -level.sin, origin.X - 0.5 - bounds.Left, level.sin,
                            level.cos, origin.Y - 0.5 - bounds.Top);
  cv::Mat out;
  const cv::Size size(static_cast<int>(area.Width()), static_cast<int>(area.Height()));
  if (grey.empty()) return cv::Mat(size, CV_8UC1, cv::Scalar(255));
  cv::warpAffine(grey, out, toSheet, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                 cv::BORDER_CONSTANT, cv::Scalar(255));
  return out;
}

double LineSlope(const cv::Mat& ink, double range) {
  std::vector<cv::Point> points;
  cv::findNonZero(ink, points);
  if (points.size() < 20 || ink.cols < 8) return 0;
  const double middle = ink.cols / 2.0;
  // A quarter degree moves a 300-pixel label's end by more than a pixel.
  constexpr double kStep = 0.25;
  // Level unless a turn is clearly sharper: no turn without a reason.
  constexpr double kLevelWins = 0.99;
  const int steps = static_cast<int>(range / kStep);
  const double offset = ink.cols + 2;
  std::vector<double> rows(static_cast<std::size_t>(ink.rows + 2 * ink.cols + 4));
  auto sharpness = [&](double degrees) {
    std::fill(rows.begin(), rows.end(), 0.0);
    const double t = std::tan(Radians(degrees));
    for (const cv::Point& p : points) {
      const double y = p.y - (p.x - middle) * t + offset;
      rows[static_cast<std::size_t>(std::clamp(y, 0.0, double(rows.size() - 1)))] += 1;
    }
    double sum = 0;
    for (const double r : rows) sum += r * r;
    return sum;
  };
  const double level = sharpness(0);
  double best = 0, bestSharpness = level;
  for (int k = -steps; k <= steps; ++k) {
    if (k == 0) continue;
    const double s = sharpness(k * kStep);
    if (s > bestSharpness) {
      bestSharpness = s;
      best = k * kStep;
    }
  }
  return level >= kLevelWins * bestSharpness ? 0 : best;
}

}  // namespace zubrelt::labels
