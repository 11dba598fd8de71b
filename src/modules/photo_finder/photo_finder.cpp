#include "modules/photo_finder/photo_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/sheet_resolution.h"

namespace zubrelt {
namespace {

// Every length the finder knows is a length on paper. The sheet is brought
// to one working resolution first, whatever it was scanned at, so that a
// length becomes the same count of pixels on every sheet: a finer scan is
// reduced, a coarser one enlarged (its edges are then measured between its
// own pixels). The pixel counts below are at this resolution.
constexpr double kWorkingDpi = 300;
constexpr double kMillimetresPerInch = 25.4;
constexpr int WholePixels(double millimetres) {
  return static_cast<int>(millimetres * kWorkingDpi / kMillimetresPerInch + 0.5);
}

// The evidence is gathered at a quarter of the working size (75 dpi): a photo
// is still 70 pixels or more across there, and the pass costs a sixteenth.
// The evidence's own filter and closing sizes are pixels at 75 dpi, each
// about a third of a millimetre.
constexpr int kScale = 4;

// ID photos are 2.5 to 5 cm wide; the bounds leave room for other prints
// while keeping out text lines and whole tables.
constexpr double kMinSide = WholePixels(16.93);
constexpr double kMaxSide = WholePixels(84.67);
constexpr double kMaxElongation = 2.4;

// How far the edge search looks either side of the coarse border: the
// coarse border is a few quarter-size pixels off at most.
constexpr int kSearch = WholePixels(1.7);

// A side is measured in stretches of this length, each on its own.
constexpr int kStretch = WholePixels(4.1);

constexpr double kPi = std::numbers::pi;

// The sheet's pixels as OpenCV sees them, without a copy when the format
// allows: three channels in R, G, B order or one grey channel.
struct SheetPixels {
  QImage keep;  // owns the pixels when the sheet had to be converted
  cv::Mat mat;
};

bool IsGreyPalette(const QImage& sheet) {
  const QList<QRgb> table = sheet.colorTable();
  if (table.size() != 256) return false;
  for (int i = 0; i < 256; ++i) {
    const QRgb c = table[i];
    if (qRed(c) != i || qGreen(c) != i || qBlue(c) != i) return false;
  }
  return true;
}

SheetPixels Wrap(const QImage& sheet) {
  SheetPixels pixels;
  pixels.keep = sheet;
  if (sheet.format() == QImage::Format_Grayscale8 ||
      (sheet.format() == QImage::Format_Indexed8 && IsGreyPalette(sheet))) {
    // Scanners in grey mode leave a palette of 256 greys: the indexes are the greys.
  } else if (sheet.format() != QImage::Format_RGB888) {
    pixels.keep = sheet.convertToFormat(QImage::Format_RGB888);
  }
  const int type = pixels.keep.format() == QImage::Format_RGB888 ? CV_8UC3 : CV_8UC1;
  // constBits keeps the shared QImage from detaching; OpenCV only reads.
  pixels.mat = cv::Mat(pixels.keep.height(), pixels.keep.width(), type,
                       const_cast<uchar*>(pixels.keep.constBits()),
                       static_cast<std::size_t>(pixels.keep.bytesPerLine()));
  return pixels;
}

// A rotated rectangle kept as its centre, its turn and the distance from the
// centre to each side, so that one side can move without the others.
struct Frame {
  double cx = 0, cy = 0;
  double angle = 0;                  // radians, clockwise on the screen
  std::array<double, 4> reach = {};  // top, right, bottom, left
};

struct Side {
  SheetPoint start;       // the side's first corner, walking clockwise
  double ux = 0, uy = 0;  // along the side
  double nx = 0, ny = 0;  // across it, into the photo
  double length = 0;
};

Side SideOf(const Frame& f, int k) {
  const double c = std::cos(f.angle), s = std::sin(f.angle);
  // Unit vectors of the photo's own axes on the sheet.
  const double ax = c, ay = s;   // its horizontal
  const double bx = -s, by = c;  // its vertical, downwards
  const double top = f.reach[0], right = f.reach[1], bottom = f.reach[2], left = f.reach[3];
  auto at = [&](double u, double v) {
    return SheetPoint{f.cx + u * ax + v * bx, f.cy + u * ay + v * by};
  };
  Side side;
  switch (k) {
    case 0:
      side = {at(-left, -top), ax, ay, bx, by, left + right};
      break;
    case 1:
      side = {at(right, -top), bx, by, -ax, -ay, top + bottom};
      break;
    case 2:
      side = {at(right, bottom), -ax, -ay, -bx, -by, left + right};
      break;
    default:
      side = {at(-left, bottom), -bx, -by, ax, ay, top + bottom};
      break;
  }
  return side;
}

// The grey of an RGB pixel exactly as OpenCV's RGB2GRAY gives it for 8-bit
// pixels (every colour checked against OpenCV 4.6): its weights in fixed point, 15 bits,
// summing to one, rounded.
constexpr int kGreyShift = 15;
constexpr int kRedToGrey = 9798, kGreenToGrey = 19235;
constexpr int kBlueToGrey = (1 << kGreyShift) - kRedToGrey - kGreenToGrey;

int GreyOf(const uchar* rgb) {
  return (rgb[0] * kRedToGrey + rgb[1] * kGreenToGrey + rgb[2] * kBlueToGrey +
          (1 << (kGreyShift - 1))) >>
         kGreyShift;
}

// Reads the full-size sheet's grey. A colour sheet is read where it lies,
// each pixel weighed into grey as it is read: the edges are measured on a
// few thousand pixels a photo, where a grey copy of the whole sheet would
// take a third of its memory again.
class GreySampler {
 public:
  explicit GreySampler(const cv::Mat& sheet) : sheet_(sheet), colour_(sheet.channels() == 3) {}
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < sheet_.cols && y < sheet_.rows; }
  // Beyond the sheet, the nearest pixel on it: a profile crossing the
  // sheet's edge sees whatever lies at the edge continue.
  int AtClamped(int x, int y) const {
    return At(std::clamp(x, 0, sheet_.cols - 1), std::clamp(y, 0, sheet_.rows - 1));
  }
  int At(int x, int y) const {
    const uchar* row = sheet_.ptr<uchar>(y);
    return colour_ ? GreyOf(row + 3 * x) : row[x];
  }

 private:
  const cv::Mat& sheet_;
  bool colour_;
};

// Rounds a sheet coordinate to the nearest pixel. Cheaper than lround, and
// as good for every place on the sheet; places far off it are clamped anyway.
int Nearest(double v) { return static_cast<int>(v + 0.5); }

// The grey profile across a stretch of a side, averaged along it, for
// offsets -kSearch..kSearch from the side (positive into the photo).
using SideProfile = std::array<double, 2 * kSearch + 1>;

SideProfile Profile(const GreySampler& grey, const Side& side, double from, double to) {
  SideProfile sum = {};
  int count = 0;
  for (double s = from; s < to; s += 1) {
    const double px = side.start.X + s * side.ux;
    const double py = side.start.Y + s * side.uy;
    for (int d = -kSearch; d <= kSearch; ++d) {
      const int x = Nearest(px + d * side.nx);
      const int y = Nearest(py + d * side.ny);
      sum[static_cast<std::size_t>(d + kSearch)] += grey.AtClamped(x, y);
    }
    ++count;
  }
  if (count > 0) {
    for (double& v : sum) v /= count;
  }
  return sum;
}

// Where the photo's paper begins on a profile: the first clear departure
// from the paper outside, then the steepest change close after it, which is
// the paper's edge whether the photo shows as a step, a grey line or a
// shadow ending at the edge. Nothing when the profile stays paper, or when
// it does not start on paper (the paper's grey there is given).
std::optional<double> EdgeOffset(const SideProfile& p, double threshold, double paperGrey) {
  std::array<double, 6> outside;
  std::copy(p.begin(), p.begin() + 6, outside.begin());
  std::nth_element(outside.begin(), outside.begin() + 3, outside.end());
  const double paper = outside[3];
  if (std::abs(paper - paperGrey) > 20) return std::nullopt;
  int first = -1;
  for (int i = 4; i < static_cast<int>(p.size()); ++i) {
    if (std::abs(p[static_cast<std::size_t>(i)] - paper) > threshold) {
      first = i;
      break;
    }
  }
  if (first < 0) return std::nullopt;
  const int last = std::min(static_cast<int>(p.size()) - 2, first + 5);
  int best = -1;
  double bestSlope = 0;
  for (int i = std::max(1, first - 2); i <= last; ++i) {
    const double slope =
        std::abs(p[static_cast<std::size_t>(i + 1)] - p[static_cast<std::size_t>(i - 1)]);
    if (slope > bestSlope) {
      bestSlope = slope;
      best = i;
    }
  }
  if (best < 0) return std::nullopt;
  // The slope's peak between samples, from a parabola through three.
  double offset = best;
  if (best >= 2 && best <= static_cast<int>(p.size()) - 3) {
    const auto slopeAt = [&](int i) {
      return std::abs(p[static_cast<std::size_t>(i + 1)] - p[static_cast<std::size_t>(i - 1)]);
    };
    const double a = slopeAt(best - 1), b = slopeAt(best), c = slopeAt(best + 1);
    const double den = a - 2 * b + c;
    if (den < 0) offset += std::clamp(0.5 * (a - c) / den, -0.5, 0.5);
  }
  // An edge is the boundary between two pixels: the photo starts half a
  // pixel inside the steepest sample pair's middle.
  return offset - kSearch + 0.5;
}

// The slope of a line through the points, robust to a few wild ones: the
// median of the slopes between every pair.
double TheilSen(const std::vector<std::pair<double, double>>& points) {
  std::vector<double> slopes;
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      const double dx = points[j].first - points[i].first;
      if (std::abs(dx) > 1e-9) slopes.push_back((points[j].second - points[i].second) / dx);
    }
  }
  if (slopes.empty()) return 0;
  std::nth_element(slopes.begin(), slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2),
                   slopes.end());
  return slopes[slopes.size() / 2];
}

