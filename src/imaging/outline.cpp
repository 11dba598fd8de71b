#include "imaging/outline.h"

namespace zubrelt {

namespace {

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
  if (ring.height() > 2) {
    AddRuns(ring.topLeft() + down, down, ring.height() - 2, clip, runs);
    if (ring.width() > 1) AddRuns(ring.topRight() + down, down, ring.height() - 2, clip, runs);
  }
  return runs;
}

}  // namespace zubrelt
