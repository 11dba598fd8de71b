#include "bmp_writer.h"

#include <cstdint>

namespace zubrelt {
namespace {

void PutLe32(char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

void PutLe16(char* at, std::uint16_t v) {
  at[0] = static_cast<char>(v & 0xff);
  at[1] = static_cast<char>(v >> 8);
}

}  // namespace

QByteArray EncodeBmp24(const QImage& source) {
  const QImage picture = source.format() == QImage::Format_RGB888
                             ? source
                             : source.convertToFormat(QImage::Format_RGB888);
  const int w = picture.width();
  const int h = picture.height();
  const qsizetype stride = (qsizetype{w} * 3 + 3) & ~qsizetype{3};
  QByteArray bmp(54 + stride * h, '\0');
  char* b = bmp.data();
  b[0] = 'B';
  b[1] = 'M';
  PutLe32(b + 2, static_cast<std::uint32_t>(bmp.size()));
  PutLe32(b + 10, 54);
  PutLe32(b + 14, 40);
  PutLe32(b + 18, static_cast<std::uint32_t>(w));
  PutLe32(b + 22, static_cast<std::uint32_t>(h));
  PutLe16(b + 26, 1);
  PutLe16(b + 28, 24);
  PutLe32(b + 34, static_cast<std::uint32_t>(stride * h));
  for (int y = 0; y < h; ++y) {
    const uchar* src = picture.constScanLine(h - 1 - y);
    char* dst = b + 54 + stride * y;
    for (int x = 0; x < w; ++x) {
      dst[3 * x + 0] = static_cast<char>(src[3 * x + 2]);
      dst[3 * x + 1] = static_cast<char>(src[3 * x + 1]);
      dst[3 * x + 2] = static_cast<char>(src[3 * x + 0]);
    }
  }
  return bmp;
}

}  // namespace zubrelt
