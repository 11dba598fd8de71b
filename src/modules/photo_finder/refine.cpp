#include "modules/photo_finder/refine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "modules/photo_finder/edges.h"
#include "modules/photo_finder/grey_sampler.h"

namespace zubrelt::finder {
namespace {

using Points = std::vector<std::pair<double, double>>;  // along the side, edge offset

double Median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The slope of a line through the points, robust to a few wild ones: the
// median of the slopes between every pair (no two lie at one place along).
double TheilSen(const Points& points) {
  std::vector<double> slopes;
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      const double dx = points[j].first - points[i].first;
      if (dx != 0) slopes.push_back((points[j].second - points[i].second) / dx);
    }
  }
  return slopes.empty() ? 0 : Median(std::move(slopes));
}

// The edges found along a side, stretch by stretch, over the turn fit's span.
Points EdgesAlong(const GreySampler& grey, const cv::Mat& paperLevel, const Side& side,
                  const FinderParameters& p) {
  Points points;
  const double paper = PaperNear(paperLevel, side, p);
  for (double s = side.length * p.turnFitSpan.from; s + p.stretch < side.length * p.turnFitSpan.to;
       s += p.stretch) {
    const SideProfile profile = Profile(grey, side, s, s + p.stretch, p);
    if (const auto edge = EdgeOffset(profile, p.stretchEdgeStep, paper, p)) {
      points.emplace_back(s + p.stretch / 2, *edge);
    }
  }
  return points;
}

// The frame turned by the mean of its sides' turns, each weighed by the
// stretches that agree with it. Only sides whose edges lie on one line vouch
// for the turn.
Frame FitTurn(const GreySampler& grey, const cv::Mat& paperLevel, Frame frame,
              const FinderParameters& p) {
  double turnSum = 0, turnWeight = 0;
  for (int k = 0; k < 4; ++k) {
    const Points points = EdgesAlong(grey, paperLevel, SideOf(frame, k), p);
    if (static_cast<int>(points.size()) < p.turnFitLeastPoints) continue;
    const double slope = TheilSen(points);
    std::vector<double> residuals;
    for (const auto& [s, e] : points) residuals.push_back(e - slope * s);
    const double middle = Median(std::move(residuals));
    int agree = 0;
    for (const auto& [s, e] : points) {
      agree += std::abs(e - slope * s - middle) < p.turnFitResidual ? 1 : 0;
    }
    if (agree * p.turnFitAgreement.of <
        static_cast<std::int64_t>(points.size()) * p.turnFitAgreement.parts) {
      continue;
    }
    turnSum += std::atan(slope) * agree;
    turnWeight += agree;
  }
  if (turnWeight > 0) frame.angle += turnSum / turnWeight;
  return frame;
}

// Each side moved onto the edge across its whole profile; how many sides
// show one, a side along the sheet's edge counting as one.
Refined MoveSides(const GreySampler& grey, const cv::Mat& paperLevel, const Frame& frame,
                  const FinderParameters& p) {
  Refined refined;
  refined.frame = frame;
  for (int pass = 0; pass < p.sidePasses; ++pass) {
    refined.sidesWithEdge = 0;
    for (int k = 0; k < 4; ++k) {
      const Side side = SideOf(refined.frame, k);
      const SideProfile profile = Profile(grey, side, side.length * p.sideProfileSpan.from,
                                          side.length * p.sideProfileSpan.to, p);
      if (const auto edge =
              EdgeOffset(profile, p.sideEdgeStep, PaperNear(paperLevel, side, p), p)) {
        refined.frame.reach[static_cast<std::size_t>(k)] -= *edge;
        ++refined.sidesWithEdge;
      } else if (AtSheetBorder(side, grey.Width(), grey.Height(), p)) {
        ++refined.sidesWithEdge;  // the photo runs off the sheet here
      }
    }
  }
  return refined;
}

// The share of a side's stretches whose edge lies on the side itself. A
// side along the sheet's edge where no edge shows counts as straight: the
// photo runs off the sheet there.
double SideAgreement(const GreySampler& grey, const Side& side, double paper,
                     const FinderParameters& p) {
  int total = 0, agree = 0;
  for (double s = side.length * p.agreementSpan.from;
       s + p.stretch < side.length * p.agreementSpan.to; s += p.stretch) {
    const SideProfile profile = Profile(grey, side, s, s + p.stretch, p);
    ++total;
    if (const auto edge = EdgeOffset(profile, p.stretchEdgeStep, paper, p)) {
      agree += std::abs(*edge) <= p.agreementDistance ? 1 : 0;
    }
  }
  const double share = total ? double(agree) / total : 0.0;
  return share < p.borderAgreement && AtSheetBorder(side, grey.Width(), grey.Height(), p) ? 1.0
                                                                                          : share;
}

}  // namespace

Refined Refine(const cv::Mat& sheet, const cv::Mat& paperLevel, Frame frame,
               const FinderParameters& p) {
  const GreySampler grey(sheet);
  Refined refined = MoveSides(grey, paperLevel, FitTurn(grey, paperLevel, frame, p), p);
  // A side that is not straight may sit on a label or a shadow taken in
  // with the photo, or on the photo's content: look further either way.
  double sum = 0, weakest = 1;
  int straightSides = 0;
  for (int k = 0; k < 4; ++k) {
    const Side side = SideOf(refined.frame, k);
    const double paper = PaperNear(paperLevel, side, p);
    double agreement = SideAgreement(grey, side, paper, p);
    if (agreement < p.straightSide) {
      const auto wide = WideEdge(grey, side, paper, p);
      if (wide && wide->share > agreement + p.wideBetterBy) {
        refined.frame.reach[static_cast<std::size_t>(k)] -= wide->offset;
        agreement = SideAgreement(grey, SideOf(refined.frame, k), paper, p);
      }
    }
    sum += agreement;
    weakest = std::min(weakest, agreement);
    if (agreement >= p.straightSideLeast) ++straightSides;
  }
  refined.sidesWithEdge = std::max(refined.sidesWithEdge, straightSides);
  // Four sides and the weakest once more.
  refined.straightness = (sum + weakest) / 5;
  return refined;
}

}  // namespace zubrelt::finder
