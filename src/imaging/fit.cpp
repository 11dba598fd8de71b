#include "imaging/fit.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include <QImage>

#include "imaging/truncation.h"

namespace zubrelt {

namespace {

// Compatibility: every size is truncated toward zero, as the records
// application's fit did; the saved rectangles and the views' pixels depend
// on the same truncation.
template <typename Real>
FitSize Fit(std::int32_t w, std::int32_t h, std::int32_t cw, std::int32_t ch) {
  const double aspect = static_cast<double>(w) / static_cast<double>(h);
  const Real a = aspect;
  FitSize size;
  if (w > h) {
    size.dw = cw;
    size.dh = TruncToInt32(static_cast<Real>(cw) / a);
    if (size.dh > ch) {
      size.dh = ch;
      size.dw = TruncToInt32(static_cast<Real>(ch) * a);
    }
  } else {
    size.dh = ch;
    size.dw = TruncToInt32(static_cast<Real>(ch) * a);
    if (size.dw > cw) {
      size.dw = cw;
      size.dh = TruncToInt32(static_cast<Real>(cw) / a);
    }
  }
  return size;
}

}  // namespace

FitSize FitRule(std::int32_t w, std::int32_t h, std::int32_t cw, std::int32_t ch,
                FitPrecision precision) {
  // A picture without pixels has nothing to draw; its aspect would be no number.
  if (w < 1 || h < 1) return FitSize{};
  // The quotient and the product are cut straight from the wide format: rounding
  // them to double first moves some sizes by a pixel (3 x 461 into 368 x 461 is
  // drawn 2 wide, not 3).
  return precision == FitPrecision::Extended ? Fit<long double>(w, h, cw, ch)
                                             : Fit<double>(w, h, cw, ch);
}

QRect PreviewRect(int w, int h, int cw, int ch) {
  if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0) return {};
  // In 64-bit doubles, not extended precision: a 140 x 188 picture then fills
  // the 140 x 188 box exactly instead of coming out one pixel narrow.
  const FitSize size = FitRule(w, h, cw, ch, FitPrecision::Double);
  return QRect((cw - size.dw) / 2, (ch - size.dh) / 2, size.dw, size.dh);
}

namespace {

// One source row as 0xffRRGGBB values, whatever the picture's format.
void ReadRow(const QImage& picture, int y, std::vector<QRgb>& out) {
  const int w = picture.width();
  const uchar* row = picture.constScanLine(y);
  switch (picture.format()) {
    case QImage::Format_RGB888:
      for (int x = 0; x < w; ++x) out[x] = qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
      break;
    case QImage::Format_Indexed8: {
      const QList<QRgb> table = picture.colorTable();
      for (int x = 0; x < w; ++x) {
        out[x] = row[x] < table.size() ? (table[row[x]] | 0xff000000u) : qRgb(0, 0, 0);
      }
      break;
    }
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
      const auto* px = reinterpret_cast<const QRgb*>(row);
      for (int x = 0; x < w; ++x) out[x] = px[x] | 0xff000000u;
      break;
    }
    default:
      for (int x = 0; x < w; ++x) out[x] = picture.pixel(x, y) | 0xff000000u;
      break;
  }
}

void WritePixel(QImage& target, uchar* row, int x, int y, QRgb colour) {
  switch (target.format()) {
    case QImage::Format_RGB888:
      row[3 * x] = static_cast<uchar>(qRed(colour));
      row[3 * x + 1] = static_cast<uchar>(qGreen(colour));
      row[3 * x + 2] = static_cast<uchar>(qBlue(colour));
      break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      reinterpret_cast<QRgb*>(row)[x] = colour;
      break;
    default:
      target.setPixel(x, y, colour);
      break;
  }
}

// The opaque 0xffRRGGBB of the RGB888 pixel at p, read as one word whose
// fourth byte is dropped: a load and a byte swap, not three loads and shifts.
QRgb RgbFromWord(const uchar* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  static_assert(std::endian::native == std::endian::little);
  return 0xff000000u | (__builtin_bswap32(word) >> 8);
}

// DrawPreview's usual case, an RGB888 or Grayscale8 picture into a 32-bit
// box: each source pixel's byte offset found once, the rows reached through
// their strides, and the test for grey made once, not a pixel at a time;
// a remake of a small cut spends as long drawing it as decoding it
// otherwise.
void DrawDirect(const QImage& picture, const QRect& box, const std::vector<int>& sourceX,
                QImage& target) {
  const bool grey = picture.format() == QImage::Format_Grayscale8;
  const std::size_t dw = sourceX.size();
  std::vector<std::size_t> sourceByte(dw);
  for (std::size_t dx = 0; dx < dw; ++dx) {
    sourceByte[dx] = static_cast<std::size_t>(sourceX[dx]) * (grey ? 1 : 3);
  }
  // The pixels read a word at a time, R, G, B and the next byte, stop where
  // that word would run past the row's pixels (the last row may end there).
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width()) * 3;
  std::size_t wholeWords = 0;
  while (!grey && wholeWords < dw && sourceByte[wholeWords] + 4 <= rowBytes) ++wholeWords;
  const uchar* const sourceBits = picture.constBits();
  const auto sourceStride = static_cast<std::size_t>(picture.bytesPerLine());
  uchar* const targetBits = target.bits();
  const auto targetStride = static_cast<std::size_t>(target.bytesPerLine());
  const std::int64_t h = picture.height();
  const std::int64_t dh = box.height();
  for (std::int64_t dy = 0; dy < dh; ++dy) {
    const uchar* in =
        sourceBits + static_cast<std::size_t>(NearestSource(dy, h, dh)) * sourceStride;
    auto* out = reinterpret_cast<QRgb*>(targetBits +
                                        static_cast<std::size_t>(box.top() + dy) * targetStride) +
                box.left();
    if (grey) {
      for (std::size_t dx = 0; dx < dw; ++dx) {
        const uchar v = in[sourceByte[dx]];
        out[dx] = qRgb(v, v, v);
      }
    } else {
      std::size_t dx = 0;
      for (; dx < wholeWords; ++dx) out[dx] = RgbFromWord(in + sourceByte[dx]);
      for (; dx < dw; ++dx) {
        const uchar* p = in + sourceByte[dx];
        out[dx] = qRgb(p[0], p[1], p[2]);
      }
    }
  }
}

}  // namespace

