/*
 * Puts the form's PDF bytes through poppler's command-line tools and reads the results back for
 * tests to check. PdfPage and PdfText each write the bytes into a temporary directory of their own
 * and share RunTool for the call. A rendered page then goes to BoxNumbersOn, which has ReadCodeAt
 * cut out and decode each box's code cell. The resolution given there must be the one the page was
 * rendered at, since CropMm turns millimetres into pixels with it.
 */
#include "session/form/form_fixture.h"

#include <cmath>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "session/form/form_payload.h"
#include "session/loaders/form_module.h"
#include "support/test_support.h"

namespace zubrelt::test {

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr int kToolTimeoutMs = 60000;

// Runs a poppler tool; its standard output, or nothing with a failure.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // A tool that cannot start or runs past the timeout makes the wait return false; the exit code
  // means something only after a normal exit, so it is looked at last.
  if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed (scripts/install-deps --test installs it): "
                  << process.readAllStandardError().toStdString();
    return std::nullopt;
  }
  return process.readAllStandardOutput();
}

}  // namespace

QImage PdfPage(const QByteArray& pdf, int page, int dotsPerInch) {
  QTemporaryDir dir;
  const QString input = dir.filePath(QStringLiteral("form.pdf"));
  WriteFileBytes(input, pdf);
  const QString output = dir.filePath(QStringLiteral("page"));
  if (!RunTool(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QString::number(dotsPerInch), QStringLiteral("-f"),
                QString::number(page), QStringLiteral("-l"), QString::number(page),
                QStringLiteral("-singlefile"), input, output})) {
    return QImage();
  }
  // With -singlefile pdftoppm adds only the suffix to the name it was given, no page number. The
  // pixels are loaded here, before the temporary directory goes.
  QImage rendered(output + QStringLiteral(".ppm"));
  return rendered.convertToFormat(QImage::Format_RGB888);
}

QString PdfText(const QByteArray& pdf) {
  QTemporaryDir dir;
  const QString input = dir.filePath(QStringLiteral("form.pdf"));
  WriteFileBytes(input, pdf);
  const auto text =
      RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), input, QStringLiteral("-")});
  return text ? QString::fromUtf8(*text) : QString();
}

QImage CropMm(const QImage& page, int dotsPerInch, const MmRect& rect, double margin) {
  const double scale = dotsPerInch / kMillimetresPerInch;
  // Rounded outwards, so that no pixel the rectangle touches is lost: at 300 dpi, 171.5 to 188 mm
  // is 2025.6 to 2220.5, cut as 2025 to 2221.
  const int left = static_cast<int>(std::floor((rect.left - margin) * scale));
  const int top = static_cast<int>(std::floor((rect.top - margin) * scale));
  const int right = static_cast<int>(std::ceil((rect.Right() + margin) * scale));
  const int bottom = static_cast<int>(std::ceil((rect.Bottom() + margin) * scale));
  return page.copy(left, top, right - left, bottom - top);
}

CodeRead ReadCodeAt(const QImage& page, int dotsPerInch, const MmRect& rect) {
  // The code's own cell: its quiet zone and no more, so nothing of the
  // frame or the text comes into the crop.
  return DecodeCodeWithModule(CropMm(page, dotsPerInch, rect, 0));
}

std::vector<std::optional<QByteArray>> BoxNumbersOn(const QImage& page, int dotsPerInch,
                                                    const FormPage& layout) {
  std::vector<std::optional<QByteArray>> numbers;
  for (const FormBox& box : layout.boxes) {
    const CodeRead read = ReadCodeAt(page, dotsPerInch, box.codeCell);
    // An unread box still adds its empty entry, which keeps index i of the result at box i of the
    // layout.
    numbers.push_back(read.kind == CodeKind::QrCode ? NumberFromBoxPayload(read.text)
                                                    : std::nullopt);
  }
  return numbers;
}

}  // namespace zubrelt::test
