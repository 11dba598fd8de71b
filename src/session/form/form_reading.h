#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QTransform>

#include "imaging/found_photo.h"
#include "session/form/form_layout.h"
#include "session/form/form_payload.h"

// A scanned page of the class form read through the form module: the
// module finds the marks, the codes and the prints; the page's geometry
// (form_layout) and what the codes say (form_payload) are the session's.

namespace zubrelt {

struct FormBoxFound {
  // The box's code as read, when one was (its payload not yet judged).
  std::optional<QByteArray> codeText;
  // The print glued in the box, in the scan's pixels; Certainty Uncertain
  // when part of it lies outside the box and its hidden side, its edge not
  // seen there, was placed by the print's size alone.
  std::optional<FoundPhoto> print;
  // The print's turn from the page's axes, clockwise, in degrees.
  double pageAngleDegrees = 0;
  // The number of the list printed under the box, as the label reader read
  // it (ReadPrintedNumbers): asked only of a box with a print whose code
  // says nothing, on a page whose places are not trusted.
  std::optional<QByteArray> printedNumber;
};

struct FormScanRead {
  // The marks found and the page's turn told.
  bool registered = false;
  // Millimetres on the page to the scan's pixels.
  QTransform toScan;
  int quarterTurns = 0;  // clockwise, as the page lay on the glass
  std::optional<QByteArray> pageCodeText;
  // The page code, when it was read and says a page of a form this program
  // lays out; the boxes are read only then, in the layout's order.
  std::optional<PageCode> pageCode;
  std::vector<FormBoxFound> boxes;
};

// The request the module is given: the page's marks and page code, and the
// boxes laid out from the page code it reads.
FormScanRead ReadFormScan(const QImage& scan);

// Whether a scan is read as a page of the form: its marks were found or its
// page code read. Its boxes are known only when the page code names a page
// this program lays out (`pageCode`); any other sheet is read as ever.
bool IsFormPage(const FormScanRead& read);

// The scan read as a page of the form, when it is one (IsFormPage); nothing
// for any other sheet. Nothing also where the form module cannot be loaded
// or fails on the scan: the sheet is then read as any sheet is, by its
// photos and labels, which pair nothing without the clerk's or a label's
// word.
std::optional<FormScanRead> ReadFormPageIfAny(const QImage& scan);

// The prints found in the page's boxes, in the layout's order, boxes
// without a print left out: the order PairFormPrints pairs them in.
std::vector<FoundPhoto> PrintsOnPage(const FormScanRead& read);

}  // namespace zubrelt
