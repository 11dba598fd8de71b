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

std::ptrdiff_t PixelBytes(QImage::Format format) {
  return format == QImage::Format_Grayscale8 ? 1 : 3;
}

// Makes `into` a width x height picture in `format` whose pixels are ours
// alone to write: kept as it is when it already is one, so a keyboard step
// writes over the last cut instead of taking fresh memory each time.
void PrepareCropPicture(QImage& into, std::int64_t width, std::int64_t height,
                        QImage::Format format) {
  if (width < 1 || height < 1) {
    into = QImage();
    return;
  }
  if (width > kMaxPicturePixels || height > kMaxPicturePixels ||
      width * height > kMaxPicturePixels) {
    throw OutOfMemoryError();
  }
  if (!into.isNull() && into.isDetached() && into.format() == format && into.width() == width &&
      into.height() == height) {
    return;
  }
  // The old pixels go before the new ones are taken.
  into = QImage();
  QImage picture(static_cast<int>(width), static_cast<int>(height), format);
  if (picture.isNull()) throw OutOfMemoryError();
  into = std::move(picture);
}

// Copies count pixels of one source row, starting at column x, into RGB888
// bytes. The source is converted a row piece at a time so a large sheet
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

// Count pixels of one source row into a cut in CutFormat(source).
void CopyRow(const QImage& source, int x, int y, int count, uchar* out) {
  if (source.format() == QImage::Format_Grayscale8) {
    std::memcpy(out, source.constScanLine(y) + x, static_cast<std::size_t>(count));
  } else {
    CopyRowAsRgb(source, x, y, count, out);
  }
}

// Source column x becomes destination row x, read bottom-up. Tiles keep both
// the rows read and the rows written in cache on large crops.
template <std::ptrdiff_t N>
void TurnTiles(const QImage& picture, QImage& turned) {
  const int w = picture.width();
  const int h = picture.height();
  const uchar* in = picture.constBits();
  const std::ptrdiff_t inStride = picture.bytesPerLine();
  uchar* out = turned.bits();
  const std::ptrdiff_t outStride = turned.bytesPerLine();
  constexpr int kTile = 64;
  for (int y0 = 0; y0 < h; y0 += kTile) {
    const int y1 = std::min(y0 + kTile, h);
    for (int x0 = 0; x0 < w; x0 += kTile) {
      const int x1 = std::min(x0 + kTile, w);
      for (int y = y0; y < y1; ++y) {
        const uchar* src = in + y * inStride + N * x0;
        uchar* dst = out + x0 * outStride + N * (h - 1 - y);
        for (int x = x0; x < x1; ++x) {
          for (std::ptrdiff_t c = 0; c < N; ++c) dst[c] = src[c];
          src += N;
          dst += outStride;
        }
      }
    }
  }
}

}  // namespace

QImage::Format CutFormat(const QImage& source) {
  return source.format() == QImage::Format_Grayscale8 ? QImage::Format_Grayscale8
                                                      : QImage::Format_RGB888;
}

QImage CutRect(const QImage& source, const PixelRect& rect) {
  QImage cut;
  CutRectInto(source, rect, cut);
  return cut;
}

void CutRectInto(const QImage& source, const PixelRect& rect, QImage& cut) {
  const QImage::Format format = CutFormat(source);
  PrepareCropPicture(cut, rect.Width(), rect.Height(), format);
  if (cut.isNull()) return;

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
  if (left >= right || top >= bottom) return;

  const int count = static_cast<int>(right - left);
  const std::ptrdiff_t intoX = PixelBytes(format) * (left - rect.Left);
  for (std::int64_t y = top; y < bottom; ++y) {
    uchar* out = cut.scanLine(static_cast<int>(y - rect.Top)) + intoX;
    CopyRow(source, static_cast<int>(left), static_cast<int>(y), count, out);
  }
}

QImage CutTurnedRect(const QImage& source, const TurnedCut& cut) {
  if (!cut.IsTurned()) return CutRect(source, cut.rect);
  if (cut.rect.IsEmpty()) return QImage();
  const QImage sampled = SampleTurnedCut(source, cut);
  if (sampled.format() == CutFormat(source)) return sampled;
  QImage rgb = NewRgbPicture(sampled.width(), sampled.height());
  for (int y = 0; y < sampled.height(); ++y) {
    CopyRowAsRgb(sampled, 0, y, sampled.width(), rgb.scanLine(y));
  }
  return rgb;
}

QImage TurnClockwise(const QImage& picture) {
  QImage turned;
  TurnClockwiseInto(picture, turned);
  return turned;
}

void TurnClockwiseInto(const QImage& picture, QImage& turned) {
  if (picture.isNull()) {
    turned = QImage();
    return;
  }
  // Held here, so `turned` never counts as free to write while it shares
  // the picture's pixels.
  const QImage source =
      picture.format() == QImage::Format_RGB888 || picture.format() == QImage::Format_Grayscale8
          ? picture
          : picture.convertToFormat(QImage::Format_RGB888);
  if (source.isNull()) throw OutOfMemoryError();
  PrepareCropPicture(turned, source.height(), source.width(), source.format());
  if (source.format() == QImage::Format_Grayscale8) {
    TurnTiles<1>(source, turned);
  } else {
    TurnTiles<3>(source, turned);
  }
}

QImage SharedCutRect(const QImage& source, const PixelRect& rect) {
  if (source.isNull() || source.format() != CutFormat(source) || rect.IsEmpty() || rect.Left < 0 ||
      rect.Top < 0 || rect.Right > source.width() || rect.Bottom > source.height()) {
    return QImage();
  }
  const int depth = source.format() == QImage::Format_Grayscale8 ? 1 : 3;
  const uchar* first = source.constScanLine(rect.Top) + std::ptrdiff_t{rect.Left} * depth;
  // The cut holds its own reference to the source's pixels, so they outlive
  // the source picture itself.
  auto* keeper = new QImage(source);
  return QImage(
      first, static_cast<int>(rect.Width()), static_cast<int>(rect.Height()), source.bytesPerLine(),
      source.format(), [](void* held) { delete static_cast<QImage*>(held); }, keeper);
}

QImage CutTurnedRectShared(const QImage& source, const TurnedCut& cut) {
  if (!cut.IsTurned()) {
    QImage shared = SharedCutRect(source, cut.rect);
    if (!shared.isNull()) return shared;
  }
  return CutTurnedRect(source, cut);
}

bool PointsInto(const QImage& part, const QImage& whole) {
  if (part.isNull() || whole.isNull()) return false;
  const uchar* first = whole.constBits();
  const uchar* end = first + whole.sizeInBytes();
  const uchar* partFirst = part.constBits();
  const qsizetype rowBytes = qsizetype{part.width()} * part.depth() / 8;
  const uchar* partEnd = partFirst + qsizetype{part.height() - 1} * part.bytesPerLine() + rowBytes;
  return partFirst >= first && partEnd <= end;
}

QImage WholePictureCopy(const QImage& source) {
  if (source.isNull()) return QImage();
  QImage copy;
  PrepareCropPicture(copy, source.width(), source.height(), CutFormat(source));
  for (int y = 0; y < source.height(); ++y) {
    CopyRow(source, 0, y, source.width(), copy.scanLine(y));
  }
  return copy;
}

}  // namespace zubrelt
