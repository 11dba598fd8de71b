#pragma once

#include <array>
#include <vector>

#include "platform/pixel_rect.h"

namespace zubrelt {

struct SheetPoint {
  double X = 0;
  double Y = 0;
};

// How sure the finder is that what it found is a photo.
enum class Certainty {
  Sure,
  // Not sure (a faint edge, white on white): still taken by Ctrl+N, and
  // flagged where photos are checked together.
  Uncertain,
};

// One printed photo found on a scanned sheet: the photo paper's rectangle,
// which may be tilted a little, in sheet pixels.
struct FoundPhoto {
  SheetPoint Centre;
  double Width = 0;   // along the photo's own horizontal side
  double Height = 0;  // along its vertical side
  // Turn of the photo's sides from the sheet's axes, in degrees; positive
  // turns clockwise as seen on the screen (y grows downwards).
  double AngleDegrees = 0;
  // The four corners: top-left, top-right, bottom-right, bottom-left of the
  // photo as it lies; they may fall outside a sheet the photo runs off.
  std::array<SheetPoint, 4> Corners;
  // The corners' axis-aligned bounds, clipped to the sheet.
  PixelRect Box;
  zubrelt::Certainty Certainty = zubrelt::Certainty::Sure;
};

// The largest axis-aligned rectangle of whole pixels inside the photo (and
// the sheet), centred on it to the pixel. With ratioWidth and ratioHeight
// above 0 it is the tallest that keeps the ratio, its width being
// height * ratioWidth / ratioHeight rounded down. Empty when nothing fits.
PixelRect LargestInnerRect(const FoundPhoto& photo, int sheetWidth, int sheetHeight,
                           int ratioWidth = 0, int ratioHeight = 0);

// Puts the photos in reading order: rows from the top, left to right within
// a row. Taken from the top, a photo joins the current row when its box
// shares at least half the smaller height with the row's first box, so a
// row survives photos laid unevenly or turned.
void PutInReadingOrder(std::vector<FoundPhoto>& photos);

}  // namespace zubrelt
