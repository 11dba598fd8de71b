#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "modules/photo_finder/candidate.h"
#include "modules/photo_finder/finder_parameters.h"
#include "modules/photo_finder/frame.h"

// The finder's fifth stage: prints the edge search did not find, white on
// white where the paper's edge barely shows, framed around the subject
// standing on them; and the sure candidates that such a subject explains
// better.

namespace zubrelt::finder {

// Whether broad printed area crosses a side of the frame: a photo has paper,
// or a neighbour's gap, just beyond its edge, while a shirt or a head taken
// for a photo runs on into the rest of the subject.
bool RunsOnBeyondASide(const cv::Mat& broadInk, const Frame& f, const FinderParameters& p);

// Whether a clear band of paper runs across the box, across or down, with
// broad printed area either side of it: the gap between prints taken
// together as one, whose faint inner edges the refinement did not see.
bool SpansAGap(const cv::Mat& broadInk, const PixelRect& box, const FinderParameters& p);

// A print framing a subject found as a broad printed blob (in evidence
// pixels) with no photo around it: each side moved outwards onto the faint
// edge found beyond the blob; a side that shows none is set by the portrait
// proportions of an ID print from the opposite side. Uncertain; nothing when
// too few sides show an edge or the frame is no print's shape.
std::optional<Candidate> FrameAroundSubject(const SearchMaps& maps, const cv::Rect& blob,
                                            const FinderParameters& p);

// The sure candidates with the subjects framed where no sure candidate
// stands. A sure candidate that runs on into a subject or spans a gap
// between prints is doubted: it stays unless a framed subject lies over it,
// which then explains it better. No uncertain candidate overlaps a sure one.
std::vector<Candidate> WithSubjects(const SearchMaps& maps, const std::vector<Candidate>& sure,
                                    const FinderParameters& p);

}  // namespace zubrelt::finder
