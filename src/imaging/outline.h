#pragma once

#include <QRect>
#include <QRgb>
#include <QVector>

namespace zubrelt {

// The outline of the current cut: dark green, unlike anything the drag
// frame's inversion gives on a photo, drawn over the sheet's view and never
// into the sheet.
inline constexpr QRgb kOutlineColour = qRgb(0, 160, 0);

// The dashes of a line one pixel wide along the border pixels of `ring`
// (view pixels, QRect's inclusive corners), cut to `clip`. A pixel (x, y) of
// the line is drawn when (x + y) / 4 is even (rounded down), so dashes and
// gaps are 4 pixels long and the pattern runs on around the corners. Runs of
// drawn pixels, one rectangle each.
QVector<QRect> OutlineDashes(const QRect& ring, const QRect& clip);

}  // namespace zubrelt
