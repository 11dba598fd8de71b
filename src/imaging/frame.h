#pragma once

#include <cstdint>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

namespace zubrelt {

// The frame that follows a drag: corners (a, b) and (c, d) in sheet pixels,
// not put in order, and the pen width of the view it is drawn in (1 at actual
// size, 3 fitted, where a thinner line would vanish in the scaling).
struct SelectionFrame {
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
  std::int32_t d = 0;
  int penWidth = 1;
  friend bool operator==(const SelectionFrame&, const SelectionFrame&) = default;
};

// The sheet areas the frame's pen covers, clipped to a sheet of that size: one
// per side, in drawing order (a,b)->(c,b)->(c,d)->(a,d)->(a,b), each side
// including its start and leaving out its end, so a thin pen changes each
// corner once. A wide pen covers the square of its width around every point.
// Sides of no length and parts off the sheet give no area.
QVector<QRect> FrameAreas(const SelectionFrame& frame, QSize sheet);

// The frame's colour rule, a blue pen in not-XOR mode: (r, g, b) becomes
// (255 - r, 255 - g, b), blue on white and yellow on black. `pixels` (RGB888)
// shows the sheet from `origin` on; every area inverts the pixels it covers
// once, so a pixel covered twice (where a wide pen's sides overlap at a
// corner) shows as it is. The sheet itself is never drawn into: the views
// apply this to a copy of what they paint.
void InvertFrameAreas(QImage& pixels, QPoint origin, const QVector<QRect>& areas);

}  // namespace zubrelt
