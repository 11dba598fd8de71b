#pragma once

#include <vector>

#include <QImage>

#include "imaging/contracts/head_measure.h"
#include "imaging/found_photo.h"
#include "platform/run_time_module.h"

namespace zubrelt {

// The photos on a sheet, found by the finder module that lies beside the
// program's real path (zubrelt_photo_finder.so), loaded at the first call.
// Throws an Error naming the module when it cannot be loaded or is refused as
// one of another build; the finder's own failures come back as the exception
// it threw, an Error or a standard one with its text.
std::vector<FoundPhoto> FindPhotosWithModule(const QImage& sheet);

// Loads the finder now, throwing as the first search would when it cannot be
// loaded; nothing when a finder is linked. A program that must tell a
// missing module from a sheet the finder fails on asks this first.
void LoadPhotoFinderModule();

// A program linked with the finder itself (the tests) hands it over here, and
// no module is loaded.
using LinkedPhotoFinder = std::vector<FoundPhoto> (*)(const QImage& sheet);
void UseLinkedPhotoFinder(LinkedPhotoFinder find);

// The same through the module given (the tests hand in one built apart);
// never calls a refused module.
std::vector<FoundPhoto> FindPhotosThrough(const RunTimeEntry& module, const QImage& sheet);

// The head in one upright photo, measured by the same module. Throws an Error
// naming the module when it cannot be loaded, or naming the cascade file the
// module could not read: a photo must never pass for faceless because the
// detector is missing.
HeadMeasure MeasureHeadWithModule(const QImage& photo);

// As for the finder: a program linked with the module's code hands the
// measuring over here.
using LinkedHeadMeasurer = HeadMeasure (*)(const QImage& photo);
void UseLinkedHeadMeasurer(LinkedHeadMeasurer measure);

// The same through the module given.
HeadMeasure MeasureHeadThrough(const RunTimeEntry& module, const QImage& photo);

}  // namespace zubrelt