// Whether the side runs along an edge of the sheet.
bool AtSheetBorder(const Side& side, int width, int height) {
  const SheetPoint a = side.start;
  const SheetPoint b{a.X + side.length * side.ux, a.Y + side.length * side.uy};
  const double m = kSearch;
  return (a.X < m && b.X < m) || (a.Y < m && b.Y < m) || (a.X > width - m && b.X > width - m) ||
         (a.Y > height - m && b.Y > height - m);
}

// How far the side search looks either way from a candidate's side, in
// sheet pixels: far enough to step over a label written under a photo or a
// shadow taken into the candidate.
constexpr int kWide = WholePixels(8.1);

// The photo's edge near a side: of the steep changes across the side (a
// step, a grey line, the end of a shadow) that have paper outside them,
// the one found along most of the side's length; among near equals, the
// nearest. A photo's edge runs straight along the whole side, while text
// beside it, or the ragged outline of its content, shows in some stretches
// only. Gives the offset into the photo and the share of the side that
// shows it.
struct WideFind {
  double offset;
  double share;  // of the side's stretches that show it
};

constexpr int kWideSpan = 2 * kWide + 1;

// The grey across a side, out to kWide either way, summed over each
// segment of the side's length; off the sheet counts nothing.
struct SegmentProfiles {
  std::vector<std::array<float, kWideSpan>> sums;
  std::vector<std::array<std::uint16_t, kWideSpan>> counts;
  // The mean grey at offset index i of segment j; -1 where none was seen.
  double At(std::size_t j, int i) const {
    const auto u = static_cast<std::size_t>(i);
    return counts[j][u] ? double(sums[j][u]) / counts[j][u] : -1;
  }
};

SegmentProfiles SampleSegments(const GreySampler& grey, const Side& side) {
  constexpr int kAlong = 2;
  constexpr double kSegment = kStretch;
  const double from = side.length * 0.08, to = side.length * 0.92;
  const int segments = std::max(1, static_cast<int>((to - from) / kSegment));
  SegmentProfiles profiles;
  profiles.sums.resize(static_cast<std::size_t>(segments));
  profiles.counts.resize(static_cast<std::size_t>(segments));
  for (auto& a : profiles.sums) a.fill(0);
  for (auto& a : profiles.counts) a.fill(0);
  for (double s = from; s < to; s += kAlong) {
    const auto j =
        static_cast<std::size_t>(std::min(segments - 1, static_cast<int>((s - from) / kSegment)));
    const double px = side.start.X + s * side.ux, py = side.start.Y + s * side.uy;
    for (int d = -kWide; d <= kWide; ++d) {
      const int x = Nearest(px + d * side.nx);
      const int y = Nearest(py + d * side.ny);
      if (!grey.Inside(x, y)) continue;
      const auto i = static_cast<std::size_t>(d + kWide);
      profiles.sums[j][i] += static_cast<float>(grey.At(x, y));
      ++profiles.counts[j][i];
    }
  }
  return profiles;
}

std::optional<WideFind> WideEdge(const GreySampler& grey, const Side& side, double paper) {
  constexpr int kSpan = kWideSpan;
  const SegmentProfiles profiles = SampleSegments(grey, side);
  const auto& sums = profiles.sums;
  const auto& counts = profiles.counts;
  const double kNone = -1;
  std::array<double, kSpan> whole;
  for (std::size_t i = 0; i < kSpan; ++i) {
    double sum = 0;
    int count = 0;
    for (std::size_t j = 0; j < sums.size(); ++j) {
      sum += sums[j][i];
      count += counts[j][i];
    }
    whole[i] = count ? sum / count : kNone;
  }
  const auto segmentAt = [&](std::size_t j, int i) { return profiles.At(j, i); };
  const auto slope = [](double a, double b) { return a < 0 || b < 0 ? 0.0 : std::abs(b - a); };
  const auto wholeSlope = [&](int i) {
    return slope(whole[static_cast<std::size_t>(i - 1)], whole[static_cast<std::size_t>(i + 1)]);
  };

  std::vector<std::pair<int, double>> edges;  // position, share of the side
  for (int i = 2; i < kSpan - 2; ++i) {
    const double g = wholeSlope(i);
    if (g < 1.0 || g < wholeSlope(i - 1) || g <= wholeSlope(i + 1)) continue;
    const double enough = std::max(2.0, 0.5 * g);
    int valid = 0, support = 0, paperOutside = 0, outsideKnown = 0;
    for (std::size_t j = 0; j < sums.size(); ++j) {
      if (segmentAt(j, i) < 0) continue;
      ++valid;
      double peak = 0;
      for (int k = std::max(1, i - 1); k <= std::min(kSpan - 2, i + 1); ++k) {
        peak = std::max(peak, slope(segmentAt(j, k - 1), segmentAt(j, k + 1)));
      }
      support += peak >= enough ? 1 : 0;
      double outside = 0;
      int n = 0;
      for (int k = i - 16; k <= i - 8; ++k) {
        if (k < 0 || segmentAt(j, k) < 0) continue;
        outside += segmentAt(j, k);
        ++n;
      }
      if (n > 0) {
        ++outsideKnown;
        paperOutside += std::abs(outside / n - paper) <= 15 ? 1 : 0;
      }
    }
    if (valid == 0) continue;
    // Off the sheet beyond the edge counts as paper: the photo runs to the edge.
    if (outsideKnown > 0 && paperOutside * 10 < outsideKnown * 6) continue;
    edges.emplace_back(i, double(support) / valid);
  }
  double top = 0;
  for (const auto& e : edges) top = std::max(top, e.second);
  if (top < 0.3) return std::nullopt;
  int best = -1;
  double bestShare = 0;
  for (const auto& [i, share] : edges) {
    if (share >= top - 0.1 && (best < 0 || std::abs(i - kWide) < std::abs(best - kWide))) {
      best = i;
      bestShare = share;
    }
  }
  double offset = best;
  const double a = wholeSlope(best - 1), b = wholeSlope(best), c = wholeSlope(best + 1);
  const double den = a - 2 * b + c;
  if (den < 0) offset += std::clamp(0.5 * (a - c) / den, -0.5, 0.5);
  return WideFind{offset - kWide + 0.5, bestShare};
}

struct Refined {
  Frame frame;
  int sidesWithEdge = 0;
  // How much of the sides' length shows an edge right on the side, the
  // weakest side counted twice: near 1 for photo paper, low for the outline
  // of a shirt or a head, or for two photos taken as one.
  double straightness = 0;
};

// The share of a side's stretches whose edge lies on the side itself. A
// side along the sheet's edge where no edge shows counts as straight: the
// photo runs off the sheet there.
double SideAgreement(const GreySampler& grey, const Side& side, double paper, int width,
                     int height) {
  int total = 0, agree = 0;
  for (double s = side.length * 0.05; s + kStretch < side.length * 0.95; s += kStretch) {
    const SideProfile profile = Profile(grey, side, s, s + kStretch);
    ++total;
    if (const auto edge = EdgeOffset(profile, 4.0, paper)) agree += std::abs(*edge) <= 3 ? 1 : 0;
  }
  const double share = total ? double(agree) / total : 0.0;
  return share < 0.5 && AtSheetBorder(side, width, height) ? 1.0 : share;
}

// The paper's grey just outside a side's middle, from the quarter-size map.
double PaperNear(const cv::Mat& paperLevel, const Side& side) {
  constexpr double kOutside = WholePixels(2.03);
  const double mx = side.start.X + side.length / 2 * side.ux - kOutside * side.nx;
  const double my = side.start.Y + side.length / 2 * side.uy - kOutside * side.ny;
  const int sx = std::clamp(static_cast<int>(mx / kScale), 0, paperLevel.cols - 1);
  const int sy = std::clamp(static_cast<int>(my / kScale), 0, paperLevel.rows - 1);
  return paperLevel.at<float>(sy, sx);
}

// Fits the photo's turn to the edges found along its sides, moves each side
// onto the edge found along its middle, and measures how straight the
// sides then are.
Refined Refine(const cv::Mat& sheet, const cv::Mat& paperLevel, Frame frame) {
  const GreySampler grey(sheet);
  double turnSum = 0, turnWeight = 0;
  for (int k = 0; k < 4; ++k) {
    const Side side = SideOf(frame, k);
    std::vector<std::pair<double, double>> points;
    for (double s = side.length * 0.08; s + kStretch < side.length * 0.92; s += kStretch) {
      const SideProfile profile = Profile(grey, side, s, s + kStretch);
      if (const auto edge = EdgeOffset(profile, 4.0, PaperNear(paperLevel, side))) {
        points.emplace_back(s + kStretch / 2, *edge);
      }
    }
    if (points.size() < 4) continue;
    const double slope = TheilSen(points);
    int agree = 0;
    // Only sides whose edges lie on one line vouch for the turn.
    std::vector<double> residuals;
    for (const auto& [s, e] : points) residuals.push_back(e - slope * s);
    std::nth_element(residuals.begin(),
                     residuals.begin() + static_cast<std::ptrdiff_t>(residuals.size() / 2),
                     residuals.end());
    const double middle = residuals[residuals.size() / 2];
    for (const auto& [s, e] : points) agree += std::abs(e - slope * s - middle) < 2.5 ? 1 : 0;
    if (agree * 10 < static_cast<int>(points.size()) * 7) continue;
    turnSum += std::atan(slope) * agree;
    turnWeight += agree;
  }
  if (turnWeight > 0) frame.angle += turnSum / turnWeight;

  Refined refined;
  refined.frame = frame;
  for (int pass = 0; pass < 2; ++pass) {
    refined.sidesWithEdge = 0;
    for (int k = 0; k < 4; ++k) {
      const Side side = SideOf(refined.frame, k);
      const SideProfile profile = Profile(grey, side, side.length * 0.1, side.length * 0.9);
      if (const auto edge = EdgeOffset(profile, 3.0, PaperNear(paperLevel, side))) {
        refined.frame.reach[static_cast<std::size_t>(k)] -= *edge;
        ++refined.sidesWithEdge;
      } else if (AtSheetBorder(side, sheet.cols, sheet.rows)) {
        ++refined.sidesWithEdge;  // the photo runs off the sheet here
      }
    }
  }
  // A side that is not straight may sit on a label or a shadow taken in
  // with the photo, or on the photo's content: look further either way.
  double sum = 0, weakest = 1;
  int straightSides = 0;
  for (int k = 0; k < 4; ++k) {
    const Side side = SideOf(refined.frame, k);
    const double paper = PaperNear(paperLevel, side);
    double agreement = SideAgreement(grey, side, paper, sheet.cols, sheet.rows);
    if (agreement < 0.6) {
      const auto wide = WideEdge(grey, side, paper);
      if (wide && wide->share > agreement + 0.2) {
        refined.frame.reach[static_cast<std::size_t>(k)] -= wide->offset;
        agreement = SideAgreement(grey, SideOf(refined.frame, k), paper, sheet.cols, sheet.rows);
      }
    }
    sum += agreement;
    weakest = std::min(weakest, agreement);
    if (agreement >= 0.4) ++straightSides;
  }
  refined.sidesWithEdge = std::max(refined.sidesWithEdge, straightSides);
  refined.straightness = (sum + weakest) / 5;
  return refined;
}

