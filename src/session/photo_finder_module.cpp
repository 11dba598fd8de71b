/*
 * Finds a sheet's photos through the linked function when one is set, otherwise through a module
 * entry looked up on first use.
 */
#include "session/photo_finder_module.h"

#include <atomic>

#include "imaging/photo_finder_entry.h"
#include "platform/run_time_module.h"

namespace zubrelt {

namespace {

// Null selects the module; atomic, so it may be set while another thread searches.
std::atomic<LinkedPhotoFinder> linkedFinder{nullptr};

const RunTimeEntry& Module() {
  // Loaded once and kept: the search may run again on another sheet.
  static const RunTimeEntry module("zubrelt_photo_finder.so", kFindPhotosEntryName);
  return module;
}

}  // namespace

void UseLinkedPhotoFinder(LinkedPhotoFinder find) { linkedFinder.store(find); }

std::vector<FoundPhoto> FindPhotosWithModule(const QImage& sheet) {
  if (const LinkedPhotoFinder linked = linkedFinder.load()) return linked(sheet);
  const RunTimeEntry& module = Module();
  // Checked on each call, before the entry is used.
  module.ThrowIfMissing();
  std::vector<FoundPhoto> found;
  module.As<FindPhotosEntry>()(&sheet, &found);
  return found;
}

}  // namespace zubrelt
