/*
 * Walks a ring's sides pixel by pixel, joins neighbouring drawn pixels into runs and clips each
 * run as it ends. Separately, it turns a cut's corners about its centre. Neither calculation keeps
 * state between calls.
 */
#include "imaging/outline.h"

#include <cmath>
#include <numbers>

namespace zubrelt {

namespace {

// The shift rounds down for negative sums too, where / 4 would round toward zero: sums -4 to -1
// are a gap and 0 to 3 a dash, not one dash from -3 to 3.
bool Drawn(int x, int y) { return (((x + y) >> 2) & 1) == 0; }

// The drawn runs of one side, from `from` in steps of `step` for `length`
// pixels.
void AddRuns(QPoint from, QPoint step, int length, const QRect& clip, QVector<QRect>& runs) {
  QPoint runStart;
  int runLength = 0;
  auto flush = [&] {
    if (runLength == 0) return;
    const QRect run(runStart, QSize(step.x() != 0 ? runLength : 1, step.y() != 0 ? runLength : 1));
    const QRect shown = run.intersected(clip);
    if (!shown.isEmpty()) runs.append(shown);
    runLength = 0;
  };
  QPoint at = from;
  for (int i = 0; i < length; ++i, at += step) {
    if (Drawn(at.x(), at.y())) {
      if (runLength == 0) runStart = at;
      ++runLength;
    } else {
      flush();
    }
  }
  // A dash reaching the side's end has no gap after it to flush it.
  flush();
}

}  // namespace

QVector<QRect> OutlineDashes(const QRect& ring, const QRect& clip) {
  QVector<QRect> runs;
  if (ring.width() < 1 || ring.height() < 1 || clip.isEmpty()) return runs;
  const QPoint across(1, 0);
  const QPoint down(0, 1);
  AddRuns(ring.topLeft(), across, ring.width(), clip, runs);
  if (ring.height() > 1) AddRuns(ring.bottomLeft(), across, ring.width(), clip, runs);
  // The corner rows are already done, so no pixel is listed twice: a 5 by 3 ring gives 5 + 5 + 1 +
  // 1 pixels before clipping.
  if (ring.height() > 2) {
    AddRuns(ring.topLeft() + down, down, ring.height() - 2, clip, runs);
    if (ring.width() > 1) AddRuns(ring.topRight() + down, down, ring.height() - 2, clip, runs);
  }
  return runs;
}

std::array<QPointF, 4> CutCornersOnSheet(const TurnedCut& cut) {
  const PixelRect& r = cut.rect;
  const double cx = (double(r.Left) + double(r.Right)) / 2;
  const double cy = (double(r.Top) + double(r.Bottom)) / 2;
  const double hw = double(r.Width()) / 2, hh = double(r.Height()) / 2;
  const double a = cut.angleDegrees * std::numbers::pi / 180;
  const double c = std::cos(a), s = std::sin(a);
  const auto onSheet = [&](double dx, double dy) {
    // With y downwards a positive angle turns clockwise: at 90 degrees (-hw, -hh) lands at (cx +
    // hh, cy - hw).
    return QPointF(cx + dx * c - dy * s, cy + dx * s + dy * c);
  };
  return {onSheet(-hw, -hh), onSheet(hw, -hh), onSheet(hw, hh), onSheet(-hw, hh)};
}

}  // namespace zubrelt