FoundPhoto ToFound(const Frame& f, int width, int height) {
  FoundPhoto photo;
  // Recentre so that the photo's own axes are symmetric about the centre.
  const double c = std::cos(f.angle), s = std::sin(f.angle);
  const double du = (f.reach[1] - f.reach[3]) / 2, dv = (f.reach[2] - f.reach[0]) / 2;
  photo.Centre = {f.cx + du * c - dv * s, f.cy + du * s + dv * c};
  photo.Width = f.reach[1] + f.reach[3];
  photo.Height = f.reach[0] + f.reach[2];
  photo.AngleDegrees = f.angle * 180 / kPi;
  const double hx = photo.Width / 2, hy = photo.Height / 2;
  const double local[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  for (std::size_t i = 0; i < 4; ++i) {
    const SheetPoint q{photo.Centre.X + local[i][0] * c - local[i][1] * s,
                       photo.Centre.Y + local[i][0] * s + local[i][1] * c};
    photo.Corners[i] = q;
    x0 = std::min(x0, q.X);
    y0 = std::min(y0, q.Y);
    x1 = std::max(x1, q.X);
    y1 = std::max(y1, q.Y);
  }
  auto clampTo = [](double v, int hi) {
    return static_cast<std::int32_t>(std::clamp(std::lround(v), 0L, static_cast<long>(hi)));
  };
  photo.Box = {clampTo(x0, width), clampTo(y0, height), clampTo(x1, width), clampTo(y1, height)};
  return photo;
}

// Where the sheet is not bare paper, at a quarter of its size: darker or
// more coloured than the paper nearby (the paper's own level is found around
// each place, so uneven light does not count), or crossed by a faint
// straight line, as the edge of photo paper shows in a scan.
struct Evidence {
  cv::Mat marked;      // 255 where something is printed or drawn
  cv::Mat ink;         // 255 where the colour departs from the paper
  cv::Mat paperTiles;  // the paper's grey, a tile at a time (see PaperLevel)
};

// The most common grey of a region, from its histogram smoothed a little so
// that noise does not split the paper's peak.
int Mode(const cv::Mat& grey) {
  const int channels[] = {0};
  const int bins[] = {256};
  const float range[] = {0, 256};
  const float* ranges[] = {range};
  cv::Mat hist;
  cv::calcHist(&grey, 1, channels, cv::Mat(), hist, 1, bins, ranges);
  cv::blur(hist, hist, cv::Size(1, 5));
  cv::Point peak;
  cv::minMaxLoc(hist, nullptr, nullptr, nullptr, &peak);
  return peak.y;
}

// The paper's grey over the small sheet, a tile at a time. Uneven light
// makes it drift slowly, so it is the most common grey of each tile; a tile
// taken up by a photo, whose commonest grey is not paper, takes the sheet's
// paper instead.
cv::Mat PaperTiles(const cv::Mat& grey) {
  constexpr int kTile = 64;
  const int paper = Mode(grey);
  const int cols = std::max(1, grey.cols / kTile), rows = std::max(1, grey.rows / kTile);
  cv::Mat tiles(rows, cols, CV_32F);
  for (int ty = 0; ty < rows; ++ty) {
    for (int tx = 0; tx < cols; ++tx) {
      const cv::Range ys(ty * grey.rows / rows, (ty + 1) * grey.rows / rows);
      const cv::Range xs(tx * grey.cols / cols, (tx + 1) * grey.cols / cols);
      const int mode = Mode(grey(ys, xs));
      tiles.at<float>(ty, tx) = static_cast<float>(std::abs(mode - paper) <= 20 ? mode : paper);
    }
  }
  return tiles;
}

// The paper's grey at every place of the small sheet: its tiles smoothed
// and spread. Made again from the tiles wherever it is needed, rather than
// kept while the line maps take their memory.
cv::Mat PaperLevel(const cv::Mat& tiles, cv::Size size) {
  cv::Mat level;
  cv::resize(tiles, level, size, 0, 0, cv::INTER_LINEAR);
  return level;
}

// Colour on the small RGB sheet: how far the largest channel is from the
// smallest, beyond the paper's own tint.
cv::Mat ColourInk(const cv::Mat& small) {
  std::vector<cv::Mat> rgb;
  cv::split(small, rgb);
  cv::Mat hi, lo, chroma;
  cv::max(rgb[0], rgb[1], hi);
  cv::max(hi, rgb[2], hi);
  cv::min(rgb[0], rgb[1], lo);
  cv::min(lo, rgb[2], lo);
  cv::subtract(hi, lo, chroma);
  const int tint = Mode(chroma);
  return chroma > tint + 12;
}

// The small grey as floats with everything printed (nearInk) made paper,
// made in the paper's own map, without a second float map.
cv::Mat OnBarePaper(const cv::Mat& grey, const cv::Mat& paperTiles, const cv::Mat& nearInk) {
  cv::Mat g = PaperLevel(paperTiles, grey.size());
  for (int y = 0; y < g.rows; ++y) {
    const uchar* in = grey.ptr<uchar>(y);
    const uchar* printed = nearInk.ptr<uchar>(y);
    float* out = g.ptr<float>(y);
    for (int x = 0; x < g.cols; ++x) {
      if (printed[x] == 0) out[x] = in[x];
    }
  }
  return g;
}

// Where a line response holds: above a floor, and at least half the
// strongest response nearby (`reach` pixels along the line). The nearby
// maximum is taken a band of rows at a time (a maximum comes out the same
// however it is cut up; each band sees its neighbours' rows), so that it
// takes no second float map.
cv::Mat HeldLines(const cv::Mat& response, cv::Size reach) {
  constexpr int kBand = 64;
  const cv::Mat near = cv::getStructuringElement(cv::MORPH_RECT, reach);
  cv::Mat lines(response.size(), CV_8U);
  cv::Mat nearby;
  for (int y = 0; y < response.rows; y += kBand) {
    const cv::Range rows(y, std::min(response.rows, y + kBand));
    const cv::Mat band = response.rowRange(rows);
    cv::Mat held = lines.rowRange(rows);
    cv::dilate(band, nearby, near);
    nearby *= 0.5;  // exact
    cv::compare(band, nearby, held, cv::CMP_GE);
    held &= band > 0.8;
  }
  return lines;
}

// Faint straight lines across or along the sheet, on the small grey with
// everything printed made paper: a thin-line response, averaged along the
// line's direction so that noise cancels and a line a couple of levels deep
// stands out. Each direction is worked out in one float map, filtered in
// place.
cv::Mat FaintLines(const cv::Mat& grey, const cv::Mat& paperTiles, const cv::Mat& nearInk) {
  // Dark thin line: the mean of two rows either side minus the middle rows.
  const cv::Mat ridge = (cv::Mat_<float>(5, 1) << 0.5f, -0.25f, -0.5f, -0.25f, 0.5f);
  const cv::Mat one = cv::Mat::ones(1, 1, CV_32F);
  const auto linesAlong = [&](const cv::Mat& kernelX, const cv::Mat& kernelY, cv::Size along) {
    cv::Mat response = OnBarePaper(grey, paperTiles, nearInk);
    cv::sepFilter2D(response, response, CV_32F, kernelX, kernelY);
    cv::blur(response, response, along);
    // Averaging smears a line's end out along its direction by half the
    // window, which would join photos across a narrow gap: a line holds
    // only where it keeps half the strength it has nearby.
    cv::Mat lines = HeldLines(response, along * 2);
    response.release();
    // A lone dark speck, smeared by the averaging, is shorter than the
    // window; a side of a photo is longer.
    cv::morphologyEx(lines, lines, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_RECT, along + along / 4));
    return lines;
  };
  const cv::Mat linesH = linesAlong(one, ridge, cv::Size(21, 1));
  const cv::Mat linesV = linesAlong(ridge, one, cv::Size(1, 21));
  // Close the corners, where two sides each fade a little before meeting:
  // each line grows along itself only, so that it does not reach across
  // the gap to the next photo.
  cv::Mat longH, longV, lines;
  cv::dilate(linesH, longH, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 1)));
  cv::dilate(linesV, longV, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, 9)));
  cv::bitwise_or(longH, longV, lines);
  return lines;
}

