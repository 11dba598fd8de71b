#pragma once

#include <optional>

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include "imaging/contracts/head_measure.h"

namespace zubrelt {

// One of the office's head rules: a range with either end open.
struct RuleRange {
  std::optional<double> least;
  std::optional<double> most;

  bool Set() const { return least || most; }
  bool Holds(double value, double slack = 0) const {
    return (!least || value >= *least - slack) && (!most || value <= *most + slack);
  }
};

// The range a [photo] head key holds: "7-21", "60-" or "-207" (spaces and a
// "~" between the ends allowed), each end a number from 0 to `highest`; a
// single number is a range of one value. Anything else, or a least above the
// most, is no rule, as the other [photo] keys' bad values are.
std::optional<RuleRange> ParseRuleRange(const QByteArray& text, double highest);

// The office's rules on the head of the saved photo.
struct HeadRules {
  RuleRange crown;      // pixels from the top edge to the top of the hair
  RuleRange head;       // crown to chin, per cent of the photo's height
  RuleRange faceWidth;  // pixels
  RuleRange eyeLine;    // pixels from the bottom edge up to the eyes

  bool Any() const { return crown.Set() || head.Set() || faceWidth.Set() || eyeLine.Set(); }
};

// The head as the saved photo shows it.
struct HeadInPhoto {
  double crown = 0;               // pixels from its top edge
  double headPercent = 0;         // of its height
  double headSpread = 0;          // per cent either way the chin leaves unsure
  double faceWidth = 0;           // pixels
  std::optional<double> eyeLine;  // pixels from its bottom edge, when the eyes were found
};

// A head measured in a cut of `cut` pixels (the measure's own pixels), as the
// photo saved at `saved` pixels shows it.
HeadInPhoto HeadInSavedPhoto(const HeadMeasure& head, QSizeF cut, QSizeF saved);

// Whether the head meets every rule set: within half a pixel, or a tenth of
// a per cent, since the cut lies on whole pixels. A rule on the eyes is met
// only by eyes that were found, a rule on the head's share only by every
// share the chin's spread leaves possible.
bool MeetsHeadRules(const HeadInPhoto& head, const HeadRules& rules);

// The readout beside the size: "头顶 12 px · 头高 67% · 脸宽 205 px" as rich
// text, each figure red when outside its rule, and the eye line too when a
// rule sets it, and the head's share as "头高 67±4%" when the chin is
// unsure; "没有找到人脸" or "找到 2 张人脸" when the photo does not
// show one face, red when a rule is set (without one it is only news: a
// sheet of drawings or a landscape shows no face and breaks no rule).
QString HeadReadout(const HeadMeasure& head, QSizeF cut, QSizeF saved, const HeadRules& rules);

}  // namespace zubrelt
