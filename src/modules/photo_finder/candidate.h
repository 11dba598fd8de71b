#pragma once

#include <algorithm>
#include <cstdint>

#include <opencv2/core.hpp>

#include "imaging/found_photo.h"
#include "modules/photo_finder/evidence.h"
#include "modules/photo_finder/frame.h"
#include "platform/pixel_rect.h"

// What the stages after the shapes hand on: the maps a candidate photo is
// judged on, and the candidate itself.

namespace zubrelt::finder {

// What the search measures on: the working sheet for the edges (grey, or
// RGB read as grey), the evidence at evidence size, and what is made of it.
struct SearchMaps {
  cv::Mat full;
  Evidence evidence;
  cv::Mat broadInk;      // see BroadInkOf
  cv::Mat subjectBlobs;  // see SubjectBlobs
  cv::Mat paper;         // the paper's grey at every place of the evidence, as floats
};

// A rectangle that may be a photo, in working pixels.
struct Candidate {
  Frame frame;
  double straightness = 0;  // see Refined::straightness; 0 for a print framed otherwise
  PixelRect box;            // the frame's bounds, clipped to the sheet
  Certainty certainty = Certainty::Sure;
};

inline std::int64_t Overlap(const PixelRect& a, const PixelRect& b) {
  const std::int64_t ix = std::max<std::int64_t>(
      0, std::int64_t{std::min(a.Right, b.Right)} - std::max(a.Left, b.Left));
  const std::int64_t iy = std::max<std::int64_t>(
      0, std::int64_t{std::min(a.Bottom, b.Bottom)} - std::max(a.Top, b.Top));
  return ix * iy;
}

inline std::int64_t Area(const PixelRect& r) { return r.Width() * r.Height(); }

}  // namespace zubrelt::finder
