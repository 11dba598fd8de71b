#pragma once

#include <vector>

#include <QImage>

#include "imaging/found_photo.h"
#include "modules/photo_finder/finder_parameters.h"

// Finding photos is built on OpenCV, so it lives in a module of its own
// (entry.cpp), loaded when the sheet is first searched: the libraries it
// needs cost a start nothing (see session/loaders/photo_finder_module.h). The tests
// and benchmarks link it directly.

namespace zubrelt {

// Finds the printed photos on a scanned sheet (paper white, photos anywhere,
// tilted by a few degrees, possibly touching the sheet's edge) and returns
// them in reading order: rows from the top, left to right within a row. A
// photo joins a row when its box overlaps the row's first box, top to
// bottom, by at least half the smaller height; so a row survives photos
// laid unevenly or turned. A sheet without photos gives none. The sheet is RGB888 or
// grey Indexed8 (anything else is converted first). Holds no state: safe to
// call from any thread.
std::vector<FoundPhoto> FindPhotos(const QImage& sheet);

// The same with other parameters than the finder's own (which the call
// above uses).
std::vector<FoundPhoto> FindPhotos(const QImage& sheet, const FinderParameters& parameters);

}  // namespace zubrelt
