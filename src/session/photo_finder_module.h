#pragma once

#include <vector>

#include <QImage>

#include "imaging/found_photo.h"

namespace zubrelt {

// The photos on a sheet, found by the finder module that lies beside the
// program's real path (zubrelt_photo_finder.so), loaded at the first call.
// Throws an Error naming the module when it cannot be loaded.
std::vector<FoundPhoto> FindPhotosWithModule(const QImage& sheet);

// A program linked with the finder itself (the tests) hands it over here, and
// no module is loaded.
using LinkedPhotoFinder = std::vector<FoundPhoto> (*)(const QImage& sheet);
void UseLinkedPhotoFinder(LinkedPhotoFinder find);

}  // namespace zubrelt
