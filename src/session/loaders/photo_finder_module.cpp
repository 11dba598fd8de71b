#include "session/loaders/photo_finder_module.h"

#include <atomic>
#include <exception>

#include "imaging/contracts/head_measure.h"
#include "imaging/contracts/photo_finder_entry.h"
#include "platform/error.h"
#include "platform/run_time_module.h"

namespace zubrelt {

namespace {

std::atomic<LinkedPhotoFinder> linkedFinder{nullptr};
std::atomic<LinkedHeadMeasurer> linkedMeasurer{nullptr};

const RunTimeEntry& Module() {
  // Loaded once and kept: the search may run again on another sheet.
  static const RunTimeEntry module("zubrelt_photo_finder.so", kFindPhotosEntryName);
  return module;
}

const RunTimeEntry& HeadModule() {
  static const RunTimeEntry module("zubrelt_photo_finder.so", kMeasureHeadEntryName);
  return module;
}

}  // namespace

void UseLinkedPhotoFinder(LinkedPhotoFinder find) { linkedFinder.store(find); }

std::vector<FoundPhoto> FindPhotosWithModule(const QImage& sheet) {
  if (const LinkedPhotoFinder linked = linkedFinder.load()) return linked(sheet);
  const RunTimeEntry& module = Module();
  module.ThrowIfMissing();
  std::vector<FoundPhoto> found;
  module.As<FindPhotosEntry>()(&sheet, &found);
  return found;
}

void UseLinkedHeadMeasurer(LinkedHeadMeasurer measure) { linkedMeasurer.store(measure); }

HeadMeasure MeasureHeadWithModule(const QImage& photo) {
  const LinkedHeadMeasurer linked = linkedMeasurer.load();
  const RunTimeEntry* module = nullptr;
  if (linked == nullptr) {
    module = &HeadModule();
    module->ThrowIfMissing();
  }
  // The module throws a standard exception, its text already the clerk's,
  // when a cascade file cannot be read.
  try {
    if (linked != nullptr) return linked(photo);
    HeadMeasure measured;
    module->As<MeasureHeadEntry>()(&photo, &measured);
    return measured;
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw Error(QString::fromUtf8(e.what()));
  }
}

}  // namespace zubrelt
