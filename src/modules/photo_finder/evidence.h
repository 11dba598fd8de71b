#pragma once

#include <opencv2/core.hpp>

#include "modules/photo_finder/finder_parameters.h"

// The finder's first stage: where the sheet is not bare paper, on the sheet
// reduced to evidence size (FinderParameters::evidenceScale).

namespace zubrelt::finder {

// Where the small sheet is not bare paper: darker or more coloured than the
// paper nearby (the paper's own level is found around each place, so uneven
// light does not count), or crossed by a faint straight line, as the edge of
// photo paper shows in a scan.
struct Evidence {
  cv::Mat marked;      // 255 where something is printed or drawn
  cv::Mat ink;         // 255 where the colour departs from the paper
  cv::Mat paperTiles;  // the paper's grey, a tile at a time (see PaperLevel)
};

// The evidence of the small sheet (RGB or grey), which it uses up: each map
// is let go once what is made of it is there.
Evidence MarkEvidence(cv::Mat small, const FinderParameters& p);

// The paper's grey at every place of a map of `size`: the tiles smoothed and
// spread, as floats. Made again from the tiles wherever it is needed, rather
// than kept while the line maps take their memory.
cv::Mat PaperLevel(const cv::Mat& tiles, cv::Size size);

// The broad printed areas among the ink, as a photo holds even on a white
// backdrop, rather than strokes and lines, as text and forms are.
cv::Mat BroadInkOf(const cv::Mat& ink, const FinderParameters& p);

}  // namespace zubrelt::finder
