#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QSize>

#include "imaging/contracts/head_measure.h"
#include "imaging/found_photo.h"
#include "imaging/turned_cut.h"
#include "session/rules/photo_rules.h"

namespace zubrelt {

// The whole print of a found photo, level, as its head is measured: the
// largest upright rectangle inside it (and the sheet) when it lies level,
// else its own width and height turned with it.
TurnedCut PrintFrame(const FoundPhoto& photo, QSize sheet);

// The head of a found photo as `measure` sees it in the print's PrintFrame;
// nothing when the print leaves no frame. What `measure` throws goes through.
std::optional<HeadMeasure> MeasureHeadOfPrint(
    const FoundPhoto& photo, const QImage& sheet,
    const std::function<HeadMeasure(const QImage&)>& measure);

struct FoundPhotoCut {
  TurnedCut cut;
  // False when head rules are set and the print cannot meet them, or shows
  // no face or several.
  bool meetsHeadRules = true;
  // The head in the cut's own pixels, when the cut was placed by it: what
  // the backdrop is measured round.
  std::optional<HeadMeasure> headInCut;
};

// The cut a found photo gives, placed by its head (see PlaceCutByHead) when
// `head`, measured in PrintFrame's pixels, saw exactly one face; otherwise
// CutOfFoundPhoto's. `ratio` is the lock's, as for CutOfFoundPhoto; the
// rules give the saved size and the head rules.
FoundPhotoCut PlacedCutOfFoundPhoto(const FoundPhoto& photo, const std::optional<HeadMeasure>& head,
                                    std::optional<LockRatio> ratio, QSize sheet,
                                    const PhotoRules& rules);

}  // namespace zubrelt
