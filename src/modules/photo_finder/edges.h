#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "modules/photo_finder/finder_parameters.h"
#include "modules/photo_finder/frame.h"
#include "modules/photo_finder/grey_sampler.h"

// Where the photo paper's edge lies across one side of a frame, measured on
// the full-size sheet's grey: the profile across a stretch of the side, the
// edge on it, and the edge a wider look finds along most of the side.

namespace zubrelt::finder {

// The grey profile across a stretch of a side, averaged along it, for
// offsets -edgeSearch..edgeSearch from the side (positive into the photo):
// sample i lies at offset i - edgeSearch.
using SideProfile = std::vector<double>;

// The profile over from..to along the side (pixels from its first corner).
SideProfile Profile(const GreySampler& grey, const Side& side, double from, double to,
                    const FinderParameters& p);

// Where the photo's paper begins on a profile, as an offset from the side
// into the photo: the first departure from the paper outside by more than
// `step` grey levels, then the steepest change close after it, which is the
// paper's edge whether the photo shows as a step, a grey line or a shadow
// ending at the edge. Nothing when the profile stays paper, or when it does
// not start on paper (the paper's grey there is given).
std::optional<double> EdgeOffset(const SideProfile& profile, double step, double paperGrey,
                                 const FinderParameters& p);

// Whether the side runs along an edge of the sheet, within the edge search.
bool AtSheetBorder(const Side& side, int width, int height, const FinderParameters& p);

// The paper's grey just outside a side's middle, from the map of the
// paper's grey at evidence size.
double PaperNear(const cv::Mat& paperLevel, const Side& side, const FinderParameters& p);

// The photo's edge near a side, out to wideSearch either way: of the steep
// changes across the side (a step, a grey line, the end of a shadow) that
// have paper outside them, the one found along most of the side's length;
// among near equals, the nearest. A photo's edge runs straight along the
// whole side, while text beside it, or the ragged outline of its content,
// shows in some stretches only.
struct WideFind {
  double offset;  // into the photo
  double share;   // of the side's stretches that show it
};
std::optional<WideFind> WideEdge(const GreySampler& grey, const Side& side, double paper,
                                 const FinderParameters& p);

}  // namespace zubrelt::finder
