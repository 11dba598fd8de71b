// The label reader as a module the program loads when it first reads labels:
// Tesseract, Leptonica and OpenCV are then neither loaded nor bound at
// start-up.

#include <type_traits>
#include <vector>

#include <QImage>
#include <QString>

#include "imaging/contracts/label_reader_entry.h"
#include "imaging/contracts/module_contract.h"
#include "modules/label_reader/label_reader.h"

// Read by the loader before it looks the entry up.
extern "C" __attribute__((visibility("default"))) const zubrelt::ModuleStamp zubrelt_module_stamp =
    zubrelt::kModuleStamp;

// Tesseract that cannot start is a standard exception, which comes back as
// the outcome's text.
extern "C" __attribute__((visibility("default"))) zubrelt::EntryOutcome zubrelt_read_labels(
    const QImage* sheet, const std::vector<zubrelt::FoundPhoto>* photos, const QString* alphabet,
    std::vector<zubrelt::LabelRead>* reads) noexcept {
  return zubrelt::RunEntry([&] { *reads = zubrelt::ReadLabels(*sheet, *photos, *alphabet); });
}

// The loader looks the entry up by name; its type must be the one it expects.
static_assert(std::is_same_v<decltype(&zubrelt_read_labels), zubrelt::ReadLabelsEntry>);
