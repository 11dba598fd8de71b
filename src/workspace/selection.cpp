#include "workspace/selection.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace zubrelt {

namespace {

// A rectangle of picture pixels with inclusive ends, in 64 bits so that
// corners anywhere in the 32-bit plane, widened by the pen, cannot overflow.
struct Span {
  std::int64_t x0, y0, x1, y1;
};

// The pixels of one segment from (x0, y0) toward (x1, y1), one of the two
// coordinates shared: the start is included, the end left out, so a corner
// shared by two segments is covered by one of them only.
bool SegmentRun(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, Span& run) {
  if (x0 == x1 && y0 == y1) return false;
  if (y0 == y1) {
    run = x0 < x1 ? Span{x0, y0, x1 - 1, y0} : Span{x1 + 1, y0, x0, y0};
  } else {
    run = y0 < y1 ? Span{x0, y0, x0, y1 - 1} : Span{x0, y1 + 1, x0, y0};
  }
  return true;
}

// Inverts red and green over the part of area that lies on the picture and
// gives that part back (empty when none does).
QRect InvertArea(QImage& picture, const Span& area) {
  const std::int64_t left = std::max<std::int64_t>(area.x0, 0);
  const std::int64_t top = std::max<std::int64_t>(area.y0, 0);
  const std::int64_t right = std::min<std::int64_t>(area.x1, picture.width() - 1);
  const std::int64_t bottom = std::min<std::int64_t>(area.y1, picture.height() - 1);
  if (left > right || top > bottom) return QRect();

  const auto width = static_cast<int>(right - left + 1);
  const std::ptrdiff_t stride = picture.bytesPerLine();
  uchar* row = picture.bits() + top * stride + 3 * left;
  for (std::int64_t y = top; y <= bottom; ++y, row += stride) {
    uchar* p = row;
    for (int i = 0; i < width; ++i, p += 3) {
      p[0] ^= 0xFF;
      p[1] ^= 0xFF;
    }
  }
  return QRect(static_cast<int>(left), static_cast<int>(top), width,
               static_cast<int>(bottom - top + 1));
}

}  // namespace

QVector<QRect> DrawFrame(QImage& picture, std::int32_t a, std::int32_t b, std::int32_t c,
                         std::int32_t d, int penWidth) {
  QVector<QRect> touched;
  // No picture loaded: the frame falls wholly outside it.
  if (picture.isNull()) return touched;
  // Inverting in place needs the known byte layout; converting here would copy
  // the whole sheet on a pointer move and detach it from the view.
  if (picture.format() != QImage::Format_RGB888) {
    throw std::invalid_argument("DrawFrame needs an RGB888 picture");
  }

  // The not-XOR blue pen turns (r, g, b) into (255 - r, 255 - g, b). A wide pen
  // covers the squares of its width centred on the 1-pixel run, each pixel once.
  const std::int64_t half = penWidth > 1 ? penWidth / 2 : 0;
  const std::int64_t corners[5][2] = {{a, b}, {c, b}, {c, d}, {a, d}, {a, b}};
  for (int i = 0; i < 4; ++i) {
    Span run;
    if (!SegmentRun(corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1], run)) {
      continue;
    }
    const Span area{run.x0 - half, run.y0 - half, run.x1 + half, run.y1 + half};
    const QRect rect = InvertArea(picture, area);
    if (!rect.isEmpty()) touched.append(rect);
  }
  return touched;
}

Selection OrderAndLock(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                       bool is3to4) {
  Selection s{x1, y1, x2, y2};
  if (s.X2 < s.X1) std::swap(s.X1, s.X2);
  if (s.Y2 < s.Y1) std::swap(s.Y1, s.Y2);
  if (is3to4) {
    const std::int64_t w = std::int64_t{s.X2} - s.X1;
    const std::int64_t h = std::int64_t{s.Y2} - s.Y1;
    // Equal sides count as portrait: the longer side stays, the other becomes
    // three quarters of it. The sum is kept to 32 bits like the stored corners.
    if (w > h) {
      s.Y2 = static_cast<std::int32_t>(s.Y1 + (w * 3) / 4);
    } else {
      s.X2 = static_cast<std::int32_t>(s.X1 + (h * 3) / 4);
    }
  }
  return s;
}

}  // namespace zubrelt
