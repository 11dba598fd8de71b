// A stand-in for the photo finder module, for the loader's tests. It is built
// several times over, the builds differing only in the stamp they carry
// (ZUBRELT_FAKE_STAMP_*): one of this build, one of another contract
// version, one of another build of the same version, one with no stamp.
//
// Each entry first writes its name as a line into the file that
// ZUBRELT_FAKE_MODULE_CALLS names, so a test can tell a refused module was
// never called. Then it does what the picture's text "fake" asks: "error"
// throws the system's Error, "exception" a standard exception, "other"
// something that is neither; anything else finds one photo, or one face.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <QImage>
#include <QString>

#include "imaging/contracts/head_measure.h"
#include "imaging/contracts/module_contract.h"
#include "imaging/contracts/photo_finder_entry.h"
#include "imaging/found_photo.h"
#include "platform/error.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(ZUBRELT_FAKE_STAMP_RIGHT)
FAKE_EXPORT const zubrelt::ModuleStamp zubrelt_module_stamp = zubrelt::kModuleStamp;
#elif defined(ZUBRELT_FAKE_STAMP_WRONG_VERSION)
FAKE_EXPORT const zubrelt::ModuleStamp zubrelt_module_stamp = {zubrelt::kModuleContractVersion + 1,
                                                               zubrelt::kModuleBuild};
#elif defined(ZUBRELT_FAKE_STAMP_OTHER_BUILD)
FAKE_EXPORT const zubrelt::ModuleStamp zubrelt_module_stamp = {zubrelt::kModuleContractVersion,
                                                               "another build"};
#elif !defined(ZUBRELT_FAKE_STAMP_NO_STAMP)
#error "which stamp?"
#endif

namespace {

void NoteCall(const char* entry) {
  const char* log = std::getenv("ZUBRELT_FAKE_MODULE_CALLS");
  if (log == nullptr) return;
  if (std::FILE* file = std::fopen(log, "a")) {
    std::fprintf(file, "%s\n", entry);
    std::fclose(file);
  }
}

void FailAsAsked(const QImage& picture) {
  const QString asked = picture.text(QStringLiteral("fake"));
  if (asked == QStringLiteral("error")) throw zubrelt::Error(QStringLiteral("假模块：出错了"));
  if (asked == QStringLiteral("exception")) throw std::runtime_error("fake module: exception");
  if (asked == QStringLiteral("other")) throw 42;
}

}  // namespace

FAKE_EXPORT zubrelt::EntryOutcome zubrelt_find_photos(
    const QImage* sheet, std::vector<zubrelt::FoundPhoto>* found) noexcept {
  NoteCall("zubrelt_find_photos");
  return zubrelt::RunEntry([&] {
    FailAsAsked(*sheet);
    zubrelt::FoundPhoto photo;
    photo.Centre = {12, 34};
    found->assign(1, photo);
  });
}

FAKE_EXPORT zubrelt::EntryOutcome zubrelt_measure_head(const QImage* photo,
                                                       zubrelt::HeadMeasure* measured) noexcept {
  NoteCall("zubrelt_measure_head");
  return zubrelt::RunEntry([&] {
    FailAsAsked(*photo);
    measured->Faces = 1;
  });
}

static_assert(std::is_same_v<decltype(&zubrelt_find_photos), zubrelt::FindPhotosEntry>);
static_assert(std::is_same_v<decltype(&zubrelt_measure_head), zubrelt::MeasureHeadEntry>);
