#pragma once

#include <cstdint>

#include <QImage>
#include <QRect>
#include <QVector>

namespace zubrelt {

// Inverts the frame with corners (a, b) and (c, d) straight into the picture:
// four segments (a,b)->(c,b)->(c,d)->(a,d)->(a,b), each including its start
// and leaving out its end, every covered pixel (r, g, b) -> (255-r, 255-g, b),
// pen width penWidth (1 or 3), clipped to the picture. Drawing the same frame
// twice gives every pixel back. Returns the picture rectangles touched.
QVector<QRect> DrawFrame(QImage& picture, std::int32_t a, std::int32_t b, std::int32_t c,
                         std::int32_t d, int penWidth);

struct Selection {
  std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  friend bool operator==(const Selection&, const Selection&) = default;
};

// Puts the corners in order and, with the lock on, makes the rectangle 3:4 or
// 4:3 by the integer rule (equal sides count as portrait).
Selection OrderAndLock(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                       bool is3to4);

}  // namespace zubrelt
