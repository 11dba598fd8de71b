#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>

namespace zubrelt {

// A 24-bit bottom-up BMP of the picture, the form a scanner driver leaves
// behind. Used to make sheets for the demo, the tests and the benchmarks.
// With `dotsPerInch` above 0 the header holds that resolution (as pixels
// per metre), as a scanner's does; else it holds none.
QByteArray EncodeBmp24(const QImage& picture, int dotsPerInch = 0);

// An 8-bit bottom-up BMP whose pixels are the bytes of `indexes` (one byte a
// pixel: Grayscale8 or Indexed8) into `palette`, a ramp of 256 greys when
// empty: the form a scanner set to grey leaves behind.
QByteArray EncodeBmp8(const QImage& indexes, const QList<QRgb>& palette = {});

}  // namespace zubrelt
