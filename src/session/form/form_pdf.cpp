/*
 * Draws a form plan into an in-memory PDF and then rewrites the creation date in the finished
 * bytes, so that the output does not depend on the clock. The new date may differ in length from
 * the old one, so the byte offsets stored after it have to move too. The rewriting works on a copy
 * and gives back the untouched input when the layout is not the expected one.
 */
#include "session/form/form_pdf.h"

#include <QBuffer>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include "platform/error.h"
#include "session/form/form_drawing.h"

namespace zubrelt {

namespace {

constexpr int kPdfResolution = 1200;
constexpr double kMillimetresPerInch = 25.4;
// A cross-reference entry: "oooooooooo ggggg n \n".
constexpr qsizetype kEntryLength = 20;
constexpr qsizetype kOffsetDigits = 10;

std::optional<qsizetype> Decimal(const QByteArray& text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 0) return std::nullopt;
  return static_cast<qsizetype>(value);
}

// Moves every offset past `after` in the cross-reference section at `xref`
// by `shift` bytes; false when the section is not as Qt writes it.
bool ShiftOffsets(QByteArray& pdf, qsizetype xref, qsizetype after, qsizetype shift) {
  const qsizetype header = xref + 5;  // past "xref\n"
  const qsizetype headerEnd = pdf.indexOf('\n', header);
  if (headerEnd < 0) return false;
  const QList<QByteArray> range = pdf.mid(header, headerEnd - header).split(' ');
  if (range.size() != 2) return false;
  // The header reads like "0 23", first object and count; only the count is needed to walk the
  // entries.
  const auto count = Decimal(range[1]);
  if (!count || headerEnd + 1 + *count * kEntryLength > pdf.size()) return false;
  for (qsizetype i = 0; i < *count; ++i) {
    const qsizetype entry = headerEnd + 1 + i * kEntryLength;
    const auto offset = Decimal(pdf.mid(entry, kOffsetDigits));
    if (!offset) return false;
    // An object that starts before the date stays where it is, including the one that holds the
    // date. Free entries with offset 0 stay too.
    if (*offset <= after) continue;
    // The zero padding keeps each entry's width, so the table does not grow and later entries are
    // still found by multiplication.
    pdf.replace(entry, kOffsetDigits,
                QByteArray::number(*offset + shift).rightJustified(kOffsetDigits, '0'));
  }
  return true;
}

}  // namespace

QByteArray WithCreationDate(QByteArray pdf, const QDate& date) {
  const QByteArray key("/CreationDate (");
  const qsizetype at = pdf.indexOf(key);
  const qsizetype start = at + key.size();
  const qsizetype end = at < 0 ? -1 : pdf.indexOf(')', start);
  // The leading line feed keeps the search from matching the tail of "startxref". A failed search
  // gives 0, which the order check below turns away.
  const qsizetype xref = pdf.lastIndexOf("\nxref\n") + 1;
  const qsizetype startxref = pdf.lastIndexOf("\nstartxref\n") + 1;
  if (end < 0 || xref <= end || startxref <= xref) return pdf;
  const qsizetype valueAt = startxref + 10;  // past "startxref\n"
  const qsizetype valueEnd = pdf.indexOf('\n', valueAt);
  const auto tableAt = Decimal(pdf.mid(valueAt, valueEnd - valueAt));
  // The stored offset must point at the table just found, or shifting it would make no sense.
  if (valueEnd < 0 || !tableAt || *tableAt != xref) return pdf;
  const QByteArray stamp = "D:" + date.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "000000Z";
  // The stamp has 17 characters; over an old value of 23 the shift is -6, and an offset of 1000
  // becomes 0000000994.
  const qsizetype shift = stamp.size() - (end - start);
  QByteArray fixed = pdf;
  // From the back, so the places found above still hold.
  fixed.replace(valueAt, valueEnd - valueAt, QByteArray::number(*tableAt + shift));
  // Offsets may already be changed in the copy when this fails, so the original is returned.
  if (!ShiftOffsets(fixed, xref, at, shift)) return pdf;
  fixed.replace(start, end - start, stamp);
  return fixed;
}

QByteArray FormPdf(const FormPlan& plan) {
  QByteArray bytes;
  {
    // The block closes the painter, writer and buffer before the bytes are used; the
    // cross-reference table is written only when painting ends.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("相片表格 %1").arg(plan.date.toString(Qt::ISODate)));
    writer.setCreator(QStringLiteral("Zubrelt"));
    QPainter painter;
    if (!painter.begin(&writer)) throw Error(QStringLiteral("不能生成相片表格的 PDF。"));
    for (std::size_t page = 0; page < plan.pages.size(); ++page) {
      if (page > 0) writer.newPage();
      // The scale is device units per millimetre, about 47.24, so with zero margins A4's 210 mm
      // span about 9921 units.
      DrawFormPage(painter, plan, page, kPdfResolution / kMillimetresPerInch);
    }
    painter.end();
  }
  return WithCreationDate(bytes, plan.date);
}

}  // namespace zubrelt
