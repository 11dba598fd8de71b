#include "imaging/cut_and_turn.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <QRect>

#include "imaging/picture_memory.h"
#include "imaging/turned_sampler.h"
#include "platform/error.h"

namespace zubrelt {

namespace {

QImage NewCropPicture(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) return QImage();
  if (width > kMaxPicturePixels || height > kMaxPicturePixels ||
      width * height > kMaxPicturePixels) {
    throw OutOfMemoryError();
  }
  QImage picture(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB888);
  if (picture.isNull()) throw OutOfMemoryError();
  return picture;
}

// Copies count pixels of one source row, starting at column x, into RGB888
// bytes. The source is converted a row piece at a time so a large grey sheet
// is never converted as a whole for a small cut.
void CopyRowAsRgb(const QImage& source, int x, int y, int count, uchar* out) {
  switch (source.format()) {
    case QImage::Format_RGB888:
      std::memcpy(out, source.constScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x),
                  3 * static_cast<std::size_t>(count));
      return;
    case QImage::Format_Indexed8: {
      // Indexes past the colour table show black, as QImage's own conversion does.
      std::array<QRgb, 256> table;
      table.fill(qRgb(0, 0, 0));
      const QList<QRgb> colours = source.colorTable();
      std::copy_n(colours.begin(), std::min<qsizetype>(colours.size(), 256), table.begin());
      const uchar* in = source.constScanLine(y) + x;
      for (int i = 0; i < count; ++i) {
        const QRgb c = table[in[i]];
        out[3 * i + 0] = static_cast<uchar>(qRed(c));
        out[3 * i + 1] = static_cast<uchar>(qGreen(c));
        out[3 * i + 2] = static_cast<uchar>(qBlue(c));
      }
      return;
    }
    default: {
      const QImage piece =
          source.copy(QRect(x, y, count, 1)).convertToFormat(QImage::Format_RGB888);
      if (piece.isNull()) throw OutOfMemoryError();
      std::memcpy(out, piece.constScanLine(0), 3 * static_cast<std::size_t>(count));
      return;
    }
  }
}

}  // namespace

QImage CutRect(const QImage& source, const PixelRect& rect) {
  const std::int64_t width = rect.Width();
  const std::int64_t height = rect.Height();
  QImage cut = NewCropPicture(width, height);
  if (cut.isNull()) return cut;

  // The part of rect that lies on the source, in 64 bits: the rectangle may sit
  // anywhere in the 32-bit plane.
  const std::int64_t left = std::max<std::int64_t>(rect.Left, 0);
  const std::int64_t top = std::max<std::int64_t>(rect.Top, 0);
  const std::int64_t right = std::min<std::int64_t>(rect.Right, source.width());
  const std::int64_t bottom = std::min<std::int64_t>(rect.Bottom, source.height());
  // A cut wholly on the source is written over in full: whitening it first
  // would cost a keyboard step a second pass over its pixels. White is every
  // byte at its top; filled by hand, since QImage's own fill paints through
  // QPainter, which needs the application object, and start-up also cuts on
  // a thread of its own before that exists.
  if (left != rect.Left || top != rect.Top || right != rect.Right || bottom != rect.Bottom) {
    std::memset(cut.bits(), 0xFF, static_cast<std::size_t>(cut.sizeInBytes()));
  }
  if (left >= right || top >= bottom) return cut;

  const int count = static_cast<int>(right - left);
  const std::int64_t intoX = left - rect.Left;
  for (std::int64_t y = top; y < bottom; ++y) {
    uchar* out = cut.scanLine(static_cast<int>(y - rect.Top)) + 3 * intoX;
    CopyRowAsRgb(source, static_cast<int>(left), static_cast<int>(y), count, out);
  }
  return cut;
}

QImage CutTurnedRect(const QImage& source, const TurnedCut& cut) {
  if (!cut.IsTurned()) return CutRect(source, cut.rect);
  if (cut.rect.IsEmpty()) return QImage();
  const QImage sampled = SampleTurnedCut(source, cut);
  if (sampled.format() == QImage::Format_RGB888) return sampled;
  QImage rgb = NewCropPicture(sampled.width(), sampled.height());
  for (int y = 0; y < sampled.height(); ++y) {
    CopyRowAsRgb(sampled, 0, y, sampled.width(), rgb.scanLine(y));
  }
  return rgb;
}

QImage TurnClockwise(const QImage& picture) {
  if (picture.isNull()) return QImage();
  const QImage rgb = picture.format() == QImage::Format_RGB888
                         ? picture
                         : picture.convertToFormat(QImage::Format_RGB888);
  if (rgb.isNull()) throw OutOfMemoryError();
  const int w = rgb.width();
  const int h = rgb.height();
  QImage turned = NewCropPicture(h, w);

  const uchar* in = rgb.constBits();
  const std::ptrdiff_t inStride = rgb.bytesPerLine();
  uchar* out = turned.bits();
  const std::ptrdiff_t outStride = turned.bytesPerLine();

  // Source column x becomes destination row x, read bottom-up. Tiles keep both
  // the rows read and the rows written in cache on large crops.
  constexpr int kTile = 64;
  for (int y0 = 0; y0 < h; y0 += kTile) {
    const int y1 = std::min(y0 + kTile, h);
    for (int x0 = 0; x0 < w; x0 += kTile) {
      const int x1 = std::min(x0 + kTile, w);
      for (int y = y0; y < y1; ++y) {
        const uchar* src = in + y * inStride + 3 * static_cast<std::ptrdiff_t>(x0);
        uchar* dst = out + x0 * outStride + 3 * static_cast<std::ptrdiff_t>(h - 1 - y);
        for (int x = x0; x < x1; ++x) {
          dst[0] = src[0];
          dst[1] = src[1];
          dst[2] = src[2];
          src += 3;
          dst += outStride;
        }
      }
    }
  }
  return turned;
}

QImage WholePictureCopy(const QImage& source) {
  if (source.isNull()) return QImage();
  QImage copy = NewCropPicture(source.width(), source.height());
  for (int y = 0; y < source.height(); ++y) {
    CopyRowAsRgb(source, 0, y, source.width(), copy.scanLine(y));
  }
  return copy;
}

}  // namespace zubrelt