void DrawPreview(const QImage& picture, QImage& target) {
  const QRect box = PreviewRect(picture.width(), picture.height(), target.width(), target.height());
  if (box.isEmpty()) return;
  const std::int64_t w = picture.width();
  const std::int64_t h = picture.height();
  const std::int64_t dw = box.width();
  const std::int64_t dh = box.height();

  std::vector<int> sourceX(static_cast<std::size_t>(dw));
  for (std::int64_t dx = 0; dx < dw; ++dx) sourceX[dx] = static_cast<int>(NearestSource(dx, w, dw));

  // The usual case, a decoded JPEG into the view's 32-bit box: only the
  // pixels shown are read, straight from their rows (a large cut is read a
  // few percent, not whole rows).
  const bool direct =
      (picture.format() == QImage::Format_RGB888 ||
       picture.format() == QImage::Format_Grayscale8) &&
      (target.format() == QImage::Format_ARGB32 || target.format() == QImage::Format_RGB32);
  if (direct) {
    DrawDirect(picture, box, sourceX, target);
    return;
  }

  std::vector<QRgb> sourceRow(static_cast<std::size_t>(w));
  int rowInBuffer = -1;
  for (std::int64_t dy = 0; dy < dh; ++dy) {
    const int sy = static_cast<int>(NearestSource(dy, h, dh));
    if (sy != rowInBuffer) {
      ReadRow(picture, sy, sourceRow);
      rowInBuffer = sy;
    }
    const int y = box.top() + static_cast<int>(dy);
    uchar* row = target.scanLine(y);
    for (std::int64_t dx = 0; dx < dw; ++dx) {
      WritePixel(target, row, box.left() + static_cast<int>(dx), y, sourceRow[sourceX[dx]]);
    }
  }
}

QImage FittedView(const QImage& picture, QSize area) {
  if (picture.isNull() || area.isEmpty()) return QImage();
  const FitSize size = FitRule(picture.width(), picture.height(), area.width(), area.height(),
                               FitPrecision::Extended);
  if (size.dw <= 0 || size.dh <= 0) return QImage();
  return ScaleNearest(picture, size.dw, size.dh);
}

namespace {

// ScaleNearest's work over rows from anywhere: `rowOf(y)` gives source row
// y's pixels in `format` (RGB888 or Grayscale8), asked for in rising order.
template <typename RowOf>
QImage ScaleRowsNearest(QSize source, QImage::Format format, int width, int height, RowOf rowOf) {
  const bool grey = format == QImage::Format_Grayscale8;
  QImage scaled(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (scaled.isNull()) return QImage();
  const std::int64_t w = source.width(), h = source.height();
  std::vector<std::int64_t> sourceByte(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    sourceByte[static_cast<std::size_t>(x)] = NearestSource(x, w, width) * (grey ? 1 : 3);
  }
  for (int y = 0; y < height; ++y) {
    const uchar* src = rowOf(static_cast<int>(NearestSource(y, h, height)));
    uchar* dst = scaled.scanLine(y);
    if (grey) {
      for (int x = 0; x < width; ++x) dst[x] = src[sourceByte[static_cast<std::size_t>(x)]];
      continue;
    }
    for (int x = 0; x < width; ++x, dst += 3) {
      const uchar* p = src + sourceByte[static_cast<std::size_t>(x)];
      dst[0] = p[0];
      dst[1] = p[1];
      dst[2] = p[2];
    }
  }
  return scaled;
}

}  // namespace

QImage ScaleNearest(const QImage& picture, int width, int height) {
  if (picture.isNull() || width < 1 || height < 1) return QImage();
  // Grey stays grey: the view of a grey sheet is a third of the memory.
  const bool grey = picture.format() == QImage::Format_Grayscale8;
  const QImage source = grey || picture.format() == QImage::Format_RGB888
                            ? picture
                            : picture.convertToFormat(QImage::Format_RGB888);
  if (source.isNull()) return QImage();
  return ScaleRowsNearest(source.size(), source.format(), width, height,
                          [&source](int y) { return source.constScanLine(y); });
}

QImage FittedViewOfRows(QSize picture, QImage::Format format, QSize area,
                        const std::function<void(int y, uchar* out)>& readRow) {
  if (picture.isEmpty() || area.isEmpty()) return QImage();
  const FitSize size = FitRule(picture.width(), picture.height(), area.width(), area.height(),
                               FitPrecision::Extended);
  if (size.dw <= 0 || size.dh <= 0) return QImage();
  const std::size_t rowBytes =
      static_cast<std::size_t>(picture.width()) * (format == QImage::Format_Grayscale8 ? 1 : 3);
  std::vector<uchar> row(rowBytes);
  int inRow = -1;
  return ScaleRowsNearest(picture, format, size.dw, size.dh, [&](int y) {
    // An enlarged picture shows a row more than once: read it once.
    if (y != inRow) {
      readRow(y, row.data());
      inRow = y;
    }
    return static_cast<const uchar*>(row.data());
  });
}

}  // namespace zubrelt