// The small sheet is used up, and each map is let go once what is made of
// it is there.
Evidence MarkEvidence(cv::Mat small) {
  Evidence evidence;
  cv::Mat grey, colourInk;
  if (small.channels() == 3) {
    cv::cvtColor(small, grey, cv::COLOR_RGB2GRAY);
    colourInk = ColourInk(small);
  } else {
    grey = small;
  }
  small.release();
  evidence.paperTiles = PaperTiles(grey);
  {
    // The grey's depth below the paper, worked out where it lies.
    cv::Mat depth;
    grey.convertTo(depth, CV_32F);
    cv::subtract(PaperLevel(evidence.paperTiles, grey.size()), depth, depth);
    evidence.ink = depth > 28;
  }
  if (!colourInk.empty()) evidence.ink |= colourInk;
  colourInk.release();
  // Lines count only on bare paper: the steep border of anything printed
  // answers a line filter too, most of all where a turned border steps from
  // one row to the next. So printed places become paper before filtering.
  cv::Mat nearInk;
  cv::dilate(evidence.ink, nearInk, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
  evidence.marked = FaintLines(grey, evidence.paperTiles, nearInk);
  evidence.marked.setTo(0, nearInk);
  cv::bitwise_or(evidence.marked, evidence.ink, evidence.marked);
  return evidence;
}

// How much of the rectangle's inside holds broad printed areas, as a photo
// does even on a white backdrop, rather than strokes and lines, as text and
// forms do.
double BroadInk(const cv::Mat& broadInk, const Frame& f) {
  Frame inner = f;
  for (double& r : inner.reach) r = r * 0.85 / kScale;
  inner.cx = f.cx / kScale;
  inner.cy = f.cy / kScale;
  const int x0 = std::max(0, static_cast<int>(inner.cx - std::max(inner.reach[1], inner.reach[3])));
  const int x1 = std::min(broadInk.cols,
                          static_cast<int>(inner.cx + std::max(inner.reach[1], inner.reach[3])));
  const int y0 = std::max(0, static_cast<int>(inner.cy - std::max(inner.reach[0], inner.reach[2])));
  const int y1 = std::min(broadInk.rows,
                          static_cast<int>(inner.cy + std::max(inner.reach[0], inner.reach[2])));
  if (x1 <= x0 || y1 <= y0) return 0;
  const cv::Mat window = broadInk(cv::Range(y0, y1), cv::Range(x0, x1));
  return cv::countNonZero(window) / static_cast<double>(window.total());
}

// Fills what outlines enclose, except a long straight narrow strip: that is
// the paper between two photos whose outlines touch at both ends, and
// filling it would join them.
void FillPhotoHoles(cv::Mat& shapes) {
  std::vector<std::vector<cv::Point>> contours;
  std::vector<cv::Vec4i> hierarchy;
  cv::findContours(shapes, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
  const double minInside = kMinSide * 0.6 / kScale;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (hierarchy[i][3] < 0) continue;  // an outer boundary, not a hole
    const cv::RotatedRect r = cv::minAreaRect(contours[i]);
    const double narrow = std::min(r.size.width, r.size.height);
    const double along = std::max(r.size.width, r.size.height);
    const bool straight = cv::contourArea(contours[i]) >= 0.7 * r.size.area();
    if (narrow < minInside && along >= minInside && straight) continue;
    cv::drawContours(shapes, contours, static_cast<int>(i), cv::Scalar(255), cv::FILLED);
  }
}

// The shapes cut along every band, across or down, where no ink is: the
// paper between two photos that were taken as one. A band must leave a
// photo's width either side. The bands are cut into `cut`, the shapes' own
// map, which the caller gives up.
std::vector<std::vector<cv::Point>> SplitAtPaperBands(
    cv::Mat cut, const std::vector<std::vector<cv::Point>>& contours, const cv::Mat& ink) {
  const int minPiece = static_cast<int>(kMinSide / kScale);
  bool anyCut = false;
  for (const auto& contour : contours) {
    const cv::Rect box = cv::boundingRect(contour);
    for (int across = 0; across < 2; ++across) {
      // across == 0: columns free of ink; 1: rows.
      const int length = across == 0 ? box.width : box.height;
      const int thickness = across == 0 ? box.height : box.width;
      if (length < 2 * minPiece) continue;
      cv::Mat counts;
      cv::reduce(ink(box) / 255, counts, across == 0 ? 0 : 1, cv::REDUCE_SUM, CV_32S);
      const int* c = counts.ptr<int>();
      int runStart = -1;
      for (int i = minPiece; i <= length - minPiece; ++i) {
        const bool clear = i < length - minPiece && c[i] * 50 <= thickness;
        if (clear && runStart < 0) runStart = i;
        if (!clear && runStart >= 0) {
          if (i - runStart >= 2) {
            const int middle = (runStart + i) / 2;
            const cv::Rect band = across == 0 ? cv::Rect(box.x + middle - 1, box.y, 3, box.height)
                                              : cv::Rect(box.x, box.y + middle - 1, box.width, 3);
            cut(band).setTo(0);
            anyCut = true;
          }
          runStart = -1;
        }
      }
    }
  }
  std::vector<std::vector<cv::Point>> pieces;
  if (anyCut) cv::findContours(cut, pieces, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  return pieces;
}

// What decides, stage by stage, whether a shape on the sheet is a photo.
// Sizes are in sheet pixels at 300 dpi, shares are of an area or of a side.
namespace decide {
// A share as a fraction, compared in whole numbers.
struct Share {
  std::int64_t parts;
  std::int64_t of;
};
// Candidates: a shape turned further than this is a photo with something
// attached at a corner (a label); its upright bounds are nearer the photo.
constexpr double kMaxShapeTurnDegrees = 8;
// Candidates: the coarse shape may be this much smaller or larger than a
// photo may be, since refinement moves its sides onto the paper's edge.
constexpr double kCoarseSlackBelow = 0.8;
constexpr double kCoarseSlackAbove = 1.2;
// Candidates: two coarse rectangles sharing this much of the larger are the
// same shape found twice (the filled shapes and the outlines often agree).
constexpr Share kSameShapeShare{19, 20};
// Candidates: the least share of broad printed area inside before a closer
// look; text and rules hold none.
constexpr double kCoarseBroadInk = 0.06;
// Refinement: a photo shows its edge on at least this many sides...
constexpr int kMinSidesWithEdge = 3;
// ...and at least this straightness (see Refined::straightness).
constexpr double kMinStraightness = 0.5;
// Refinement: a photo is turned from the sheet by at most this much.
constexpr double kMaxTurnDegrees = 6;
// Refinement: the least share of broad printed area inside the refined
// rectangle: a white-backdrop portrait still has its subject.
constexpr double kRefinedBroadInk = 0.12;
// Overlaps: a straight candidate (at least this straight), no larger than
// this share of another and lying within it by at least the next share,
// is a part of it...
constexpr double kPartStraightness = 0.75;
constexpr Share kPartLargestShare{7, 10};
constexpr Share kPartInsideShare{8, 10};
// ...and two parts that share less than this of the smaller are two
// photos: the candidate holding both is dropped.
constexpr Share kSeparatePartsShare{1, 10};
// Overlaps: a candidate sharing more than this of the smaller box with one
// already taken is the same photo again.
constexpr Share kClashShare{3, 10};
// A sure candidate whose outside, just beyond one side, holds broad printed
// area over more than this share is a part of a subject, not a print.
constexpr Share kRunOnShare{1, 10};
// A sure candidate crossed by a band free of broad printed area, with at
// least this share of it either side, is two prints or more.
constexpr double kPieceInk = 0.1;
// Subjects: a blob of broad printed area at least this share of the least
// photo side across and down may be a subject whose print's edge was missed.
constexpr double kLeastSubject = 0.35;
// Subjects: broad printed areas this many quarter-size pixels apart, one
// above the other, are one subject (about 3 mm).
constexpr int kNeckJoin = 9;
// Subjects: the print's edge lies at most this share of the side's length
// beyond the subject's bounds (a head on a white shirt leaves the widest).
constexpr double kSubjectMargin = 0.4;
// Subjects: a stretch shows the paper's edge by a step or a line this many
// levels deep, with paper within kPaperBeyond levels beyond it.
constexpr double kFaintEdge = 1.2;
constexpr double kPaperBeyond = 6;
// Subjects: darker than the paper by this much is the subject, not a tone.
constexpr double kSubjectDarker = 28;
// Subjects: an ID print stands 7 to 5 (35 by 25 mm, or 45 by 33); framed,
// it must stand between these.
constexpr double kPrintRatio = 1.4;
constexpr double kLeastPortrait = 1.15;
constexpr double kMostPortrait = 1.6;
// Labels: a pixel this many levels off the paper is marked; this much
// darker, it is ink, as a printed character's stroke is.
constexpr int kMarked = 12;
constexpr int kStrokeDarker = 50;
// Labels: a row of bare paper has no ink, at most this share of marked
// pixels (the noise's own) and a mean this close to the paper's.
constexpr Share kBareMarked{1, 25};
constexpr double kBareMean = 4;
// Labels: the band of bare paper between label and print ends where the
// mean of a row across the side leaves the band's own by this much.
constexpr double kBandSteady = 1.5;
// Labels: a row of text leaves paper between its characters: at most this
// share of it is marked. Over the whole line, the strokes cover at most the
// first share below, and are dark: at least the second share of what is
// marked is ink, where a pale part of a photo is marked without ink.
constexpr Share kTextRowMarked{9, 10};
constexpr Share kTextInk{3, 5};
constexpr Share kTextDark{3, 10};
// Labels: a line of text stands 1 to 7 mm tall, and bare paper parts it
// from the print: at least 0.3 mm of it, since a Chinese glyph reaches a
// good way above the digits' tops; no label lies further out than 12 mm
// nor takes more than this share of the box.
constexpr int kLeastText = WholePixels(1);
constexpr int kMostText = WholePixels(7);
constexpr int kLeastGap = WholePixels(0.3);
constexpr int kLabelReach = WholePixels(12);
constexpr double kLabelShare = 0.3;
// Grid: prints agreeing in width and height within this share are of one
// size, and at least this many sure ones of one size make a grid.
constexpr double kSameSize = 0.04;
constexpr std::size_t kLeastGridPrints = 3;
// Grid: centres within this share of the print's side are one row or
// column; a row or column is predicted at most this many steps beyond
// the last one seen.
constexpr double kSameLine = 0.3;
constexpr int kGridReach = 2;
// Grid: a print at a predicted place shows its edge along the whole side,
// averaged there, by this many levels, on at least this many sides...
constexpr double kSlotEdge = 1.0;
constexpr int kSlotSides = 2;
// ...and comes out within this share of the grid's size.
constexpr double kSlotSize = 0.06;
// Grid: a sure photo on the grid this share larger or smaller than its
// prints holds a part of another, or only part of its own.
constexpr double kOffGrid = 0.12;
// Grid: a place is taken when a photo of the grid's size covers more than
// this share of it.
constexpr Share kPlaceTaken{3, 10};
}  // namespace decide

struct Candidate {
  Frame frame;
  double straightness;
  PixelRect box;
  bool uncertain = false;
};

std::int64_t Overlap(const PixelRect& a, const PixelRect& b) {
  const std::int64_t ix = std::max<std::int64_t>(
      0, std::int64_t{std::min(a.Right, b.Right)} - std::max(a.Left, b.Left));
  const std::int64_t iy = std::max<std::int64_t>(
      0, std::int64_t{std::min(a.Bottom, b.Bottom)} - std::max(a.Top, b.Top));
  return ix * iy;
}

std::int64_t Area(const PixelRect& r) { return r.Width() * r.Height(); }

bool MoreThan(std::int64_t part, std::int64_t whole, decide::Share share) {
  return part * share.of > whole * share.parts;
}

bool LessThan(std::int64_t part, std::int64_t whole, decide::Share share) {
  return part * share.of < whole * share.parts;
}

// The shapes on the small sheet that may be photos: the broad filled
// shapes, the pieces either side of a clear band of paper across one, and
// every outline as drawn, which keeps a white photo whole when its inside
// did not fill.
// Drops, as soon as they are traced, the shapes too small for CoarseFrame
// to take: a noisy sheet traces tens of thousands of specks, which would
// otherwise be held through the tracings that follow. No rectangle round a
// shape has a side longer than its bounding box's diagonal, so no shape
// CoarseFrame would take is dropped.
void DropSpecks(std::vector<std::vector<cv::Point>>& contours) {
  const double least = kMinSide * decide::kCoarseSlackBelow / kScale;
  std::erase_if(contours, [least](const std::vector<cv::Point>& contour) {
    const cv::Rect box = cv::boundingRect(contour);
    return std::hypot(box.width, box.height) < least;
  });
}

std::vector<std::vector<cv::Point>> CandidateShapes(const Evidence& evidence) {
  // One map serves in turn as the closed marks, the filled shapes and the
  // shapes cut apart: the marks' outlines are traced before the holes are
  // filled in it.
  cv::Mat shapes;
  cv::morphologyEx(evidence.marked, shapes, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
  std::vector<std::vector<cv::Point>> outlines;
  cv::findContours(shapes, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  DropSpecks(outlines);
  FillPhotoHoles(shapes);
  // Cut what still joins two photos; a photo is far broader than the cut.
  cv::morphologyEx(shapes, shapes, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(21, 21)));
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(shapes, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  DropSpecks(contours);
  std::vector<std::vector<cv::Point>> pieces =
      SplitAtPaperBands(std::move(shapes), contours, evidence.ink);
  DropSpecks(pieces);
  contours.insert(contours.end(), pieces.begin(), pieces.end());
  contours.insert(contours.end(), outlines.begin(), outlines.end());

  cv::Mat closed;
  cv::morphologyEx(evidence.marked, closed, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
  cv::findContours(closed, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  DropSpecks(outlines);
  contours.insert(contours.end(), outlines.begin(), outlines.end());
  return contours;
}

// A shape's rectangle in full-size pixels, its own horizontal within 45
// degrees of the sheet's; nothing when it is no photo's size.
std::optional<Frame> CoarseFrame(const std::vector<cv::Point>& contour) {
  const cv::RotatedRect r = cv::minAreaRect(contour);
  double w = r.size.width, h = r.size.height, angle = r.angle;
  while (angle > 45) {
    angle -= 90;
    std::swap(w, h);
  }
  while (angle <= -45) {
    angle += 90;
    std::swap(w, h);
  }
  cv::Point2f centre = r.center;
  if (std::abs(angle) > decide::kMaxShapeTurnDegrees) {
    const cv::Rect upright = cv::boundingRect(contour);
    w = upright.width;
    h = upright.height;
    angle = 0;
    centre = {static_cast<float>(upright.x + upright.width / 2.0 - 0.5),
              static_cast<float>(upright.y + upright.height / 2.0 - 0.5)};
  }
  w *= kScale;
  h *= kScale;
  if (std::min(w, h) < kMinSide * decide::kCoarseSlackBelow ||
      std::max(w, h) > kMaxSide * decide::kCoarseSlackAbove) {
    return std::nullopt;
  }
  Frame frame;
  frame.cx = (centre.x + 0.5) * kScale;
  frame.cy = (centre.y + 0.5) * kScale;
  frame.angle = angle * kPi / 180;
  frame.reach = {h / 2, w / 2, h / 2, w / 2};
  return frame;
}

// The places a subject may stand in, each a connected blob of broad ink,
// as OpenCV's stats of them (the background first). A head and the
// shoulders below it may part at a pale neck: joined down the sheet by less
// than the least gap from one print's shoulders to the head on the print
// below.
cv::Mat SubjectBlobs(const cv::Mat& broadInk) {
  cv::Mat subjects, labels, stats, centroids;
  cv::morphologyEx(broadInk, subjects, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, decide::kNeckJoin)));
  cv::connectedComponentsWithStats(subjects, labels, stats, centroids, 8, CV_32S);
  return stats;
}

// What the search measures on: the full-size sheet for the edges (grey, or
// RGB read as grey), the evidence at a quarter size, and the broad printed
// areas in it.
struct SearchMaps {
  cv::Mat full;
  Evidence evidence;
  cv::Mat broadInk;
  cv::Mat subjectBlobs;  // see SubjectBlobs
  cv::Mat paper;         // the paper's grey at every place of the evidence, as floats
};

// How one row across a side looks, a few pixels into the frame: its mean
// grey, and how many of its pixels are marked or inked (see decide).
struct RowLook {
  double mean = 0;
  int marked = 0, inked = 0, seen = 0;
  bool Bare(double paper) const {
    return seen > 0 && inked == 0 && !MoreThan(marked, seen, decide::kBareMarked) &&
           std::abs(mean - paper) <= decide::kBareMean;
  }
  bool Text(double paper) const {
    return !Bare(paper) && !MoreThan(marked, seen, decide::kTextRowMarked);
  }
};

RowLook RowInside(const GreySampler& grey, const Side& side, double paper, int depth) {
  RowLook row;
  double sum = 0;
  for (double s = side.length * 0.04; s < side.length * 0.96; s += 2) {
    const int x = Nearest(side.start.X + s * side.ux + depth * side.nx);
    const int y = Nearest(side.start.Y + s * side.uy + depth * side.ny);
    if (!grey.Inside(x, y)) continue;
    const int g = grey.At(x, y);
    sum += g;
    ++row.seen;
    row.marked += std::abs(g - paper) > decide::kMarked ? 1 : 0;
    row.inked += paper - g > decide::kStrokeDarker ? 1 : 0;
  }
  row.mean = row.seen ? sum / row.seen : 0;
  return row;
}

// How far a side stands beyond the print when a printed label was taken in
// with it: from the side inwards, a line of text (dark strokes, mostly
// paper), then a band of bare paper across the whole side, then the print.
// Gives the print's edge, measured inwards from the side; nothing when the
// side does not end in a label so parted from what it holds.
std::optional<double> LabelBeyond(const GreySampler& grey, const Side& side, double paper,
                                  double depth) {
  const int rows =
      static_cast<int>(std::min<double>(decide::kLabelReach, depth * decide::kLabelShare));
  std::vector<RowLook> looks;
  const auto look = [&](int o) -> const RowLook& {
    while (static_cast<int>(looks.size()) <= o) {
      looks.push_back(RowInside(grey, side, paper, static_cast<int>(looks.size())));
    }
    return looks[static_cast<std::size_t>(o)];
  };
  int o = 0;

  while (o < rows && look(o).Bare(paper)) ++o;
  const int textFrom = o;
  int bareRun = 0, marked = 0, inked = 0, seen = 0;
  for (; o < rows && bareRun < decide::kLeastGap; ++o) {
    const RowLook& row = look(o);
    if (row.Bare(paper)) {
      ++bareRun;
      continue;
    }
    // A row covered with marks is a broad printed area: the print itself.
    if (!row.Text(paper)) return std::nullopt;
    bareRun = 0;
    marked += row.marked;
    inked += row.inked;
    seen += row.seen;
  }
  const int textRows = o - bareRun - textFrom;
  if (bareRun < decide::kLeastGap || textRows < decide::kLeastText ||
      textRows > decide::kMostText || inked == 0 || MoreThan(inked, seen, decide::kTextInk) ||
      LessThan(inked, marked, decide::kTextDark)) {
    return std::nullopt;
  }
  // The band ends where its grey moves: a faint edge line, or a white print
  // a shade off the paper, shows over the whole side's width at once.
  double band = 0;
  for (int i = o - bareRun; i < o; ++i) band += look(i).mean / bareRun;
  while (o < rows && look(o).Bare(paper) && std::abs(look(o).mean - band) <= decide::kBandSteady) {
    ++o;
  }
  if (o + 2 >= rows) return std::nullopt;
  // The print's edge is the steepest change close after the bare band, as
  // the edge search places it.
  const int first = o;
  int best = first;
  double bestSlope = -1;
  for (int i = std::max(1, first - 2); i <= std::min(first + 4, rows - 2); ++i) {
    const double slope = std::abs(look(i + 1).mean - look(i - 1).mean);
    if (slope > bestSlope) {
      bestSlope = slope;
      best = i;
    }
  }
  return best + 0.5;
}

// The paper's grey just beyond a side, outside a label taken in: the paper
// the label is printed on, which uneven light may have left a few levels
// off the coarse map's. Where the side cuts through the label's lowest
// strokes, some rows beyond are darker: the lightest row is the paper.
double PaperBeyond(const GreySampler& grey, const Side& side, double fallback) {
  double lightest = -1;
  for (int d = 4; d <= 20; d += 2) {
    const RowLook row = RowInside(grey, side, fallback, -d);
    if (row.seen > 0) lightest = std::max(lightest, row.mean);
  }
  return lightest < 0 ? fallback : lightest;
}

// The frame without a label taken in beyond its top or bottom side: labels
// are printed under or over a photo.
Frame WithoutLabels(const SearchMaps& maps, Frame f) {
  const GreySampler grey(maps.full);
  for (const std::size_t k : {std::size_t{0}, std::size_t{2}}) {
    const Side side = SideOf(f, static_cast<int>(k));
    const double depth = f.reach[0] + f.reach[2];
    const double paper = PaperBeyond(grey, side, PaperNear(maps.paper, side));
    if (const auto edge = LabelBeyond(grey, side, paper, depth)) {
      f.reach[k] -= *edge;
    }
  }
  return f;
}

// The coarse rectangle with its sides moved onto the photo paper's edges;
// nothing when what it found is no photo: too few straight sides, the
// wrong size or shape, turned too far, or with no broad printed area.
std::optional<Candidate> RefineCandidate(const SearchMaps& maps, const Frame& coarse) {
  const Refined refined = Refine(maps.full, maps.paper, coarse);
  if (refined.sidesWithEdge < decide::kMinSidesWithEdge ||
      refined.straightness < decide::kMinStraightness) {
    return std::nullopt;
  }
  const Frame f = WithoutLabels(maps, refined.frame);
  const double fw = f.reach[1] + f.reach[3], fh = f.reach[0] + f.reach[2];
  if (std::min(fw, fh) < kMinSide || std::max(fw, fh) > kMaxSide ||
      std::max(fw, fh) > kMaxElongation * std::min(fw, fh)) {
    return std::nullopt;
  }
  if (std::abs(f.angle) > decide::kMaxTurnDegrees * kPi / 180) return std::nullopt;
  if (BroadInk(maps.broadInk, f) < decide::kRefinedBroadInk) return std::nullopt;
  return Candidate{f, refined.straightness, ToFound(f, maps.full.cols, maps.full.rows).Box};
}

// Every shape of a photo's size, refined; the same shape found twice is
// refined once.
std::vector<Candidate> RefineShapes(const SearchMaps& maps,
                                    const std::vector<std::vector<cv::Point>>& shapes) {
  std::vector<Candidate> candidates;
  std::vector<PixelRect> tried;
  for (const auto& shape : shapes) {
    const std::optional<Frame> frame = CoarseFrame(shape);
    if (!frame) continue;
    const PixelRect coarse = ToFound(*frame, maps.full.cols, maps.full.rows).Box;
    bool seen = false;
    for (const PixelRect& other : tried) {
      seen = seen || MoreThan(Overlap(coarse, other), std::max(Area(coarse), Area(other)),
                              decide::kSameShapeShare);
    }
    if (seen) continue;
    tried.push_back(coarse);
    if (BroadInk(maps.broadInk, *frame) < decide::kCoarseBroadInk) continue;
    if (auto candidate = RefineCandidate(maps, *frame)) candidates.push_back(*candidate);
  }
  return candidates;
}

// Whether the candidate holds two separate straight candidates: then it is
// two photos taken as one.
bool HoldsTwoPhotos(const Candidate& c, const std::vector<Candidate>& candidates) {
  std::vector<PixelRect> parts;
  for (const Candidate& o : candidates) {
    if (o.straightness < decide::kPartStraightness ||
        MoreThan(Area(o.box), Area(c.box), decide::kPartLargestShare) ||
        LessThan(Overlap(o.box, c.box), Area(o.box), decide::kPartInsideShare)) {
      continue;
    }
    parts.push_back(o.box);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    for (std::size_t j = i + 1; j < parts.size(); ++j) {
      if (LessThan(Overlap(parts[i], parts[j]), std::min(Area(parts[i]), Area(parts[j])),
                   decide::kSeparatePartsShare)) {
        return true;
      }
    }
  }
  return false;
}

// One photo may be a candidate several times, or a part of it (a shirt, a
// head) may be, or two photos may make one candidate. A candidate holding
// two photos goes; of the rest the straighter wins, and among near equals
// the larger.
std::vector<Candidate> ResolveOverlaps(const std::vector<Candidate>& candidates) {
  std::vector<Candidate> kept;
  for (const Candidate& c : candidates) {
    if (!HoldsTwoPhotos(c, candidates)) kept.push_back(c);
  }
  std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
    // Straightness in tenths, so that near equals go by size.
    const auto tenths = [](double v) { return std::lround(v * 10); };
    if (tenths(a.straightness) != tenths(b.straightness)) {
      return tenths(a.straightness) > tenths(b.straightness);
    }
    return Area(a.box) > Area(b.box);
  });
  std::vector<Candidate> taken;
  for (const Candidate& c : kept) {
    bool clash = false;
    for (const Candidate& t : taken) {
      clash = clash || MoreThan(Overlap(c.box, t.box), std::min(Area(c.box), Area(t.box)),
                                decide::kClashShare);
    }
    if (!clash) taken.push_back(c);
  }
  return taken;
}

// Whether broad printed area crosses a side of the candidate: a photo has
// paper, or a neighbour's gap, just beyond its edge, while a shirt or a head
// taken for a photo runs on into the rest of the subject.
bool RunsOnBeyondASide(const cv::Mat& broadInk, const Frame& f) {
  constexpr double kFrom = WholePixels(0.7), kTo = WholePixels(1.4);
  for (int k = 0; k < 4; ++k) {
    const Side side = SideOf(f, k);
    int seen = 0, inked = 0;
    for (double s = side.length * 0.05; s < side.length * 0.95; s += kScale) {
      for (double d = kFrom; d <= kTo; d += kScale) {
        const int x = static_cast<int>((side.start.X + s * side.ux - d * side.nx) / kScale);
        const int y = static_cast<int>((side.start.Y + s * side.uy - d * side.ny) / kScale);
        if (x < 0 || y < 0 || x >= broadInk.cols || y >= broadInk.rows) continue;
        ++seen;
        inked += broadInk.at<uchar>(y, x) ? 1 : 0;
      }
    }
    if (seen > 0 && inked * decide::kRunOnShare.of > seen * decide::kRunOnShare.parts) return true;
  }
  return false;
}

// Whether a clear band of paper runs across the candidate, across or down,
// with broad printed area either side of it: the gap between prints taken
// together as one, whose faint inner edges the refinement did not see.
bool SpansAGap(const cv::Mat& broadInk, const PixelRect& box) {
  const cv::Rect area =
      cv::Rect(box.Left / kScale, box.Top / kScale, static_cast<int>(box.Width() / kScale),
               static_cast<int>(box.Height() / kScale)) &
      cv::Rect(0, 0, broadInk.cols, broadInk.rows);
  const int minPiece = static_cast<int>(kMinSide * 0.5 / kScale);
  for (int across = 0; across < 2; ++across) {
    const int length = across == 0 ? area.width : area.height;
    const int thickness = across == 0 ? area.height : area.width;
    if (length < 2 * minPiece || thickness <= 0) continue;
    cv::Mat counts;
    cv::reduce(broadInk(area) / 255, counts, across == 0 ? 0 : 1, cv::REDUCE_SUM, CV_32S);
    const int* c = counts.ptr<int>();
    std::vector<int> before(static_cast<std::size_t>(length) + 1, 0);
    for (int i = 0; i < length; ++i) before[static_cast<std::size_t>(i) + 1] = before[i] + c[i];
    const auto inkShare = [&](int from, int to) {
      return double(before[static_cast<std::size_t>(to)] - before[static_cast<std::size_t>(from)]) /
             (double(to - from) * thickness);
    };
    for (int i = minPiece; i + 2 <= length - minPiece; ++i) {
      if (c[i] > 0 || c[i + 1] > 0) continue;
      if (inkShare(0, i) >= decide::kPieceInk && inkShare(i + 2, length) >= decide::kPieceInk) {
        return true;
      }
    }
  }
  return false;
}

// The grey across one side of a frame, from a little inside it to `reach`
// outside, averaged over each stretch of the side's middle: [stretch][o],
// o counting pixels outwards from kInside pixels within the side.
constexpr int kInside = 4;
// Stretches half the usual length: a subject's side is short, and its share
// of a side must be told finely.
constexpr int kShortStretch = kStretch / 2;

std::vector<std::vector<double>> OutwardProfiles(const GreySampler& grey, const Side& side,
                                                 int reach) {
  const double from = side.length * 0.1, to = side.length * 0.9;
  const int stretches = std::max(1, static_cast<int>((to - from) / kShortStretch));
  const int span = reach + kInside + 1;
  std::vector<std::vector<double>> sums(static_cast<std::size_t>(stretches),
                                        std::vector<double>(static_cast<std::size_t>(span), 0));
  std::vector<std::vector<int>> counts(static_cast<std::size_t>(stretches),
                                       std::vector<int>(static_cast<std::size_t>(span), 0));
  for (double s = from; s < to; s += 1) {
    const auto j = static_cast<std::size_t>(
        std::min(stretches - 1, static_cast<int>((s - from) / kShortStretch)));
    const double px = side.start.X + s * side.ux, py = side.start.Y + s * side.uy;
    for (int o = 0; o < span; ++o) {
      const int d = kInside - o;  // into the photo
      const int x = Nearest(px + d * side.nx), y = Nearest(py + d * side.ny);
      if (!grey.Inside(x, y)) continue;
      sums[j][static_cast<std::size_t>(o)] += grey.At(x, y);
      ++counts[j][static_cast<std::size_t>(o)];
    }
  }
  for (std::size_t j = 0; j < sums.size(); ++j) {
    for (std::size_t o = 0; o < sums[j].size(); ++o) {
      sums[j][o] = counts[j][o] ? sums[j][o] / counts[j][o] : -1;
    }
  }
  return sums;
}

// How strongly stretch profile `g` shows photo paper ending at o with bare
// paper beyond: a step in tone or a faint dark line there; 0 when what lies
// beyond is not paper.
double EdgeStrengthAt(const std::vector<double>& g, int o, double paper) {
  const auto at = [&](int i) { return g[static_cast<std::size_t>(i)]; };
  double far = 0;
  for (int i = o + 4; i <= o + 9; ++i) {
    if (at(i) < 0) return 0;
    far += at(i) / 6;
  }
  if (std::abs(far - paper) > decide::kPaperBeyond) return 0;
  for (int i = o - 3; i <= o + 3; ++i) {
    if (at(i) < 0) return 0;
  }
  const double in = (at(o - 3) + at(o - 2) + at(o - 1)) / 3;
  const double out = (at(o + 1) + at(o + 2) + at(o + 3)) / 3;
  const double line = (at(o - 3) + at(o + 3)) / 2 - at(o);
  return std::max(std::abs(out - in), line);
}

// Whether stretch profile `g` has the subject itself (printed area, far
// darker than the paper) just inside o.
bool SubjectInside(const std::vector<double>& g, int o, double paper) {
  return paper - g[static_cast<std::size_t>(o - 2)] > decide::kSubjectDarker;
}

// Whether the side's stretches show the print's edge at o: most of them do,
// and either the subject is cut off straight along nearly all of the side
// (a print's edge), or a good share of the stretches beyond the subject
// show the faint edge itself. The outline of a head or of a shirt shows
// only where the subject is.
bool EdgeAt(const std::vector<std::vector<double>>& profiles, int o, double paper) {
  const auto n = static_cast<int>(profiles.size());
  int faint = 0, subject = 0, bare = 0;
  for (const auto& g : profiles) {
    const double strength = EdgeStrengthAt(g, o, paper);
    const bool inside = SubjectInside(g, o, paper);
    bare += inside ? 0 : 1;
    if (strength < decide::kFaintEdge) continue;
    // A strong step with no subject wholly inside is the subject's curved
    // outline passing through the stretch: neither kind of evidence.
    if (inside) {
      ++subject;
    } else if (strength < decide::kSubjectDarker / 2) {
      ++faint;
    }
  }
  if ((faint + subject) * 2 < n) return false;
  if (subject * 5 >= n * 4) return true;
  return faint * 20 >= bare * 7 && faint > 0;
}

// The edge of a print around a subject beyond one side of the subject's
// bounds: the nearest place outwards where the side's stretches show the
// paper ending (see EdgeAt), so that the next print's edge further out is
// not taken. Gives the distance outwards; nothing when no such place shows.
std::optional<double> PrintEdgeOutwards(const GreySampler& grey, const Side& side, double paper,
                                        int reach) {
  const auto profiles = OutwardProfiles(grey, side, reach + 10);
  if (profiles.size() < 2) return std::nullopt;
  int first = -1;
  for (int o = kInside; o <= kInside + reach && first < 0; ++o) {
    if (EdgeAt(profiles, o, paper)) first = o;
  }
  if (first < 0) return std::nullopt;
  // The step is blurred over a few pixels: take its strongest place.
  int best = first;
  double bestSum = -1;
  for (int o = first; o <= std::min(first + 4, kInside + reach); ++o) {
    double sum = 0;
    for (const auto& g : profiles) sum += EdgeStrengthAt(g, o, paper);
    if (sum > bestSum) {
      bestSum = sum;
      best = o;
    }
  }
  return best - kInside + 0.5;
}

// A print framing a subject found as a broad printed blob with no photo
// around it: each side moved outwards onto the faint edge found beyond the
// blob; a side that shows none is set by the portrait proportions of an ID
// print from the opposite side. Nothing when fewer than three sides show an
// edge or the frame is no print's shape.
std::optional<Candidate> FrameAroundSubject(const SearchMaps& maps, const cv::Rect& blob) {
  Frame f;
  f.cx = (blob.x + blob.width / 2.0) * kScale;
  f.cy = (blob.y + blob.height / 2.0) * kScale;
  f.reach = {blob.height * kScale / 2.0, blob.width * kScale / 2.0, blob.height * kScale / 2.0,
             blob.width * kScale / 2.0};
  const GreySampler grey(maps.full);
  std::array<bool, 4> seen = {};
  int sides = 0;
  for (int k = 0; k < 4; ++k) {
    const Side side = SideOf(f, k);
    const double paper = PaperNear(maps.paper, side);
    const int reach = static_cast<int>(side.length * decide::kSubjectMargin) + kInside;
    if (const auto out = PrintEdgeOutwards(grey, side, paper, reach)) {
      seen[static_cast<std::size_t>(k)] = true;
      ++sides;
      f.reach[static_cast<std::size_t>(k)] += *out;
    }
  }
  if (sides < 3) return std::nullopt;
  const double ratio = decide::kPrintRatio;
  if (!seen[0] || !seen[2]) {
    const std::size_t known = seen[0] ? 0 : 2, other = 2 - known;
    f.reach[other] = (f.reach[1] + f.reach[3]) * ratio - f.reach[known];
  } else if (!seen[1] || !seen[3]) {
    const std::size_t known = seen[1] ? 1 : 3, other = 4 - known;
    f.reach[other] = (f.reach[0] + f.reach[2]) / ratio - f.reach[known];
  }
  const double fw = f.reach[1] + f.reach[3], fh = f.reach[0] + f.reach[2];
  if (fw < kMinSide || fh > kMaxSide || fh < fw * decide::kLeastPortrait ||
      fh > fw * decide::kMostPortrait) {
    return std::nullopt;
  }
  Candidate c{f, 0, ToFound(f, maps.full.cols, maps.full.rows).Box, true};
  return c;
}

// Prints the edge search did not find, white on white where the paper's edge
// barely shows: a subject standing alone on the sheet, framed by the faint
// edges around it. Each is uncertain, and none may touch a sure photo.
std::vector<Candidate> SubjectCandidates(const SearchMaps& maps,
                                         const std::vector<Candidate>& sure) {
  const cv::Mat& stats = maps.subjectBlobs;
  std::vector<Candidate> found;
  for (int i = 1; i < stats.rows; ++i) {
    const cv::Rect blob(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                        stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (blob.width * kScale < kMinSide * decide::kLeastSubject ||
        blob.height * kScale < kMinSide * decide::kLeastSubject ||
        std::max(blob.width, blob.height) * kScale > kMaxSide) {
      continue;
    }
    const PixelRect box{blob.x * kScale, blob.y * kScale, (blob.x + blob.width) * kScale,
                        (blob.y + blob.height) * kScale};
    bool taken = false;
    for (const Candidate& s : sure) taken = taken || Overlap(box, s.box) > 0;
    for (const Candidate& s : found) taken = taken || Overlap(box, s.box) > 0;
    if (taken) continue;
    const std::optional<Candidate> c = FrameAroundSubject(maps, blob);
    if (!c) continue;
    bool clash = false;
    for (const Candidate& s : sure) clash = clash || Overlap(c->box, s.box) > 0;
    if (!clash) found.push_back(*c);
  }
  return found;
}

// The sure candidates with the subjects framed where no sure candidate
// stands. A sure candidate that runs on into a subject or spans a gap
// between prints is doubted: it stays unless a framed subject lies over it,
// which then explains it better. No uncertain candidate overlaps a sure one.
std::vector<Candidate> WithSubjects(const SearchMaps& maps, const std::vector<Candidate>& sure) {
  std::vector<Candidate> trusted, doubted;
  for (const Candidate& c : sure) {
    const bool doubt = RunsOnBeyondASide(maps.broadInk, c.frame) || SpansAGap(maps.broadInk, c.box);
    (doubt ? doubted : trusted).push_back(c);
  }
  const std::vector<Candidate> subjects = SubjectCandidates(maps, trusted);
  std::vector<Candidate> out = trusted;
  for (const Candidate& d : doubted) {
    bool explained = false;
    for (const Candidate& s : subjects) explained = explained || Overlap(d.box, s.box) > 0;
    if (!explained) out.push_back(d);
  }
  out.insert(out.end(), subjects.begin(), subjects.end());
  return out;
}

// The rows or columns a grid's prints lie on, from their centres along one
// axis: the centres grouped, the steps between groups filled where a whole
// number of pitches is missing, and up to kGridReach pitches added either
// end while a print there would lie on the sheet. Nothing when two groups
// stand closer than a print is long: no grid then.
std::vector<double> GridLines(std::vector<double> centres, double size, double limit) {
  std::sort(centres.begin(), centres.end());
  std::vector<double> lines;
  std::vector<int> members;
  for (const double c : centres) {
    if (!lines.empty() && c - lines.back() / members.back() < size * decide::kSameLine) {
      lines.back() += c;
      ++members.back();
    } else {
      lines.push_back(c);
      members.push_back(1);
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] /= members[i];
  if (lines.size() < 2) return lines;
  double pitch = lines[1] - lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i) pitch = std::min(pitch, lines[i] - lines[i - 1]);
  if (pitch < size) return {};
  std::vector<double> filled = {lines[0]};
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const double step = lines[i] - lines[i - 1];
    const int steps = static_cast<int>(std::lround(step / pitch));
    if (steps > 1 && std::abs(step - steps * pitch) < size * decide::kSameLine) {
      for (int k = 1; k < steps; ++k) filled.push_back(lines[i - 1] + step * k / steps);
    }
    filled.push_back(lines[i]);
  }
  const double least = size * 0.4, most = limit - size * 0.4;
  for (int k = 1; k <= decide::kGridReach && filled.front() - pitch >= least; ++k) {
    filled.insert(filled.begin(), filled.front() - pitch);
  }
  for (int k = 1; k <= decide::kGridReach && filled.back() + pitch <= most; ++k) {
    filled.push_back(filled.back() + pitch);
  }
  return filled;
}

// Prints of one size laid in rows and columns, as a sheet of ID prints is
// cut from: their common size and the centres of their rows and columns.
struct Grid {
  double width = 0, height = 0;
  std::vector<double> xs, ys;
};

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

bool OfSize(const Frame& f, double width, double height, double share) {
  return std::abs(f.reach[1] + f.reach[3] - width) <= width * share &&
         std::abs(f.reach[0] + f.reach[2] - height) <= height * share;
}

// The grid of the photos that share one size: the size most of them agree
// on, sure or framed around their subject, since a sure photo may have taken
// in a strip of its neighbour or lost its top. Nothing when too few agree.
std::optional<Grid> GridOf(const std::vector<Candidate>& photos, int sheetWidth, int sheetHeight) {
  std::size_t most = 0;
  const Candidate* model = nullptr;
  for (const Candidate& c : photos) {
    const double w = c.frame.reach[1] + c.frame.reach[3], h = c.frame.reach[0] + c.frame.reach[2];
    const auto agree = static_cast<std::size_t>(std::count_if(
        photos.begin(), photos.end(),
        [&](const Candidate& o) { return OfSize(o.frame, w, h, decide::kSameSize); }));
    if (agree > most) {
      most = agree;
      model = &c;
    }
  }
  if (most < decide::kLeastGridPrints) return std::nullopt;
  const double width = model->frame.reach[1] + model->frame.reach[3];
  const double height = model->frame.reach[0] + model->frame.reach[2];
  std::vector<double> xs, ys, ws, hs;
  for (const Candidate& c : photos) {
    if (!OfSize(c.frame, width, height, decide::kSameSize)) continue;
    xs.push_back((c.box.Left + c.box.Right) / 2.0);
    ys.push_back((c.box.Top + c.box.Bottom) / 2.0);
    ws.push_back(c.frame.reach[1] + c.frame.reach[3]);
    hs.push_back(c.frame.reach[0] + c.frame.reach[2]);
  }
  Grid grid;
  grid.width = Median(ws);
  grid.height = Median(hs);
  grid.xs = GridLines(xs, grid.width, sheetWidth);
  grid.ys = GridLines(ys, grid.height, sheetHeight);
  if (grid.xs.empty() || grid.ys.empty()) return std::nullopt;
  return grid;
}

// The print at a predicted place of the grid: each side moved onto the
// edge its whole length shows, averaged, which a print a level off the
// paper still shows; a side that shows none is set by the grid's size
// from the opposite one. Nothing when too few sides show an edge, the
// frame is not the grid's size, or no subject lies in it.
std::optional<Candidate> FitSlot(const SearchMaps& maps, const Grid& grid, double cx, double cy) {
  const GreySampler grey(maps.full);
  Frame f;
  f.cx = cx;
  f.cy = cy;
  f.reach = {grid.height / 2, grid.width / 2, grid.height / 2, grid.width / 2};
  std::array<bool, 4> seen = {};
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < 4; ++k) {
      const Side side = SideOf(f, k);
      const SideProfile profile = Profile(grey, side, side.length * 0.1, side.length * 0.9);
      const auto edge = EdgeOffset(profile, decide::kSlotEdge, PaperNear(maps.paper, side));
      seen[static_cast<std::size_t>(k)] = edge && std::abs(*edge) < kSearch - 2;
      if (seen[static_cast<std::size_t>(k)]) f.reach[static_cast<std::size_t>(k)] -= *edge;
    }
  }
  const int sides = static_cast<int>(std::count(seen.begin(), seen.end(), true));
  if (sides < decide::kSlotSides) return std::nullopt;
  for (std::size_t k = 0; k < 2; ++k) {
    const double size = k == 0 ? grid.height : grid.width;
    if (seen[k] && !seen[k + 2]) f.reach[k + 2] = size - f.reach[k];
    if (!seen[k] && seen[k + 2]) f.reach[k] = size - f.reach[k + 2];
  }
  if (!OfSize(f, grid.width, grid.height, decide::kSlotSize)) return std::nullopt;
  if (BroadInk(maps.broadInk, f) < decide::kRefinedBroadInk) return std::nullopt;
  if (RunsOnBeyondASide(maps.broadInk, f)) return std::nullopt;
  return Candidate{f, 0, ToFound(f, maps.full.cols, maps.full.rows).Box, true};
}

