#pragma once

#include <QImage>
#include <opencv2/core.hpp>

#include "platform/pixel_rect.h"

// The one way a module hands a QImage to OpenCV. Pixels are read where they
// lie whenever their layout is one OpenCV reads as it is (copying a whole
// sheet only to reduce it costs more than the reduction); other formats are
// converted once, and the copy is kept with the view.

namespace zubrelt {

// OpenCV's view of a picture's pixels, and the picture that keeps them alive:
// the caller's own (shared, never detached: OpenCV only reads), or a
// converted copy.
struct MatView {
  QImage keep;
  cv::Mat mat;
  // The cv::ColorConversionCodes value that brings `mat` to RGB order, or -1
  // when it is RGB already (or grey).
  int toRgb = -1;
};

// Whether the palette is the 256 greys in order, as scanners in grey mode
// leave it: the indexes are then the greys themselves.
bool IsGreyPalette(const QImage& picture);

// Grey pictures (8-bit grey, or indexed with a grey palette) as one channel;
// anything else as three channels in R, G, B order.
MatView GreyOrRgbView(const QImage& picture);

// Three channels in R, G, B order, or, for 32-bit RGB on a little-endian
// machine, four in B, G, R, A order with `toRgb` saying how to turn them.
MatView ColourView(const QImage& picture);

// A grey copy of one rectangle of the picture, owning its pixels.
cv::Mat GreyCopy(const QImage& picture, const PixelRect& rect);

}  // namespace zubrelt
