#include "session/loaders/photo_finder_module.h"

#include <atomic>
#include <exception>
#include <stdexcept>

#include "imaging/contracts/head_measure.h"
#include "imaging/contracts/module_contract.h"
#include "imaging/contracts/photo_finder_entry.h"
#include "platform/error.h"
#include "platform/run_time_module.h"

namespace zubrelt {

namespace {

constexpr char kModuleName[] = "zubrelt_photo_finder.so";

std::atomic<LinkedPhotoFinder> linkedFinder{nullptr};
std::atomic<LinkedHeadMeasurer> linkedMeasurer{nullptr};

const RunTimeEntry& Module() {
  // Loaded once and kept: the search may run again on another sheet.
  static const RunTimeEntry module(ModuleBesideProgram(kModuleName), kFindPhotosEntryName,
                                   kModuleStamp);
  return module;
}

const RunTimeEntry& HeadModule() {
  static const RunTimeEntry module(ModuleBesideProgram(kModuleName), kMeasureHeadEntryName,
                                   kModuleStamp);
  return module;
}

}  // namespace

void UseLinkedPhotoFinder(LinkedPhotoFinder find) { linkedFinder.store(find); }

void LoadPhotoFinderModule() {
  if (linkedFinder.load() == nullptr) Module().ThrowIfMissing();
}

std::vector<FoundPhoto> FindPhotosWithModule(const QImage& sheet) {
  if (const LinkedPhotoFinder linked = linkedFinder.load()) return linked(sheet);
  return FindPhotosThrough(Module(), sheet);
}

std::vector<FoundPhoto> FindPhotosThrough(const RunTimeEntry& module, const QImage& sheet) {
  module.ThrowIfMissing();
  std::vector<FoundPhoto> found;
  const EntryOutcome outcome = module.As<FindPhotosEntry>()(&sheet, &found);
  if (outcome.status == EntryStatus::Done) return found;
  // As when the finder threw straight into the caller: the system's error
  // stays one, anything else a standard exception with the same text (the
  // pass ends on it; the window goes without found photos).
  if (outcome.status == EntryStatus::Error) throw Error(OutcomeText(outcome));
  throw std::runtime_error(outcome.text != nullptr ? outcome.text : "");
}

void UseLinkedHeadMeasurer(LinkedHeadMeasurer measure) { linkedMeasurer.store(measure); }

HeadMeasure MeasureHeadWithModule(const QImage& photo) {
  const LinkedHeadMeasurer linked = linkedMeasurer.load();
  if (linked == nullptr) return MeasureHeadThrough(HeadModule(), photo);
  // The measurer throws a standard exception, its text already the clerk's,
  // when a cascade file cannot be read.
  try {
    return linked(photo);
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw Error(QString::fromUtf8(e.what()));
  }
}

HeadMeasure MeasureHeadThrough(const RunTimeEntry& module, const QImage& photo) {
  module.ThrowIfMissing();
  HeadMeasure measured;
  const EntryOutcome outcome = module.As<MeasureHeadEntry>()(&photo, &measured);
  // Whatever the module threw, its text is the clerk's.
  if (outcome.status != EntryStatus::Done) throw Error(OutcomeText(outcome));
  return measured;
}

}  // namespace zubrelt
