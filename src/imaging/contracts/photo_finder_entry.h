#pragma once

#include <vector>

#include <QImage>

#include "imaging/contracts/head_measure.h"
#include "imaging/contracts/module_contract.h"
#include "imaging/found_photo.h"

// The photo finder module's C entry points, as the module exports them and
// the program's loader looks them up (see module_contract.h for the stamp
// and the outcome). Each fills its out-argument only when done.

namespace zubrelt {

// The sheet in, the photos found out, in reading order (see
// modules/photo_finder/photo_finder.h).
using FindPhotosEntry = EntryOutcome (*)(const QImage* sheet,
                                         std::vector<FoundPhoto>* found) noexcept;
inline constexpr char kFindPhotosEntryName[] = "zubrelt_find_photos";

// One upright photo in, its head out. A cascade file that cannot be read is
// a failure naming it, in the clerk's words.
using MeasureHeadEntry = EntryOutcome (*)(const QImage* photo, HeadMeasure* measured) noexcept;
inline constexpr char kMeasureHeadEntryName[] = "zubrelt_measure_head";

}  // namespace zubrelt
