#include "imaging/turned_sampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "imaging/picture_memory.h"
#include "platform/error.h"

namespace zubrelt {

namespace {

// Catmull-Rom's weights of the four pixels around a sample that lies t
// (0 <= t < 1) past the second of them: 0, 1, 0, 0 at t = 0, so a sample
// on a pixel is that pixel.
std::array<double, 4> CubicWeights(double t) {
  return {((2 - t) * t - 1) * t / 2, ((3 * t - 5) * t * t + 2) / 2, ((4 - 3 * t) * t + 1) * t / 2,
          (t - 1) * t * t / 2};
}

struct Plane {
  const uchar* bits;
  qsizetype stride;
  int width;
  int height;
};

// One pixel of N bytes at (x, y) in the plane's pixel indexes; every byte
// of a place off the plane counts as 255, which is white in every format
// sampled here.
template <int N>
void SamplePixel(const Plane& in, double x, double y, uchar* out) {
  const double fx = std::floor(x), fy = std::floor(y);
  if (!(fx >= -2 && fx <= in.width && fy >= -2 && fy <= in.height)) {
    std::memset(out, 0xFF, N);
    return;
  }
  const int x0 = static_cast<int>(fx) - 1, y0 = static_cast<int>(fy) - 1;
  const std::array<double, 4> wx = CubicWeights(x - fx), wy = CubicWeights(y - fy);
  const bool inside = x0 >= 0 && y0 >= 0 && x0 + 4 <= in.width && y0 + 4 <= in.height;
  std::array<double, N> sum{};
  for (int r = 0; r < 4; ++r) {
    const int row = y0 + r;
    std::array<double, N> across{};
    for (int c = 0; c < 4; ++c) {
      const int column = x0 + c;
      if (inside || (column >= 0 && row >= 0 && column < in.width && row < in.height)) {
        const uchar* p = in.bits + row * in.stride + static_cast<qsizetype>(column) * N;
        for (int k = 0; k < N; ++k) across[k] += wx[c] * p[k];
      } else {
        for (int k = 0; k < N; ++k) across[k] += wx[c] * 255;
      }
    }
    for (int k = 0; k < N; ++k) sum[k] += wy[r] * across[k];
  }
  for (int k = 0; k < N; ++k) {
    out[k] = static_cast<uchar>(std::clamp<long>(std::lround(sum[k]), 0, 255));
  }
}

template <int N>
void SampleInto(const QImage& sheet, const TurnedCut& cut, QImage& picture) {
  const Plane in{sheet.constBits(), sheet.bytesPerLine(), sheet.width(), sheet.height()};
  const double turn = cut.angleDegrees * std::numbers::pi / 180;
  const double c = std::cos(turn), s = std::sin(turn);
  const double cx = (double(cut.rect.Left) + cut.rect.Right) / 2;
  const double cy = (double(cut.rect.Top) + cut.rect.Bottom) / 2;
  // The picture's pixel centres, taken from the centre and turned onto the
  // sheet; the sheet's pixel k has its centre at k + 0.5.
  const double u = cut.rect.Left + 0.5 - cx;
  for (int j = 0; j < picture.height(); ++j) {
    const double v = cut.rect.Top + j + 0.5 - cy;
    double x = cx + u * c - v * s - 0.5;
    double y = cy + u * s + v * c - 0.5;
    uchar* out = picture.scanLine(j);
    for (int i = 0; i < picture.width(); ++i, x += c, y += s, out += N) {
      SamplePixel<N>(in, x, y, out);
    }
  }
}

bool IsGreyRamp(const QImage& picture) {
  const QList<QRgb> table = picture.colorTable();
  if (table.size() != 256) return false;
  for (int i = 0; i < 256; ++i) {
    if (table[i] != qRgb(i, i, i)) return false;
  }
  return true;
}

// The bytes a pixel of the sheet takes when each of them can be sampled on
// its own; 0 when the sheet must be converted first.
int SampledBytes(const QImage& sheet) {
  switch (sheet.format()) {
    case QImage::Format_Grayscale8:
      return 1;
    case QImage::Format_Indexed8:
      // A colour table can hold no colour between two of its own, unless
      // it is the grey ramp, where the indexes are the levels.
      return IsGreyRamp(sheet) ? 1 : 0;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
      return 3;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
      return 4;
    default:
      return 0;
  }
}

QImage NewPictureLike(const QImage& sheet, std::int64_t width, std::int64_t height) {
  if (width > kMaxPicturePixels || height > kMaxPicturePixels ||
      width * height > kMaxPicturePixels) {
    throw OutOfMemoryError();
  }
  QImage picture(static_cast<int>(width), static_cast<int>(height), sheet.format());
  if (picture.isNull()) throw OutOfMemoryError();
  if (sheet.format() == QImage::Format_Indexed8) picture.setColorTable(sheet.colorTable());
  return picture;
}

}  // namespace

QImage SampleTurnedCut(const QImage& sheet, const TurnedCut& cut) {
  if (sheet.isNull() || cut.rect.IsEmpty()) return QImage();
  const int bytes = SampledBytes(sheet);
  if (bytes == 0) {
    // Rare formats go through RGB888 and back to their own.
    const QImage rgb = sheet.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) throw OutOfMemoryError();
    const QImage sampled = SampleTurnedCut(rgb, cut);
    const QImage back = sheet.format() == QImage::Format_Indexed8
                            ? sampled.convertToFormat(sheet.format(), sheet.colorTable())
                            : sampled.convertToFormat(sheet.format());
    if (back.isNull()) throw OutOfMemoryError();
    return back;
  }
  QImage picture = NewPictureLike(sheet, cut.rect.Width(), cut.rect.Height());
  if (bytes == 1) SampleInto<1>(sheet, cut, picture);
  if (bytes == 3) SampleInto<3>(sheet, cut, picture);
  if (bytes == 4) SampleInto<4>(sheet, cut, picture);
  return picture;
}

}  // namespace zubrelt
