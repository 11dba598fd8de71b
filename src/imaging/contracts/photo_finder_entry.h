#pragma once

#include <vector>

#include <QImage>

#include "imaging/found_photo.h"

// The photo finder module's one C entry point, as the module exports it and
// the program's loader looks it up: the sheet in, the photos found out, in
// reading order (see modules/photo_finder/photo_finder.h).

namespace zubrelt {

using FindPhotosEntry = void (*)(const QImage* sheet, std::vector<FoundPhoto>* found);
inline constexpr char kFindPhotosEntryName[] = "zubrelt_find_photos";

}  // namespace zubrelt