// The photos with the prints the grid predicts where no photo of the grid's
// size was found, each uncertain. A photo on the grid that is not its size
// straddles two prints or holds a part of one: it gives way to the prints
// fitted where it lies, and what of it is left is uncertain. No predicted
// print touches a photo kept.
std::vector<Candidate> WithGridSlots(const SearchMaps& maps, std::vector<Candidate> photos) {
  const std::optional<Grid> grid = GridOf(photos, maps.full.cols, maps.full.rows);
  if (!grid) return photos;
  const auto onGrid = [&](const Candidate& c) {
    return OfSize(c.frame, grid->width, grid->height, decide::kOffGrid);
  };
  std::vector<Candidate> fitted;
  for (const double y : grid->ys) {
    for (const double x : grid->xs) {
      const PixelRect place{static_cast<std::int32_t>(x - grid->width / 2),
                            static_cast<std::int32_t>(y - grid->height / 2),
                            static_cast<std::int32_t>(x + grid->width / 2),
                            static_cast<std::int32_t>(y + grid->height / 2)};
      bool taken = false;
      for (const Candidate& c : photos) {
        taken = taken ||
                (onGrid(c) && MoreThan(Overlap(place, c.box), Area(place), decide::kPlaceTaken));
      }
      if (taken) continue;
      if (auto print = FitSlot(maps, *grid, x, y)) fitted.push_back(*print);
    }
  }
  std::vector<Candidate> kept;
  for (Candidate& c : photos) {
    if (onGrid(c)) {
      kept.push_back(c);
      continue;
    }
    bool replaced = false;
    for (const Candidate& f : fitted) replaced = replaced || Overlap(f.box, c.box) > 0;
    c.uncertain = true;
    if (!replaced) kept.push_back(c);
  }
  const std::size_t found = kept.size();
  for (const Candidate& f : fitted) {
    bool clash = false;
    for (std::size_t i = 0; i < found; ++i) clash = clash || Overlap(f.box, kept[i].box) > 0;
    if (!clash) kept.push_back(f);
  }
  return kept;
}

