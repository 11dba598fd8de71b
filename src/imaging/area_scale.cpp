#include "imaging/area_scale.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/picture_memory.h"
#include "platform/error.h"

namespace zubrelt {

namespace {

// Beyond this side a channel's sum would overflow (see ScaleToCover).
constexpr std::int64_t kMaxScaledSide = std::int64_t{1} << 27;

// Which source pixels one output pixel of an axis covers, and by how much.
// Positions are counted in units of 1 / (2 m) of a source pixel, m being the
// output length of the axis that limits the scale: an output pixel is then
// 2 n units long (n the source length of that axis), a source pixel 2 m, and
// the even trim at either end a whole number of units.
struct Taps {
  std::vector<int> first;             // first source pixel of each output pixel
  std::vector<int> count;             // how many source pixels it covers
  std::vector<std::uint32_t> weight;  // the units of each, output by output
};

Taps TapsFor(std::int64_t outputs, std::int64_t offset, std::int64_t step, std::int64_t pixel) {
  Taps taps;
  taps.first.reserve(static_cast<std::size_t>(outputs));
  taps.count.reserve(static_cast<std::size_t>(outputs));
  for (std::int64_t i = 0; i < outputs; ++i) {
    const std::int64_t begin = offset + i * step;
    const std::int64_t end = begin + step;
    const std::int64_t first = begin / pixel;
    const std::int64_t last = (end - 1) / pixel;
    taps.first.push_back(static_cast<int>(first));
    taps.count.push_back(static_cast<int>(last - first + 1));
    for (std::int64_t k = first; k <= last; ++k) {
      const std::int64_t from = std::max(begin, k * pixel);
      const std::int64_t to = std::min(end, (k + 1) * pixel);
      taps.weight.push_back(static_cast<std::uint32_t>(to - from));
    }
  }
  return taps;
}

// One source row of C channels summed across: for every output column and
// channel, the weighed sum of the source pixels it covers (at most 255 * 2 n).
template <std::ptrdiff_t C>
void SumRow(const uchar* row, const Taps& columns, std::vector<std::uint64_t>& sums) {
  const std::size_t outputs = columns.first.size();
  const std::uint32_t* weight = columns.weight.data();
  for (std::size_t i = 0; i < outputs; ++i) {
    const uchar* p = row + C * static_cast<std::ptrdiff_t>(columns.first[i]);
    std::uint64_t sum[C] = {};
    for (int t = 0; t < columns.count[i]; ++t, p += C) {
      const std::uint64_t w = *weight++;
      for (std::ptrdiff_t c = 0; c < C; ++c) sum[c] += w * p[c];
    }
    for (std::ptrdiff_t c = 0; c < C; ++c) sums[C * i + static_cast<std::size_t>(c)] = sum[c];
  }
}

}  // namespace

QImage ScaleToCover(const QImage& picture, int width, int height) {
  if (picture.isNull() || width < 1 || height < 1) return QImage();
  if (std::int64_t{width} * height > kMaxPicturePixels) throw OutOfMemoryError();
  // Grey stays grey: every channel of its widening would come out the same.
  const bool grey = picture.format() == QImage::Format_Grayscale8;
  const QImage rgb = grey || picture.format() == QImage::Format_RGB888
                         ? picture
                         : picture.convertToFormat(QImage::Format_RGB888);
  QImage scaled(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (rgb.isNull() || scaled.isNull()) throw OutOfMemoryError();
  const std::size_t channels = grey ? 1 : 3;

  const std::int64_t cw = rgb.width(), ch = rgb.height();
  // The axis whose scale is the larger decides it; the other is trimmed.
  const bool widthLimits = std::int64_t{width} * ch >= std::int64_t{height} * cw;
  const std::int64_t n = widthLimits ? cw : ch;
  const std::int64_t m = widthLimits ? width : height;
  // A channel's sum reaches 255 * (2 n)^2, which fits in 64 bits while n is
  // below 2^27: far beyond any cut a sheet gives.
  if (n >= kMaxScaledSide) throw OutOfMemoryError();
  const Taps columns = TapsFor(width, m * cw - width * n, 2 * n, 2 * m);
  const Taps rows = TapsFor(height, m * ch - height * n, 2 * n, 2 * m);

  // One division per channel, rounding half up.
  const std::uint64_t total = static_cast<std::uint64_t>(2 * n) * static_cast<std::uint64_t>(2 * n);
  std::vector<std::uint64_t> rowSums(channels * static_cast<std::size_t>(width));
  std::vector<std::uint64_t> accumulated(channels * static_cast<std::size_t>(width));
  int summedRow = -1;
  const std::uint32_t* rowWeight = rows.weight.data();
  for (int j = 0; j < height; ++j) {
    std::fill(accumulated.begin(), accumulated.end(), 0);
    for (int t = 0; t < rows.count[static_cast<std::size_t>(j)]; ++t) {
      const int source = rows.first[static_cast<std::size_t>(j)] + t;
      // Neighbouring output rows share their boundary row: summed once.
      if (source != summedRow) {
        if (grey) {
          SumRow<1>(rgb.constScanLine(source), columns, rowSums);
        } else {
          SumRow<3>(rgb.constScanLine(source), columns, rowSums);
        }
        summedRow = source;
      }
      const std::uint64_t w = *rowWeight++;
      for (std::size_t i = 0; i < accumulated.size(); ++i) accumulated[i] += w * rowSums[i];
    }
    uchar* out = scaled.scanLine(j);
    for (std::size_t i = 0; i < accumulated.size(); ++i) {
      out[i] = static_cast<uchar>((accumulated[i] + total / 2) / total);
    }
  }
  return scaled;
}

}  // namespace zubrelt
