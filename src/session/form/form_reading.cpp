/*
 * Reads a scan as a page of the form by way of the form module and turns the answer into the
 * session's own types. ReadFormScan sends the request RequestFor builds; it carries the callback
 * BoxesOf, through which the module gets the boxes to look in once it has a page code's payload.
 * The prints that come back pass through PhotoOf, so they have the same type as photos found on
 * any other sheet. ReadFormPageIfAny and PrintsOnPage work on that result.
 */
#include "session/form/form_reading.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/contracts/form_entry.h"
#include "platform/error.h"
#include "session/loaders/form_module.h"

namespace zubrelt {

namespace {

FormRectMm ToContract(const MmRect& rect) { return {rect.left, rect.top, rect.width, rect.height}; }

// A mark is made of two bars, one across and one down; this is the smallest rectangle that holds
// both.
MmRect Bounds(const FormMark& mark) {
  const double left = std::min(mark.across.left, mark.down.left);
  const double top = std::min(mark.across.top, mark.down.top);
  const double right = std::max(mark.across.Right(), mark.down.Right());
  const double bottom = std::max(mark.across.Bottom(), mark.down.Bottom());
  return {left, top, right - left, bottom - top};
}

// Lays out the page a page code names, in the shape the code carries (never
// today's rules'), for the module.
bool BoxesOf(const QByteArray* pageCode, std::vector<FormBoxCells>* boxes, void*) noexcept {
  // The function is noexcept, so an exception that got past this block would end the program.
  try {
    const std::optional<PageCode> code = PageCodeFromPayload(*pageCode);
    if (!code) return false;
    for (const FormBox& box : PageLayout(code->shape, code->boxes).boxes) {
      boxes->push_back({ToContract(box.inside), ToContract(box.print), ToContract(box.codeCell)});
    }
    return true;
  } catch (...) {
    // Out of memory laying out a page: read no box rather than fail across
    // the module.
    boxes->clear();
    return false;
  }
}

// The module gives the corners as eight numbers, x before y, in order round the print: corner 0 to
// 1 is its width and corner 0 to 3 its height.
FoundPhoto PhotoOf(const FormPrint& print, const QImage& scan) {
  FoundPhoto photo;
  for (std::size_t i = 0; i < 4; ++i) {
    photo.Corners[i] = {print.corners[2 * i], print.corners[2 * i + 1]};
  }
  const auto& c = photo.Corners;
  photo.Centre = {(c[0].X + c[2].X) / 2, (c[0].Y + c[2].Y) / 2};
  photo.Width = std::hypot(c[1].X - c[0].X, c[1].Y - c[0].Y);
  photo.Height = std::hypot(c[3].X - c[0].X, c[3].Y - c[0].Y);
  // Image y grows downward, so a positive angle is a clockwise turn. Corner 0 at (100, 100) and
  // corner 1 at (400, 104) give atan2(4, 300), about 0.76 degrees.
  photo.AngleDegrees = std::atan2(c[1].Y - c[0].Y, c[1].X - c[0].X) * 180 / std::numbers::pi;
  double left = c[0].X;
  double top = c[0].Y;
  double right = c[0].X;
  double bottom = c[0].Y;
  for (const SheetPoint& corner : c) {
    left = std::min(left, corner.X);
    top = std::min(top, corner.Y);
    right = std::max(right, corner.X);
    bottom = std::max(bottom, corner.Y);
  }
  // Rounded outward so that no part of the print is lost: a left of 10.7 becomes 10 and a right of
  // 50.2 becomes 51. The clamp is needed because a corner may lie off the scan; right and bottom
  // may equal the scan's width and height.
  photo.Box = {std::clamp(static_cast<std::int32_t>(std::floor(left)), 0, scan.width()),
               std::clamp(static_cast<std::int32_t>(std::floor(top)), 0, scan.height()),
               std::clamp(static_cast<std::int32_t>(std::ceil(right)), 0, scan.width()),
               std::clamp(static_cast<std::int32_t>(std::ceil(bottom)), 0, scan.height())};
  photo.Certainty = print.runsOutOfBox ? Certainty::Uncertain : Certainty::Sure;
  return photo;
}

// The request keeps a pointer to `scan`, not a copy, so the image must outlive the request.
FormPageRequest RequestFor(const QImage& scan) {
  // The marks and the page code lie alike on every page; one box's layout
  // gives them.
  const FormPage page = PageLayout(FormShape{}, 1);
  FormPageRequest request{&scan,
                          form_geometry::kPageWidth,
                          form_geometry::kPageHeight,
                          {},
                          form_geometry::kMarkLine,
                          {},
                          ToContract(page.pageCodeCell),
                          form_geometry::kModule,
                          &BoxesOf,
                          nullptr};
  for (std::size_t i = 0; i < 4; ++i) request.marks[i] = ToContract(Bounds(page.marks[i]));
  // The key is taken from the fourth mark alone; a mark without one gives an empty rectangle.
  request.key = ToContract(page.marks[3].key.value_or(MmRect{}));
  return request;
}

}  // namespace

FormScanRead ReadFormScan(const QImage& scan) {
  const FormPageRead read = ReadFormPageWithModule(RequestFor(scan));
  FormScanRead result;
  result.registered = read.registered;
  if (!read.registered) return result;
  const auto& m = read.toScan;
  // The module's six numbers run row by row (x' = m0·x + m1·y + m2, then y' likewise from m3),
  // while QTransform takes them column by column, hence the changed order.
  result.toScan = QTransform(m[0], m[3], m[1], m[4], m[2], m[5]);
  result.quarterTurns = read.quarterTurns;
  // The text is kept even when it does not parse as a page code, so the page still counts as a
  // form page while `pageCode` stays empty.
  if (read.pageCode.kind != CodeKind::None) {
    result.pageCodeText = read.pageCode.text;
    result.pageCode = PageCodeFromPayload(read.pageCode.text);
  }
  if (!result.pageCode) return result;
  for (const FormBoxRead& box : read.boxes) {
    FormBoxFound found;
    if (box.code.kind != CodeKind::None) found.codeText = box.code.text;
    if (box.hasPrint) {
      found.print = PhotoOf(box.print, scan);
      found.pageAngleDegrees = box.print.pageAngleDegrees;
    }
    // A box with neither code nor print is added too, so that a box's index in the result stays
    // its index in the module's answer.
    result.boxes.push_back(found);
  }
  return result;
}

bool IsFormPage(const FormScanRead& read) { return read.registered || read.pageCodeText; }

std::optional<FormScanRead> ReadFormPageIfAny(const QImage& scan) {
  // Only Error is taken to mean that there is no form here; any other exception goes on to the
  // caller.
  try {
    FormScanRead read = ReadFormScan(scan);
    if (IsFormPage(read)) return read;
  } catch (const Error&) {
    // No module to tell a form by: no sheet is taken for one.
  }
  return std::nullopt;
}

std::vector<FoundPhoto> PrintsOnPage(const FormScanRead& read) {
  std::vector<FoundPhoto> prints;
  for (const FormBoxFound& box : read.boxes) {
    if (box.print) prints.push_back(*box.print);
  }
  return prints;
}

}  // namespace zubrelt
