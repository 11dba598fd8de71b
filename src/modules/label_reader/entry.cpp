// The label reader as a module the program loads when it first reads labels:
// Tesseract, Leptonica and OpenCV are then neither loaded nor bound at
// start-up.

#include <type_traits>
#include <vector>

#include <QImage>
#include <QString>

#include "imaging/contracts/label_reader_entry.h"
#include "modules/label_reader/label_reader.h"

extern "C" __attribute__((visibility("default"))) void zubrelt_read_labels(
    const QImage* sheet, const std::vector<zubrelt::FoundPhoto>* photos, const QString* alphabet,
    std::vector<zubrelt::LabelRead>* reads) {
  *reads = zubrelt::ReadLabels(*sheet, *photos, *alphabet);
}

// The loader looks the entry up by name; its type must be the one it expects.
static_assert(std::is_same_v<decltype(&zubrelt_read_labels), zubrelt::ReadLabelsEntry>);
