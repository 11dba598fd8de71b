#include "modules/photo_finder/edges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace zubrelt::finder {
namespace {

std::size_t At(int i) { return static_cast<std::size_t>(i); }

// Where the peak of a slope sampled at three neighbours (b the highest)
// lies between the samples, from a parabola through them: an offset from
// b's place of at most half a sample.
double PeakShift(double a, double b, double c) {
  const double den = a - 2 * b + c;
  return den < 0 ? std::clamp(0.5 * (a - c) / den, -0.5, 0.5) : 0;
}

// The grey across a side, out to wideSearch either way, summed over each
// segment of the side's length; off the sheet counts nothing.
struct SegmentProfiles {
  int span = 0;  // offsets, 2 * wideSearch + 1
  std::size_t segments = 0;
  std::vector<float> sums;  // [segment][offset]
  std::vector<std::uint16_t> counts;
  // The mean grey at offset index i of segment j; -1 where none was seen.
  double At(std::size_t j, int i) const {
    const std::size_t u = j * static_cast<std::size_t>(span) + static_cast<std::size_t>(i);
    return counts[u] ? double(sums[u]) / counts[u] : -1;
  }
};

SegmentProfiles SampleSegments(const GreySampler& grey, const Side& side,
                               const FinderParameters& p) {
  const double segment = p.stretch;
  const double from = side.length * p.turnFitSpan.from, to = side.length * p.turnFitSpan.to;
  const int segments = std::max(1, static_cast<int>((to - from) / segment));
  const int wide = p.wideSearch;
  SegmentProfiles profiles;
  profiles.span = 2 * wide + 1;
  profiles.segments = static_cast<std::size_t>(segments);
  profiles.sums.assign(profiles.segments * static_cast<std::size_t>(profiles.span), 0);
  profiles.counts.assign(profiles.sums.size(), 0);
  for (double s = from; s < to; s += p.wideStep) {
    const auto j =
        static_cast<std::size_t>(std::min(segments - 1, static_cast<int>((s - from) / segment)));
    const double px = side.start.X + s * side.ux, py = side.start.Y + s * side.uy;
    const std::size_t row = j * static_cast<std::size_t>(profiles.span);
    for (int d = -wide; d <= wide; ++d) {
      const int x = Nearest(px + d * side.nx);
      const int y = Nearest(py + d * side.ny);
      if (!grey.Inside(x, y)) continue;
      const std::size_t i = row + static_cast<std::size_t>(d + wide);
      profiles.sums[i] += static_cast<float>(grey.At(x, y));
      ++profiles.counts[i];
    }
  }
  return profiles;
}

// The mean grey at each offset over the whole side; -1 where none was seen.
std::vector<double> WholeProfile(const SegmentProfiles& profiles) {
  std::vector<double> whole(At(profiles.span));
  for (int i = 0; i < profiles.span; ++i) {
    double sum = 0;
    int count = 0;
    for (std::size_t j = 0; j < profiles.segments; ++j) {
      const std::size_t u = j * At(profiles.span) + At(i);
      sum += profiles.sums[u];
      count += profiles.counts[u];
    }
    whole[At(i)] = count ? sum / count : -1;
  }
  return whole;
}

// The change across two samples, none where either was not seen.
double Slope(double a, double b) { return a < 0 || b < 0 ? 0.0 : std::abs(b - a); }

// How the segments of a side bear out a steep change at offset index i of
// the whole side, `enough` deep: how many saw it, how many show it, and how
// many of those that see outside it find paper there.
struct Support {
  int valid = 0, support = 0, paperOutside = 0, outsideKnown = 0;
};

Support SupportAt(const SegmentProfiles& profiles, int i, double enough, double paper,
                  const FinderParameters& p) {
  Support s;
  for (std::size_t j = 0; j < profiles.segments; ++j) {
    if (profiles.At(j, i) < 0) continue;
    ++s.valid;
    double peak = 0;
    for (int k = std::max(1, i - 1); k <= std::min(profiles.span - 2, i + 1); ++k) {
      peak = std::max(peak, Slope(profiles.At(j, k - 1), profiles.At(j, k + 1)));
    }
    s.support += peak >= enough ? 1 : 0;
    double outside = 0;
    int n = 0;
    for (int k = i - p.wideOutsideFrom; k <= i - p.wideOutsideTo; ++k) {
      if (k < 0 || profiles.At(j, k) < 0) continue;
      outside += profiles.At(j, k);
      ++n;
    }
    if (n > 0) {
      ++s.outsideKnown;
      s.paperOutside += std::abs(outside / n - paper) <= p.widePaperTolerance ? 1 : 0;
    }
  }
  return s;
}

}  // namespace

