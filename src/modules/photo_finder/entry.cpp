// The photo finder as a module the program loads when it first searches a
// sheet: OpenCV and the libraries it brings (LAPACK, BLAS, TBB, Fortran's
// runtime) are then neither loaded nor bound at start-up.

#include <type_traits>
#include <vector>

#include <QImage>

#include "imaging/contracts/head_measure.h"
#include "imaging/contracts/photo_finder_entry.h"
#include "modules/photo_finder/head_finder.h"
#include "modules/photo_finder/photo_finder.h"

extern "C" __attribute__((visibility("default"))) void zubrelt_find_photos(
    const QImage* sheet, std::vector<zubrelt::FoundPhoto>* found) {
  *found = zubrelt::FindPhotos(*sheet);
}

// The loader looks the entry up by name; its type must be the one it expects.
static_assert(std::is_same_v<decltype(&zubrelt_find_photos), zubrelt::FindPhotosEntry>);

// Throws a standard exception naming the cascade file it cannot read; the
// loader turns it into the error the clerk reads.
extern "C" __attribute__((visibility("default"))) void zubrelt_measure_head(
    const QImage* photo, zubrelt::HeadMeasure* measured) {
  *measured = zubrelt::MeasureHead(*photo);
}

static_assert(std::is_same_v<decltype(&zubrelt_measure_head), zubrelt::MeasureHeadEntry>);
