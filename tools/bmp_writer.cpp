/*
 * Builds complete uncompressed BMP files in memory from Qt images. Both encoders work out a padded
 * row length, allocate the whole buffer filled with zeros, and call PutHeaders before writing
 * palette and pixels. PutHeaders depends on that order: it takes the file size from the buffer and
 * leaves the fields it doesn't write at zero.
 */
#include "bmp_writer.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zubrelt {
namespace {

// Writes byte by byte, lowest first, so the result doesn't depend on the host's byte order and
// `at` needs no alignment; header offsets such as 2 and 10 have none.
void PutLe32(char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

void PutLe16(char* at, std::uint16_t v) {
  at[0] = static_cast<char>(v & 0xff);
  at[1] = static_cast<char>(v >> 8);
}

// The file and information headers of a bottom-up BMP of w x h pixels at
// `bits` a pixel whose pixel rows start at `headers`.
void PutHeaders(QByteArray& bmp, qsizetype headers, int w, int h, std::uint16_t bits,
                qsizetype colours) {
  char* b = bmp.data();
  b[0] = 'B';
  b[1] = 'M';
  PutLe32(b + 2, static_cast<std::uint32_t>(bmp.size()));
  PutLe32(b + 10, static_cast<std::uint32_t>(headers));
  PutLe32(b + 14, 40);
  PutLe32(b + 18, static_cast<std::uint32_t>(w));
  // A positive height marks the rows as stored bottom-up, which both encoders follow.
  PutLe32(b + 22, static_cast<std::uint32_t>(h));
  PutLe16(b + 26, 1);
  PutLe16(b + 28, bits);
  PutLe32(b + 34, static_cast<std::uint32_t>(bmp.size() - headers));
  PutLe32(b + 46, static_cast<std::uint32_t>(colours));
}

}  // namespace

QByteArray EncodeBmp24(const QImage& source, int dotsPerInch) {
  const QImage picture = source.format() == QImage::Format_RGB888
                             ? source
                             : source.convertToFormat(QImage::Format_RGB888);
  const int w = picture.width();
  const int h = picture.height();
  // Rows are padded to a multiple of 4 bytes: w = 5 needs 15 bytes and gets 16. Widening w first
  // keeps the product out of int range limits.
  const qsizetype stride = (qsizetype{w} * 3 + 3) & ~qsizetype{3};
  QByteArray bmp(54 + stride * h, '\0');
  PutHeaders(bmp, 54, w, h, 24, 0);
  char* b = bmp.data();
  if (dotsPerInch > 0) {
    // An inch is 0.0254 m, so 150 dpi becomes 5905.5 and is rounded to 5906.
    const auto perMetre = static_cast<std::uint32_t>(std::lround(dotsPerInch / 0.0254));
    PutLe32(b + 38, perMetre);
    PutLe32(b + 42, perMetre);
  }
  for (int y = 0; y < h; ++y) {
    const uchar* src = picture.constScanLine(h - 1 - y);
    char* dst = b + 54 + stride * y;
    for (int x = 0; x < w; ++x) {
      // BMP stores blue first, so red and blue swap places.
      dst[3 * x + 0] = static_cast<char>(src[3 * x + 2]);
      dst[3 * x + 1] = static_cast<char>(src[3 * x + 1]);
      dst[3 * x + 2] = static_cast<char>(src[3 * x + 0]);
    }
  }
  return bmp;
}

QByteArray EncodeBmp8(const QImage& indexes, const QList<QRgb>& palette) {
  QList<QRgb> colours = palette;
  if (colours.isEmpty()) {
    for (int i = 0; i < 256; ++i) colours.append(qRgb(i, i, i));
  }
  const int w = indexes.width();
  const int h = indexes.height();
  const qsizetype stride = (qsizetype{w} + 3) & ~qsizetype{3};
  // The palette sits between headers and pixels; 256 colours put the first pixel at 54 + 1024 =
  // 1078.
  const qsizetype headers = 14 + 40 + 4 * colours.size();
  QByteArray bmp(headers + stride * h, '\0');
  PutHeaders(bmp, headers, w, h, 8, colours.size());
  char* b = bmp.data();
  for (qsizetype i = 0; i < colours.size(); ++i) {
    // The fourth byte of each entry stays zero from the allocation.
    char* entry = b + 54 + 4 * i;
    entry[0] = static_cast<char>(qBlue(colours[i]));
    entry[1] = static_cast<char>(qGreen(colours[i]));
    entry[2] = static_cast<char>(qRed(colours[i]));
  }
  for (int y = 0; y < h; ++y) {
    // Copies just w bytes, leaving the row padding zero whatever the image's own scan line holds
    // after them.
    std::memcpy(b + headers + stride * (h - 1 - y), indexes.constScanLine(y),
                static_cast<std::size_t>(w));
  }
  return bmp;
}

}  // namespace zubrelt
