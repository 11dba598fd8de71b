#include "imaging/frame.h"

#include <algorithm>
#include <cstdint>

namespace zubrelt {

namespace {

// A rectangle of sheet pixels with inclusive ends, in 64 bits so that corners
// anywhere in the 32-bit plane, widened by the pen, cannot overflow.
struct Span {
  std::int64_t x0, y0, x1, y1;
};

// The pixels of one side from (x0, y0) toward (x1, y1), one of the two
// coordinates shared: the start is included, the end left out.
bool SideRun(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, Span& run) {
  if (x0 == x1 && y0 == y1) return false;
  if (y0 == y1) {
    run = x0 < x1 ? Span{x0, y0, x1 - 1, y0} : Span{x1 + 1, y0, x0, y0};
  } else {
    run = y0 < y1 ? Span{x0, y0, x0, y1 - 1} : Span{x0, y1 + 1, x0, y0};
  }
  return true;
}

QRect Clipped(const Span& area, QSize sheet) {
  const std::int64_t left = std::max<std::int64_t>(area.x0, 0);
  const std::int64_t top = std::max<std::int64_t>(area.y0, 0);
  const std::int64_t right = std::min<std::int64_t>(area.x1, sheet.width() - 1);
  const std::int64_t bottom = std::min<std::int64_t>(area.y1, sheet.height() - 1);
  if (left > right || top > bottom) return QRect();
  return QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
               QPoint(static_cast<int>(right), static_cast<int>(bottom)));
}

}  // namespace

QVector<QRect> FrameAreas(const SelectionFrame& frame, QSize sheet) {
  QVector<QRect> areas;
  if (sheet.isEmpty()) return areas;
  const std::int64_t half = frame.penWidth > 1 ? frame.penWidth / 2 : 0;
  const std::int64_t corners[5][2] = {{frame.a, frame.b},
                                      {frame.c, frame.b},
                                      {frame.c, frame.d},
                                      {frame.a, frame.d},
                                      {frame.a, frame.b}};
  for (int i = 0; i < 4; ++i) {
    Span run;
    if (!SideRun(corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1], run)) {
      continue;
    }
    const QRect area =
        Clipped(Span{run.x0 - half, run.y0 - half, run.x1 + half, run.y1 + half}, sheet);
    if (!area.isEmpty()) areas.append(area);
  }
  return areas;
}

void InvertFrameAreas(QImage& pixels, QPoint origin, const QVector<QRect>& areas) {
  if (pixels.isNull() || pixels.format() != QImage::Format_RGB888) return;
  const QRect shown(origin, pixels.size());
  const std::ptrdiff_t stride = pixels.bytesPerLine();
  for (const QRect& area : areas) {
    const QRect part = area.intersected(shown).translated(-origin);
    if (part.isEmpty()) continue;
    uchar* row = pixels.bits() + part.top() * stride + 3 * std::ptrdiff_t{part.left()};
    for (int y = part.top(); y <= part.bottom(); ++y, row += stride) {
      uchar* p = row;
      for (int i = 0; i < part.width(); ++i, p += 3) {
        p[0] ^= 0xFF;
        p[1] ^= 0xFF;
      }
    }
  }
}

}  // namespace zubrelt
