#pragma once

#include <QByteArray>
#include <QImage>

namespace zubrelt {

// A 24-bit bottom-up BMP of the picture, the form a scanner driver leaves
// behind. Used to make sheets for the demo, the tests and the benchmarks.
QByteArray EncodeBmp24(const QImage& picture);

}  // namespace zubrelt
