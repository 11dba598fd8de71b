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
// just above it when nothing is under it, along the photo's own sides (a
// turned print's label is printed turned with it), and levelled again along
// the line itself when it lies turned a little in that strip. A line is
// looked for within 9 mm of the photo, in a strip as wide as the photo
// (followed sideways up to three quarters of its width further), no taller
// than 12 mm, and taken only when it lies nearer this photo than any other;
// a line the finder took into the photo's box is found there. Absent: no
// mark near the photo at all. Unreadable, with its reason: marks too light
// to be print; a line cut off by the strip's side, the sheet's edge or the
// photo; one too tall or a little too far off; strokes that are not the
// alphabet's characters of one height; characters standing unevenly, as a
// hand writes them (a written number is never read, however clear); or a
// read not quite sure that a second look at another size does not repeat.
// Otherwise Read, with the characters (words of them apart by a space) and
// the lowest confidence Tesseract gave any of them, 0 to 100; a Chinese name
// beside the number is left out. One read for each photo, in their order,
// each with the strip of the sheet its line of ink lies in, for the clerk
// to see.
//
// Holds no state, a Tesseract instance of its own for each call: safe to
// call from any thread. Throws std::runtime_error when Tesseract or its
// English data cannot be loaded, since then no label could ever be read.
std::vector<LabelRead> ReadLabels(const QImage& sheet, const std::vector<FoundPhoto>& photos,
                                  const QString& alphabet);

}  // namespace zubrelt
