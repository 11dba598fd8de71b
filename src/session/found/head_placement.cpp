#include "session/found/head_placement.h"

#include <algorithm>
#include <limits>

namespace zubrelt {

namespace {

constexpr double kOpen = std::numeric_limits<double>::infinity();

struct Interval {
  double low = -kOpen;
  double high = kOpen;

  bool Empty() const { return low > high; }
  Interval Meet(const Interval& other) const {
    return {std::max(low, other.low), std::min(high, other.high)};
  }
  // The middle where both ends are set, else the wanted value held inside.
  double Aim(double wanted) const {
    if (low > -kOpen && high < kOpen) return (low + high) / 2;
    return std::clamp(wanted, low, high);
  }
  // The same for a length that the rules' figures fall with, as a cut's
  // height against the head's share and the face's width: the middle of
  // those figures lies at the ends' harmonic mean.
  double AimFalling(double wanted) const {
    if (low > 0 && high < kOpen) return 2 / (1 / low + 1 / high);
    return std::clamp(wanted, low, high);
  }
};

// The values of x for which scale * (x - offset) lies in the rule's range,
// scale being positive; everything when the rule is not set.
Interval Solve(const RuleRange& rule, double scale, double offset) {
  Interval interval;
  if (rule.least) interval.low = *rule.least / scale + offset;
  if (rule.most) interval.high = *rule.most / scale + offset;
  return interval;
}

// The same for a rule that falls as x grows: scale * (offset - x).
Interval SolveFalling(const RuleRange& rule, double scale, double offset) {
  Interval interval;
  if (rule.least) interval.high = offset - *rule.least / scale;
  if (rule.most) interval.low = offset - *rule.most / scale;
  return interval;
}

// The cut's heights in print pixels that the rules on its size allow: the
// head's share of it and, where the saved size is set, the face's width
// after scaling both depend on it. Everything when neither is set; empty
// when the head's share alone cannot be met.
Interval AllowedHeights(const PlacementTarget& t, double ratio) {
  Interval wanted;
  const double headHeight = t.head.HeadHeight();
  if (headHeight > 0 && t.rules.head.Set()) {
    // head% = 100 * headHeight / h falls as h grows.
    Interval byHead;
    if (t.rules.head.most && *t.rules.head.most > 0) {
      byHead.low = 100 * headHeight / *t.rules.head.most;
    }
    if (t.rules.head.least && *t.rules.head.least > 0) {
      byHead.high = 100 * headHeight / *t.rules.head.least;
    }
    wanted = wanted.Meet(byHead);
  }
  if (t.saved && t.rules.faceWidth.Set() && t.head.FaceWidth() > 0) {
    // faceWidth = face * savedWidth / (h * ratio) falls as h grows.
    const double k = t.head.FaceWidth() * t.saved->width() / ratio;
    Interval byFace;
    if (t.rules.faceWidth.most && *t.rules.faceWidth.most > 0) {
      byFace.low = k / *t.rules.faceWidth.most;
    }
    if (t.rules.faceWidth.least && *t.rules.faceWidth.least > 0) {
      byFace.high = k / *t.rules.faceWidth.least;
    }
    // Rules that cannot both hold: the head's share wins, as it is the
    // one every office states.
    wanted = wanted.Meet(byFace).Empty() ? wanted : wanted.Meet(byFace);
  }
  return wanted;
}

double ScaleFor(const PlacementTarget& t, double height) {
  return t.saved ? t.saved->height() / height : 1.0;
}

// The tops at which a cut of `height` shows the crown and the eye line where
// the rules want them, the print's edges aside.
Interval TopsForRules(const PlacementTarget& t, double height) {
  const double scale = ScaleFor(t, height);
  Interval wanted = SolveFalling(t.rules.crown, scale, t.head.Crown);
  if (t.head.EyeLine >= 0) {
    // eyeLine = scale * (top + height - EyeLine) grows with the top.
    wanted = wanted.Meet(Solve(t.rules.eyeLine, scale, t.head.EyeLine - height));
  }
  return wanted;
}

// The top that keeps the print's margin above the crown: the trim comes
// from below the chin first, and from above only when the space below runs
// out.
double KeepHeadTop(const PlacementTarget& t, double height) {
  const double room = t.print.height() - height;
  return std::clamp(room - (t.print.height() - t.head.Chin), 0.0, room);
}

// The tops at which a cut of `height` stands inside the print with the chin
// still in it.
Interval TopsKeepingChin(const PlacementTarget& t, double height) {
  return {std::max(0.0, t.head.Chin - height), t.print.height() - height};
}

// The top a cut of `height` is placed at, before it is held inside the
// print: where the rules leave a choice with the chin kept in the cut, it is
// kept.
double AimedTop(const PlacementTarget& t, double height) {
  Interval wanted = TopsForRules(t, height);
  if (!wanted.Meet(TopsKeepingChin(t, height)).Empty()) {
    wanted = wanted.Meet({t.head.Chin - height, kOpen});
  }
  const double keepHead = KeepHeadTop(t, height);
  return wanted.Empty() ? keepHead : wanted.Aim(keepHead);
}

// Whether a cut of `height` can stand inside the print with the crown and
// the eye line where the rules want them and the chin still in it; with
// `aimed`, only at the top the cut is then placed at (the middle of what the
// rules allow), so that a head measured a little off still meets them.
bool FitsWithHeadKept(const PlacementTarget& t, double height, bool aimed) {
  const Interval inside = TopsKeepingChin(t, height);
  if (TopsForRules(t, height).Meet(inside).Empty()) return false;
  if (!aimed) return true;
  const double top = AimedTop(t, height);
  return top >= inside.low && top <= inside.high;
}

// The height nearest `aim` within [low, high] that FitsWithHeadKept, in steps
// of half a pixel: finer than the rules' own slack of half a pixel of the
// saved photo wherever the photo is no larger than the print.
std::optional<double> NearestFittingHeight(const PlacementTarget& t, double aim, double low,
                                           double high, bool aimed) {
  for (double step = 0.5; aim - step >= low || aim + step <= high; step += 0.5) {
    if (aim - step >= low && FitsWithHeadKept(t, aim - step, aimed)) return aim - step;
    if (aim + step <= high && FitsWithHeadKept(t, aim + step, aimed)) return aim + step;
  }
  return std::nullopt;
}

// The cut's height: aimed at the middle of what the size rules allow (the
// largest cut without them). Where the crown and eye-line rules cannot be
// met at that height (a largest cut leaves the crown too far down, say),
// the nearest height the size rules allow at which the crown and the eyes
// can sit at the middle of their rules, the chin kept; else the nearest at
// which they can be met at all; the aim still when there is none, the print
// then missing the rules.
double ChooseHeight(const PlacementTarget& t, double ratio, double largest) {
  const Interval allowed = AllowedHeights(t, ratio);
  if (allowed.Empty()) return largest;
  const double aim = std::clamp(allowed.AimFalling(largest), 1.0, largest);
  const Interval inside{0, t.print.height() - aim};
  if (!t.rules.crown.Set() && !t.rules.eyeLine.Set()) return aim;
  if (!TopsForRules(t, aim).Meet(inside).Empty()) return aim;
  const double low = std::max(1.0, allowed.low);
  const double high = std::min(largest, allowed.high);
  for (const bool aimed : {true, false}) {
    if (const auto height = NearestFittingHeight(t, aim, low, high, aimed)) return *height;
  }
  return aim;
}

// The cut's top, for its height.
double ChooseTop(const PlacementTarget& t, double height) {
  return std::clamp(AimedTop(t, height), 0.0, t.print.height() - height);
}

}  // namespace

PlacedCut PlaceCutByHead(const PlacementTarget& target) {
  // Without head rules, the chin cuts have always been trimmed to.
  PlacementTarget t = target;
  if (!t.rules.Any() && t.head.CutChin >= 0) t.head.Chin = t.head.CutChin;
  const double ratio = t.ratio.value_or(t.print.width() / t.print.height());
  const double largest = std::min(t.print.height(), t.print.width() / ratio);
  const double height = ChooseHeight(t, ratio, largest);
  const double width = height * ratio;
  const double top = ChooseTop(t, height);
  const double left =
      std::clamp(t.head.FaceCentre() - width / 2, 0.0, std::max(0.0, t.print.width() - width));
  PlacedCut placed{QRectF(left, top, width, height), true};
  HeadMeasure inCut = t.head;
  inCut.Crown -= top;
  inCut.Chin -= top;
  if (inCut.EyeLine >= 0) inCut.EyeLine -= top;
  inCut.FaceLeft -= left;
  inCut.FaceRight -= left;
  const QSizeF saved = t.saved ? QSizeF(*t.saved) : QSizeF(width, height);
  placed.meetsRules =
      MeetsHeadRules(HeadInSavedPhoto(inCut, QSizeF(width, height), saved), t.rules);
  return placed;
}

}  // namespace zubrelt
