#include "session/head_placement.h"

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

// The cut's height in print pixels: the head's share of it and, where the
// saved size is set, the face's width after scaling both depend on it.
double ChooseHeight(const PlacementTarget& t, double ratio, double largest) {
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
  if (wanted.Empty()) return largest;
  return std::clamp(wanted.AimFalling(largest), 1.0, largest);
}

// The cut's top, for its height and the saved photo's scale.
double ChooseTop(const PlacementTarget& t, double height, double scale) {
  const double room = t.print.height() - height;
  // The print's margin above the crown stays; the trim comes from below the
  // chin first, and from above only when the space below runs out.
  const double keepHead = std::clamp(room - (t.print.height() - t.head.Chin), 0.0, room);
  Interval wanted = SolveFalling(t.rules.crown, scale, t.head.Crown);
  if (t.head.EyeLine >= 0) {
    // eyeLine = scale * (top + height - EyeLine) grows with the top.
    wanted = wanted.Meet(Solve(t.rules.eyeLine, scale, t.head.EyeLine - height));
  }
  const double top = wanted.Empty() ? keepHead : wanted.Aim(keepHead);
  return std::clamp(top, 0.0, room);
}

}  // namespace

PlacedCut PlaceCutByHead(const PlacementTarget& t) {
  const double ratio = t.ratio.value_or(t.print.width() / t.print.height());
  const double largest = std::min(t.print.height(), t.print.width() / ratio);
  const double height = ChooseHeight(t, ratio, largest);
  const double width = height * ratio;
  const double scale = t.saved ? t.saved->height() / height : 1.0;
  const double top = ChooseTop(t, height, scale);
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
