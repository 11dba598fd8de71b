#pragma once

#include <QImage>

namespace zubrelt {

// The picture scaled to exactly width x height so that it covers that size,
// the excess on the longer side trimmed evenly from both ends: never
// stretched, never padded. Each output pixel is the average of the source
// area it covers, every source pixel weighed by the part of it that lies in
// that area, so a fine pattern turns to its mean instead of aliasing. The
// sums are exact integers and each channel is rounded once, half up: the
// result depends on nothing but the pixels and the two sizes.
//
// Expects a picture with pixels and width, height >= 1; the result is
// Grayscale8 for a Grayscale8 picture, else RGB888. Throws Error("内存不足") when the result is too
// large to create.
QImage ScaleToCover(const QImage& picture, int width, int height);

}  // namespace zubrelt
