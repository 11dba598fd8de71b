#pragma once

#include <optional>

#include <QRectF>
#include <QSize>
#include <QSizeF>

#include "imaging/contracts/head_measure.h"
#include "session/rules/head_rules.h"

namespace zubrelt {

// What the cut of one print is placed for.
struct PlacementTarget {
  // The print upright, in its own pixels, and its head measured there.
  QSizeF print;
  HeadMeasure head;
  // The cut's width over its height; the print's own when nothing holds one.
  std::optional<double> ratio;
  // The saved photo's size where the office sets one; otherwise the photo is
  // the cut's own pixels.
  std::optional<QSize> saved;
  HeadRules rules;
};

struct PlacedCut {
  // In the print's upright pixels, inside the print.
  QRectF rect;
  // False when the print cannot meet every rule set and this is the nearest
  // placement it allows (the head too small, too large or too near an edge).
  bool meetsRules = true;
};

// The cut of a print with one face measured in it. Without rules, the
// largest cut of the ratio: where it trims the height, the margin above the
// crown stays and the trim comes from below the chin first, and across it is
// centred on the face. With rules, the cut's size is chosen for the head's
// height and the face's width, then its height on the print for the crown and
// the eye line, each aimed at the middle of what the rules allow, the face
// centred across. Without rules the chin is the head's CutChin where it is
// set, so that a better chin for the rules moves no cut placed without them.
PlacedCut PlaceCutByHead(const PlacementTarget& target);

}  // namespace zubrelt
