/*
 * Turns text into a square of QR modules, and finds and reads a QR or Data Matrix code in a
 * picture, both through zxing-cpp. An encoding failure is thrown as an Error, while a picture
 * without a readable code is an ordinary result of kind None. DecodeCode is LocateCode with the
 * position dropped.
 */
#include "modules/form/form_codes.h"

#include <cstddef>
#include <exception>
#include <string>

#include <QString>

#define ZX_USE_UTF8
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

#include "platform/error.h"

namespace zubrelt {

namespace {

// zxing-cpp 1.4 takes the QR code's correction as a level of 0 to 8 and
// maps it two levels a step (measured: 0-2 L, 3-4 M, 5-6 Q, 7-8 H).
int ZxingLevel(CodeCorrection correction) {
  switch (correction) {
    case CodeCorrection::Low:
      return 1;
    case CodeCorrection::Medium:
      return 3;
    case CodeCorrection::Quartile:
      return 5;
    case CodeCorrection::High:
      return 7;
  }
  // Reached only by a value outside the four cases, which gets Medium's level.
  return 3;
}

CodeKind KindOf(ZXing::BarcodeFormat format) {
  if (format == ZXing::BarcodeFormat::QRCode) return CodeKind::QrCode;
  if (format == ZXing::BarcodeFormat::DataMatrix) return CodeKind::DataMatrix;
  // LocateCode asks for the two formats above only, so this is a fallback.
  return CodeKind::None;
}

}  // namespace

CodeMatrix EncodeCode(const CodeRequest& request) {
  if (request.kind != CodeKind::QrCode) throw Error(QStringLiteral("表格的码只能是 QR 码。"));
  ZXing::BitMatrix bits;
  try {
    // Width and height 0: one bit a module, the margin left to the drawer.
    bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
               .setEccLevel(ZxingLevel(request.correction))
               .setMargin(0)
               .encode(request.text.toStdString(), 0, 0);
  } catch (const std::exception& e) {
    throw Error(QStringLiteral("不能为“%1”做 QR 码：%2")
                    .arg(QString::fromLatin1(request.text), QString::fromUtf8(e.what())));
  }
  CodeMatrix matrix{bits.width(), {}};
  // Row by row, one byte a module: with 21 modules a side there are 441 entries, and the module at
  // x = 2, y = 1 is entry 23.
  matrix.dark.resize(static_cast<std::size_t>(matrix.side) * static_cast<std::size_t>(matrix.side));
  for (int y = 0; y < matrix.side; ++y) {
    for (int x = 0; x < matrix.side; ++x) {
      matrix.dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(matrix.side) +
                  static_cast<std::size_t>(x)] = bits.get(x, y) ? 1 : 0;
    }
  }
  return matrix;
}

// A mirrored code is returned here like any other, as the flag is dropped with the corners.
CodeRead DecodeCode(const QImage& crop) { return LocateCode(crop).read; }

CodePlace LocateCode(const QImage& crop, bool thorough) {
  // Returned as it stands for a null picture or a failed read.
  CodePlace place{{CodeKind::None, {}}, {}, false};
  if (crop.isNull()) return place;
  // The view below borrows these bytes, so `grey` has to stay alive until ReadBarcode returns.
  const QImage grey = crop.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                              ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
  const ZXing::Result result = ZXing::ReadBarcode(
      view, ZXing::DecodeHints()
                .setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::DataMatrix)
                .setTryHarder(thorough)
                .setTryRotate(thorough)
                .setTryDownscale(thorough));
  if (!result.isValid()) return place;
  // The payload is kept as raw bytes, with no character set applied.
  const ZXing::ByteArray& bytes = result.bytes();
  place.read = {KindOf(result.format()), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()))};
  const ZXing::Position& at = result.position();
  // Corners are in the crop's pixels. FromPageCode pairs them by index with a square listed
  // clockwise from its top-left, so their order matters.
  for (std::size_t i = 0; i < 4; ++i) place.corners[i] = QPointF(at[i].x, at[i].y);
  place.mirrored = result.isMirrored();
  return place;
}

}  // namespace zubrelt
