// The photo finder as a module the program loads when it first searches a
// sheet: OpenCV and the libraries it brings (LAPACK, BLAS, TBB, Fortran's
// runtime) are then neither loaded nor bound at start-up.

#include <type_traits>
#include <vector>

#include <QImage>

#include "imaging/contracts/head_measure.h"
#include "imaging/contracts/module_contract.h"
#include "imaging/contracts/photo_finder_entry.h"
#include "modules/photo_finder/head_finder.h"
#include "modules/photo_finder/photo_finder.h"

// Read by the loader before it looks any entry up.
extern "C" __attribute__((visibility("default"))) const zubrelt::ModuleStamp zubrelt_module_stamp =
    zubrelt::kModuleStamp;

extern "C" __attribute__((visibility("default"))) zubrelt::EntryOutcome zubrelt_find_photos(
    const QImage* sheet, std::vector<zubrelt::FoundPhoto>* found) noexcept {
  return zubrelt::RunEntry([&] { *found = zubrelt::FindPhotos(*sheet); });
}

// The loader looks the entry up by name; its type must be the one it expects.
static_assert(std::is_same_v<decltype(&zubrelt_find_photos), zubrelt::FindPhotosEntry>);

// A cascade file it cannot read is a standard exception naming it, which
// comes back as the outcome's text.
extern "C" __attribute__((visibility("default"))) zubrelt::EntryOutcome zubrelt_measure_head(
    const QImage* photo, zubrelt::HeadMeasure* measured) noexcept {
  return zubrelt::RunEntry([&] { *measured = zubrelt::MeasureHead(*photo); });
}

static_assert(std::is_same_v<decltype(&zubrelt_measure_head), zubrelt::MeasureHeadEntry>);