// How the search holds the sheet at the working resolution.
enum class WorkingSheet {
  Sheet,    // the sheet's own pixels, read where they lie
  OwnCopy,  // a resized copy of its own, which it may let go
};

// The finding itself, on `full`, the sheet at the working resolution, which
// is `scale` times coarser than the sheet's own; the photos come back in the
// sheet's own pixels, sheetWidth x sheetHeight, in reading order. Each map is
// let go as soon as what is made of it is there (a reduced sheet with it).
// The sheet's own pixels are measured as they are, grey or colour; a copy
// in colour becomes grey once the evidence is marked, and the colour goes,
// so that the two never take memory at once.
std::vector<FoundPhoto> FindAtWorkingResolution(cv::Mat full, WorkingSheet held, double scale,
                                                int sheetWidth, int sheetHeight) {
  std::vector<FoundPhoto> found;

  SearchMaps maps;
  {
    cv::Mat small;
    cv::resize(full, small, cv::Size(full.cols / kScale, full.rows / kScale), 0, 0, cv::INTER_AREA);
    maps.evidence = MarkEvidence(std::move(small));
  }
  if (held == WorkingSheet::OwnCopy && full.channels() == 3) {
    cv::cvtColor(full, maps.full, cv::COLOR_RGB2GRAY);
  } else {
    maps.full = full;
  }
  full.release();
  cv::morphologyEx(maps.evidence.ink, maps.broadInk, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));

  // The blobs' labels first: the shapes' tracing then takes its many small
  // blocks from the memory they let go.
  maps.subjectBlobs = SubjectBlobs(maps.broadInk);
  const std::vector<std::vector<cv::Point>> shapes = CandidateShapes(maps.evidence);
  // Spread only now: the shapes' tracing and the blobs' labels have let
  // their memory go.
  maps.paper = PaperLevel(maps.evidence.paperTiles, maps.evidence.ink.size());
  const std::vector<Candidate> photos =
      WithGridSlots(maps, WithSubjects(maps, ResolveOverlaps(RefineShapes(maps, shapes))));
  for (const Candidate& c : photos) {
    Frame onSheet = c.frame;
    onSheet.cx *= scale;
    onSheet.cy *= scale;
    for (double& r : onSheet.reach) r *= scale;
    found.push_back(ToFound(onSheet, sheetWidth, sheetHeight));
    found.back().Uncertain = c.uncertain;
  }
  PutInReadingOrder(found);
  return found;
}

}  // namespace

