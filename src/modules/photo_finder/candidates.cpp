/*
 * Turns coarse shapes into photo candidates and settles which of them stand. RefineShapes frames
 * each shape, drops near repeats and those with too little broad ink, and passes the rest to
 * RefineCandidate, which fits the sides, trims labels and tests the result. ResolveOverlaps then
 * works on the finished list, since it compares candidates with each other by box and
 * straightness. Frames are in working pixels throughout; only BroadInkShare converts them to the
 * smaller evidence scale.
 */
#include "modules/photo_finder/candidates.h"

#include <algorithm>
#include <cmath>

#include "modules/photo_finder/label_trim.h"
#include "modules/photo_finder/refine.h"

namespace zubrelt::finder {
namespace {

// Whether the candidate holds two separate straight candidates: then it is
// two photos taken as one.
bool HoldsTwoPhotos(const Candidate& c, const std::vector<Candidate>& candidates,
                    const FinderParameters& p) {
  std::vector<PixelRect> parts;
  for (const Candidate& o : candidates) {
    if (o.straightness < p.partStraightness ||
        MoreThan(Area(o.box), Area(c.box), p.partLargestShare) ||
        LessThan(Overlap(o.box, c.box), Area(o.box), p.partInsideShare)) {
      continue;
    }
    parts.push_back(o.box);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    for (std::size_t j = i + 1; j < parts.size(); ++j) {
      // Measured against the smaller part, so a part nested in another overlaps it wholly and the
      // two don't count as separate.
      if (LessThan(Overlap(parts[i], parts[j]), std::min(Area(parts[i]), Area(parts[j])),
                   p.separatePartsShare)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Counts the marked pixels in an upright window round the frame's centre. The frame's angle is
// ignored, and the larger of each two opposite reaches is used both ways. With an inset of 0.8 and
// a scale of 4, a reach of 100 becomes 20.
double BroadInkShare(const cv::Mat& broadInk, const Frame& f, const FinderParameters& p) {
  Frame inner = f;
  for (double& r : inner.reach) r = r * p.broadInkInset / p.evidenceScale;
  inner.cx = f.cx / p.evidenceScale;
  inner.cy = f.cy / p.evidenceScale;
  const double across = std::max(inner.reach[1], inner.reach[3]);
  const double down = std::max(inner.reach[0], inner.reach[2]);
  const int x0 = std::max(0, static_cast<int>(inner.cx - across));
  const int x1 = std::min(broadInk.cols, static_cast<int>(inner.cx + across));
  const int y0 = std::max(0, static_cast<int>(inner.cy - down));
  const int y1 = std::min(broadInk.rows, static_cast<int>(inner.cy + down));
  // A frame off the map or too small leaves no pixels; returning here avoids dividing by zero.
  if (x1 <= x0 || y1 <= y0) return 0;
  const cv::Mat window = broadInk(cv::Range(y0, y1), cv::Range(x0, x1));
  return cv::countNonZero(window) / static_cast<double>(window.total());
}

std::optional<Candidate> RefineCandidate(const SearchMaps& maps, const Frame& coarse,
                                         const FinderParameters& p) {
  const Refined refined = Refine(maps.full, maps.paper, coarse, p);
  if (refined.sidesWithEdge < p.minSidesWithEdge || refined.straightness < p.minStraightness) {
    return std::nullopt;
  }
  // Labels go before the size, shape and ink tests, so that these judge the frame that is handed
  // on.
  const Frame f = WithoutLabels(maps.full, maps.paper, refined.frame, p);
  const double fw = f.Width(), fh = f.Height();
  if (std::min(fw, fh) < p.minSide || std::max(fw, fh) > p.maxSide ||
      std::max(fw, fh) > p.maxElongation * std::min(fw, fh)) {
    return std::nullopt;
  }
  if (std::abs(f.angle) > Radians(p.maxTurnDegrees)) return std::nullopt;
  if (BroadInkShare(maps.broadInk, f, p) < p.refinedBroadInk) return std::nullopt;
  return Candidate{.frame = f,
                   .straightness = refined.straightness,
                   .box = ToFound(f, maps.full.cols, maps.full.rows).Box};
}

std::vector<Candidate> RefineShapes(const SearchMaps& maps, const std::vector<Shape>& shapes,
                                    const FinderParameters& p) {
  std::vector<Candidate> candidates;
  std::vector<PixelRect> tried;
  for (const Shape& shape : shapes) {
    const std::optional<Frame> frame = CoarseFrame(shape, p);
    if (!frame) continue;
    const PixelRect coarse = ToFound(*frame, maps.full.cols, maps.full.rows).Box;
    bool seen = false;
    for (const PixelRect& other : tried) {
      // Shared area counts against the larger box, so a 100 by 100 shape inside a 200 by 200 one
      // shares only a quarter and is still tried.
      seen = seen || MoreThan(Overlap(coarse, other), std::max(Area(coarse), Area(other)),
                              p.sameShapeShare);
    }
    if (seen) continue;
    // Noted before the tests below, so a later near repeat of a rejected shape is skipped too.
    tried.push_back(coarse);
    if (BroadInkShare(maps.broadInk, *frame, p) < p.coarseBroadInk) continue;
    if (auto candidate = RefineCandidate(maps, *frame, p)) candidates.push_back(*candidate);
  }
  return candidates;
}

std::vector<Candidate> ResolveOverlaps(const std::vector<Candidate>& candidates,
                                       const FinderParameters& p) {
  std::vector<Candidate> kept;
  for (const Candidate& c : candidates) {
    // Checked against the full list, not `kept`, so the outcome doesn't depend on the candidates'
    // order.
    if (!HoldsTwoPhotos(c, candidates, p)) kept.push_back(c);
  }
  std::sort(kept.begin(), kept.end(), [&p](const Candidate& a, const Candidate& b) {
    // Straightness in steps, so that near equals go by size.
    const auto steps = [&p](double v) { return std::lround(v * p.straightnessSteps); };
    // Rounded steps keep the ordering consistent, which std::sort needs. With 20 steps, 0.93 and
    // 0.96 both give 19, and area decides.
    if (steps(a.straightness) != steps(b.straightness)) {
      return steps(a.straightness) > steps(b.straightness);
    }
    return Area(a.box) > Area(b.box);
  });
  std::vector<Candidate> taken;
  for (const Candidate& c : kept) {
    bool clash = false;
    for (const Candidate& t : taken) {
      clash = clash ||
              MoreThan(Overlap(c.box, t.box), std::min(Area(c.box), Area(t.box)), p.clashShare);
    }
    if (!clash) taken.push_back(c);
  }
  return taken;
}

}  // namespace zubrelt::finder
