#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "modules/photo_finder/candidate.h"
#include "modules/photo_finder/finder_parameters.h"
#include "modules/photo_finder/frame.h"
#include "modules/photo_finder/shapes.h"

// The finder's fourth stage: the shapes of a photo's size refined into sure
// candidates, and the overlaps among them resolved.

namespace zubrelt::finder {

// How much of the frame's inside (broadInkInset of it) holds broad printed
// areas, as a photo does even on a white backdrop, rather than strokes and
// lines, as text and forms do.
double BroadInkShare(const cv::Mat& broadInk, const Frame& f, const FinderParameters& p);

// The coarse rectangle with its sides moved onto the photo paper's edges and
// any label taken in left out; nothing when what it found is no photo: too
// few straight sides, the wrong size or shape, turned too far, or with no
// broad printed area.
std::optional<Candidate> RefineCandidate(const SearchMaps& maps, const Frame& coarse,
                                         const FinderParameters& p);

// Every shape of a photo's size, refined; the same shape found twice is
// refined once.
std::vector<Candidate> RefineShapes(const SearchMaps& maps, const std::vector<Shape>& shapes,
                                    const FinderParameters& p);

// One photo may be a candidate several times, or a part of it (a shirt, a
// head) may be, or two photos may make one candidate. A candidate holding
// two separate straight candidates goes; of the rest the straighter wins,
// and among near equals the larger.
std::vector<Candidate> ResolveOverlaps(const std::vector<Candidate>& candidates,
                                       const FinderParameters& p);

}  // namespace zubrelt::finder