std::vector<FoundPhoto> FindPhotos(const QImage& sheet) {
  // A sheet whose evidence map would be a few pixels across (a strip, a
  // dot) has no photo.
  const double scale = SheetDpi(sheet.width(), sheet.height(), sheet.dotsPerMeterX()) / kWorkingDpi;
  const int workWidth = static_cast<int>(std::lround(sheet.width() / scale));
  const int workHeight = static_cast<int>(std::lround(sheet.height() / scale));
  if (sheet.isNull() || std::min(workWidth, workHeight) < 4 * kScale) return {};
  const SheetPixels pixels = Wrap(sheet);
  if (workWidth == sheet.width() && workHeight == sheet.height()) {
    return FindAtWorkingResolution(pixels.mat, WorkingSheet::Sheet, 1, sheet.width(),
                                   sheet.height());
  }
  // A finer scan is averaged down; a coarser one is enlarged smoothly, so
  // that an edge falls between its pixels where it lay on the paper.
  cv::Mat working;
  cv::resize(pixels.mat, working, cv::Size(workWidth, workHeight), 0, 0,
             scale > 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  return FindAtWorkingResolution(std::move(working), WorkingSheet::OwnCopy, scale, sheet.width(),
                                 sheet.height());
}

}  // namespace zubrelt
