#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "imaging/contracts/form_entry.h"
#include "session/form/form_layout.h"

// The class form read back as a reader will: the PDF rendered by poppler at
// a scan's resolution, and the code in one box's crop decoded. Shared by the
// form's tests and the window's.

namespace zubrelt::test {

// Page `page` (1-based) of the PDF as `pdftoppm -r DPI` renders it, RGB;
// a null image (and a test failure) when pdftoppm cannot be run.
QImage PdfPage(const QByteArray& pdf, int page, int dotsPerInch);

// `pdftotext -layout` of the whole PDF.
QString PdfText(const QByteArray& pdf);

// The part of a page rendered at `dotsPerInch` that `rect` covers, `margin`
// millimetres more on every side.
QImage CropMm(const QImage& page, int dotsPerInch, const MmRect& rect, double margin);

// The code read from that crop through the decode entry the program uses.
CodeRead ReadCodeAt(const QImage& page, int dotsPerInch, const MmRect& rect);

// Every box's number read from its code on a rendered page, in the
// layout's order; nothing for a box whose code gave no number.
std::vector<std::optional<QByteArray>> BoxNumbersOn(const QImage& page, int dotsPerInch,
                                                    const FormPage& layout);

}  // namespace zubrelt::test
