#pragma once

#include <array>

#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QVector>

#include "imaging/turned_cut.h"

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

// Where a cut's border lies on the sheet, in sheet coordinates along the
// pixels' edges: its rectangle turned by its angle about its centre, as the
// print it takes lies. Top-left, top-right, bottom-right, bottom-left of the
// cut as saved.
std::array<QPointF, 4> CutCornersOnSheet(const TurnedCut& cut);

}  // namespace zubrelt
