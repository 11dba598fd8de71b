#pragma once

#include <vector>

#include <QImage>
#include <QString>

#include "imaging/contracts/label_read.h"
#include "imaging/found_photo.h"

// Reading labels is built on Tesseract and OpenCV, so it lives in a module of
// its own (entry.cpp), loaded when labels are first read (see
// session/loaders/label_reader_module.h). The tests and benchmarks link it directly.

namespace zubrelt {

// Reads the label printed by each photo: the line of text just under it, or
// just above it when nothing is under it. A line is looked for within 9 mm of
// the photo, in a strip as wide as the photo (followed sideways up to three
// quarters of its width further), no taller than 12 mm, and taken only when
// it lies nearer this photo than any other; a line the finder took into the
// photo's box is found there. Absent: no ink near the photo at all.
// Unreadable: ink, but no number read whole (a line cut off at the strip's
// side, too tall, a little too far off, or not every stroke of it read as a
// character of the alphabet of one height). Otherwise Read, with the
// characters (words of them apart by a space) and the lowest confidence
// Tesseract gave any of them, 0 to 100; a Chinese name beside the number is
// left out. One read for each photo, in their order, each with the strip of
// the sheet its line of ink lies in, for the clerk to see.
//
// Holds no state, a Tesseract instance of its own for each call: safe to
// call from any thread. Throws std::runtime_error when Tesseract or its
// English data cannot be loaded, since then no label could ever be read.
std::vector<LabelRead> ReadLabels(const QImage& sheet, const std::vector<FoundPhoto>& photos,
                                  const QString& alphabet);

}  // namespace zubrelt
