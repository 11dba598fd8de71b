#pragma once

#include <vector>

#include <QImage>
#include <QString>

#include "imaging/found_photo.h"
#include "imaging/label_read.h"

// Reading labels is built on Tesseract and OpenCV, so it lives in a module of
// its own (entry.cpp), loaded when labels are first read (see
// session/label_reader_module.h). The tests and benchmarks link it directly.

namespace zubrelt {

// Reads the label printed by each photo: the line of text just under it, or
// just above it when nothing is under it. A line is taken only within a
// strip as wide as the photo (a little wider) and about 12 mm tall, and only
// when it lies nearer this photo than any other. No ink there: Absent. Ink
// from which no run of `alphabet`'s characters can be read: Unreadable.
// Otherwise Read, with the characters found (words of them apart by a
// space) and the lowest confidence Tesseract gave any of them, 0 to 100;
// words that are not in the number's script (a Chinese name beside it) are
// left out. One read for each photo, in their order.
//
// Holds no state, a Tesseract instance of its own for each call: safe to
// call from any thread. Throws std::runtime_error when Tesseract or its
// English data cannot be loaded, since then no label could ever be read.
std::vector<LabelRead> ReadLabels(const QImage& sheet, const std::vector<FoundPhoto>& photos,
                                  const QString& alphabet);

}  // namespace zubrelt