SideProfile Profile(const GreySampler& grey, const Side& side, double from, double to,
                    const FinderParameters& p) {
  const int search = p.edgeSearch;
  SideProfile sum(At(2 * search + 1), 0.0);
  int count = 0;
  for (double s = from; s < to; s += 1) {
    const double px = side.start.X + s * side.ux;
    const double py = side.start.Y + s * side.uy;
    for (int d = -search; d <= search; ++d) {
      const int x = Nearest(px + d * side.nx);
      const int y = Nearest(py + d * side.ny);
      sum[At(d + search)] += grey.AtClamped(x, y);
    }
    ++count;
  }
  if (count > 0) {
    for (double& v : sum) v /= count;
  }
  return sum;
}

std::optional<double> EdgeOffset(const SideProfile& profile, double step, double paperGrey,
                                 const FinderParameters& p) {
  const int size = static_cast<int>(profile.size());
  std::vector<double> outside(profile.begin(), profile.begin() + p.edgePaperSamples);
  const auto middle = outside.begin() + p.edgePaperSamples / 2;
  std::nth_element(outside.begin(), middle, outside.end());
  const double paper = *middle;
  if (std::abs(paper - paperGrey) > p.edgePaperTolerance) return std::nullopt;
  int first = -1;
  for (int i = p.edgeDepartureFrom; i < size; ++i) {
    if (std::abs(profile[At(i)] - paper) > step) {
      first = i;
      break;
    }
  }
  if (first < 0) return std::nullopt;
  const auto slopeAt = [&](int i) { return std::abs(profile[At(i + 1)] - profile[At(i - 1)]); };
  const int last = std::min(size - 2, first + p.edgeSteepestAfter);
  int best = -1;
  double bestSlope = 0;
  for (int i = std::max(1, first - p.edgeSteepestBefore); i <= last; ++i) {
    const double slope = slopeAt(i);
    if (slope > bestSlope) {
      bestSlope = slope;
      best = i;
    }
  }
  if (best < 0) return std::nullopt;
  double offset = best;
  if (best >= 2 && best <= size - 3) {
    offset += PeakShift(slopeAt(best - 1), slopeAt(best), slopeAt(best + 1));
  }
  // An edge is the boundary between two pixels: the photo starts half a
  // pixel inside the steepest sample pair's middle.
  return offset - p.edgeSearch + 0.5;
}

bool AtSheetBorder(const Side& side, int width, int height, const FinderParameters& p) {
  const SheetPoint a = side.start;
  const SheetPoint b{a.X + side.length * side.ux, a.Y + side.length * side.uy};
  const double m = p.edgeSearch;
  return (a.X < m && b.X < m) || (a.Y < m && b.Y < m) || (a.X > width - m && b.X > width - m) ||
         (a.Y > height - m && b.Y > height - m);
}

double PaperNear(const cv::Mat& paperLevel, const Side& side, const FinderParameters& p) {
  const double mx = side.start.X + side.length / 2 * side.ux - p.paperOutside * side.nx;
  const double my = side.start.Y + side.length / 2 * side.uy - p.paperOutside * side.ny;
  const int sx = std::clamp(static_cast<int>(mx / p.evidenceScale), 0, paperLevel.cols - 1);
  const int sy = std::clamp(static_cast<int>(my / p.evidenceScale), 0, paperLevel.rows - 1);
  return paperLevel.at<float>(sy, sx);
}

std::optional<WideFind> WideEdge(const GreySampler& grey, const Side& side, double paper,
                                 const FinderParameters& p) {
  const SegmentProfiles profiles = SampleSegments(grey, side, p);
  const std::vector<double> whole = WholeProfile(profiles);
  const auto wholeSlope = [&](int i) { return Slope(whole[At(i - 1)], whole[At(i + 1)]); };

  std::vector<std::pair<int, double>> edges;  // position, share of the side
  for (int i = 2; i < profiles.span - 2; ++i) {
    const double g = wholeSlope(i);
    if (g < p.wideLeastSlope || g < wholeSlope(i - 1) || g <= wholeSlope(i + 1)) continue;
    const double enough = std::max(p.wideSupportLeast, p.wideSupportShare * g);
    const Support s = SupportAt(profiles, i, enough, paper, p);
    if (s.valid == 0) continue;
    // Off the sheet beyond the edge counts as paper: the photo runs to the edge.
    if (s.outsideKnown > 0 && s.paperOutside * p.wideLeastPaperOutside.of <
                                  s.outsideKnown * p.wideLeastPaperOutside.parts) {
      continue;
    }
    edges.emplace_back(i, double(s.support) / s.valid);
  }
  double top = 0;
  for (const auto& e : edges) top = std::max(top, e.second);
  if (top < p.wideLeastShare) return std::nullopt;
  const int wide = p.wideSearch;
  int best = -1;
  double bestShare = 0;
  for (const auto& [i, share] : edges) {
    if (share >= top - p.wideNearEqual &&
        (best < 0 || std::abs(i - wide) < std::abs(best - wide))) {
      best = i;
      bestShare = share;
    }
  }
  const double offset =
      best + PeakShift(wholeSlope(best - 1), wholeSlope(best), wholeSlope(best + 1));
  return WideFind{offset - wide + 0.5, bestShare};
}

}  // namespace zubrelt::finder
