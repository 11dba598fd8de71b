#include "session/form/form_number.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>
#include <QPolygonF>

#include "platform/gbk.h"
#include "session/board/sheet_pairing.h"
#include "session/form/form_layout.h"
#include "session/form/form_pairing.h"

namespace zubrelt {
namespace {

// Paper kept round the frame and the line, so the reader sees their edges.
constexpr double kMarginMm = 2;

}  // namespace

PrintedNumberCrop CropOfPrintedNumber(const QImage& scan, const FormScanRead& page, std::size_t box,
                                      double pixelsPerMm) {
  if (!page.registered || !page.pageCode || scan.isNull()) return {};
  const FormPage layout = PageLayout(page.pageCode->shape, page.pageCode->boxes);
  if (box >= layout.boxes.size()) return {};
  const FormBox& b = layout.boxes[box];
  const MmRect area{b.frame.left - kMarginMm, b.frame.top - kMarginMm,
                    b.frame.width + 2 * kMarginMm, b.numberLine.Bottom() - b.frame.top + kMarginMm};
  QImage picture(static_cast<int>(area.width * pixelsPerMm),
                 static_cast<int>(area.height * pixelsPerMm), QImage::Format_RGB888);
  picture.fill(Qt::white);
  // Crop millimetres to scan pixels: the page's own registration.
  const QTransform toScan = QTransform::fromTranslate(area.left, area.top) * page.toScan;
  const QTransform toCrop = QTransform::fromScale(1 / pixelsPerMm, 1 / pixelsPerMm) * toScan;
  bool invertible = false;
  const QTransform scanToCrop = toCrop.inverted(&invertible);
  if (!invertible) return {};
  {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(scanToCrop);
    painter.drawImage(0, 0, scan);
    // The name's line and the code would be read as more of the label.
    painter.resetTransform();
    painter.scale(pixelsPerMm, pixelsPerMm);
    painter.translate(-area.left, -area.top);
    const double below = b.frame.Bottom() + 0.3 * form_geometry::kTextTop;
    painter.fillRect(QRectF(b.numberLine.Right(), below, area.Right() - b.numberLine.Right(),
                            area.Bottom() - below),
                     Qt::white);
  }
  FoundPhoto frame;
  const double s = pixelsPerMm;
  const double left = kMarginMm * s;
  const double top = kMarginMm * s;
  const double right = left + b.frame.width * s;
  const double bottom = top + b.frame.height * s;
  frame.Corners = {SheetPoint{left, top}, SheetPoint{right, top}, SheetPoint{right, bottom},
                   SheetPoint{left, bottom}};
  frame.Centre = {(left + right) / 2, (top + bottom) / 2};
  frame.Width = right - left;
  frame.Height = bottom - top;
  frame.Box = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
               static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
  return {picture, frame};
}

std::optional<QByteArray> ReadPrintedNumber(const QImage& scan, const FormScanRead& page,
                                            std::size_t box, const QList<QByteArray>& numbers,
                                            const LabelsReader& read) {
  // At the scan's own resolution: the reader knows labels as scanners give
  // them, and a picture made finer than the scan adds nothing to read.
  const double pixelsPerMm = std::sqrt(std::abs(page.toScan.determinant()));
  const PrintedNumberCrop crop = CropOfPrintedNumber(scan, page, box, pixelsPerMm);
  if (crop.picture.isNull() || numbers.isEmpty()) return std::nullopt;
  const std::vector<LabelRead> reads = read(crop.picture, {crop.frame}, AlphabetOfNumbers(numbers));
  if (reads.empty()) return std::nullopt;
  const LabelRead& label = reads.front();
  // Written so that a confidence that is no number (NaN) is not confident.
  if (label.state != LabelRead::State::Read || !(label.confidence >= kConfidentLabel)) {
    return std::nullopt;
  }
  const QString key = LabelTextToMatch(label.text);
  std::optional<QByteArray> named;
  for (const QByteArray& number : numbers) {
    if (LabelTextToMatch(FromGbk(number)) != key) continue;
    // Two numbers of the list that read alike name nobody.
    if (named && *named != number) return std::nullopt;
    named = number;
  }
  return named;
}

void ReadPrintedNumbers(const QImage& scan, FormScanRead& page, const QList<QByteArray>& numbers,
                        const LabelsReader& read) {
  if (!page.pageCode || TrustedPlaces(page, numbers)) return;
  for (std::size_t b = 0; b < page.boxes.size(); ++b) {
    FormBoxFound& box = page.boxes[b];
    if (box.print && CodeSaysNothing(box)) {
      box.printedNumber = ReadPrintedNumber(scan, page, b, numbers, read);
    }
  }
}

}  // namespace zubrelt
