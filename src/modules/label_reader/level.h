#pragma once

// The label reader's levelled view of the paper by a turned print: its label
// is printed along the print's own sides, so the strip it is looked for in is
// cut along them and levelled before anything is measured or read.

#include <vector>

#include <opencv2/core.hpp>

#include "imaging/found_photo.h"
#include "platform/pixel_rect.h"

namespace zubrelt::labels {

// The sheet turned back about a point by an angle, so that a print turned
// by it lies square: a point (x, y) of the view is the sheet's point
// Centre + R(angle) (x - Cx, y - Cy). At angle 0 the view is the sheet.
struct Level {
  double cx = 0, cy = 0;
  double cos = 1, sin = 0;
  bool Square() const { return sin == 0; }
  SheetPoint ToSheet(double x, double y) const;
  SheetPoint ToView(double x, double y) const;
  // The same view turned on by `degrees` more.
  Level TurnedBy(double degrees) const;
};

// The view in which the photo lies square, about its centre; a photo turned
// less than a hair's breadth, or without a size, is taken as it is.
Level LevelOf(const FoundPhoto& photo);

// The photos' boxes in the view: each photo's own rectangle, with whatever
// its box reaches past the rectangle on each side kept (a finder's box that
// took a label in); in a square view the boxes themselves.
std::vector<FoundPhoto> InView(const std::vector<FoundPhoto>& photos, const Level& level);

// The sheet's pixels that the view's rectangle `area` shows, and the
// rectangle's corners there: its bounds on the sheet, clipped to it.
PixelRect SheetBoundsOf(const PixelRect& area, const Level& level, int sheetWidth, int sheetHeight);

// The view's rectangle `area` cut from `grey`, the sheet's pixels of
// `bounds`, and levelled; what lies off the sheet is white.
cv::Mat Levelled(const cv::Mat& grey, const PixelRect& bounds, const PixelRect& area,
                 const Level& level);

// The slope of a line of ink (1 for ink, 0 for paper), in degrees,
// positive when it falls to the right: the turn within +-`range` at which
// its rows stand sharpest. 0 when it has too little ink to tell.
double LineSlope(const cv::Mat& ink, double range);

}  // namespace zubrelt::labels
