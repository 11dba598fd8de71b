#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QList>

#include "imaging/contracts/label_read.h"
#include "session/form/form_reading.h"

// The number printed under a box of the class form, read as a label under a
// print is read. The last way a box names its student, for a box whose code
// a print covers on a page whose code does not prove today's order: the
// same reader and the same confidence rule as any label, and an exact match
// with one number of the list, or nobody.

namespace zubrelt {

// The upright picture of box `box` of a registered page with its number
// line under it, at `pixelsPerMm`, the name line and the box's code left
// out; and where the box's frame lies in it, as the photo the number is
// the label of. A null picture when the page has no such box.
struct PrintedNumberCrop {
  QImage picture;
  FoundPhoto frame;
};
PrintedNumberCrop CropOfPrintedNumber(const QImage& scan, const FormScanRead& page, std::size_t box,
                                      double pixelsPerMm);

// The label reader as ReadLabelsWithModule calls it.
using LabelsReader = std::function<std::vector<LabelRead>(
    const QImage& sheet, const std::vector<FoundPhoto>& photos, const QString& alphabet)>;

// The number of `numbers` printed under the box, when `read` reads it with
// the confidence a label needs (kConfidentLabel) and it is exactly that
// number; nothing else. Throws the reader's Error when it cannot be loaded.
std::optional<QByteArray> ReadPrintedNumber(const QImage& scan, const FormScanRead& page,
                                            std::size_t box, const QList<QByteArray>& numbers,
                                            const LabelsReader& read);

// Fills `printedNumber` of each box PairFormPrints would pair by it: a box
// with a print whose code says nothing, on a page whose places are not
// trusted. Nothing is read on any other page, so a form read as printed
// costs no label reading.
void ReadPrintedNumbers(const QImage& scan, FormScanRead& page, const QList<QByteArray>& numbers,
                        const LabelsReader& read);

}  // namespace zubrelt
