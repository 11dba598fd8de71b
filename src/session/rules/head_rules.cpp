/*
 * Turns the settings' text for a head rule into a range, and a measured head into a verdict and a
 * readout for the clerk. HeadInSavedPhoto first converts the measure from the cut's pixels to the
 * saved photo's; MeetsHeadRules and HeadReadout then test such converted figures with the same
 * slacks, so the verdict and the red figures follow the same limits. Figures are judged unrounded
 * and rounded only for display.
 */
#include "session/rules/head_rules.h"

#include <cmath>

#include <QList>
#include <QStringList>

namespace zubrelt {

namespace {

// A number of the range, or nothing for an end left open; false when the
// text is not a plain number within [0, highest].
bool ParseEnd(const QByteArray& text, double highest, std::optional<double>& end) {
  const QByteArray trimmed = text.trimmed();
  if (trimmed.isEmpty()) return true;
  for (const char c : trimmed) {
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value > highest) return false;
  end = value;
  return true;
}

constexpr double kPixelSlack = 0.5;
constexpr double kPercentSlack = 0.1;

// A share held only when it holds at both ends of what the chin leaves
// possible: an unsure chin passes no rule it might miss.
bool HeadShareHolds(const HeadInPhoto& head, const RuleRange& rule) {
  // A range has no gaps, so its two ends vouch for every share between them. With 67 ± 4 and the
  // rule 60-70, 63 holds but 71 is above 70.1, so the head fails.
  return rule.Holds(head.headPercent - head.headSpread, kPercentSlack) &&
         rule.Holds(head.headPercent + head.headSpread, kPercentSlack);
}

// The spread is told only where a rule on the share is set: without one it
// decides nothing, and the readout stays as it was.
QString HeadShareText(const HeadInPhoto& head, const RuleRange& rule) {
  const long spread = rule.Set() ? std::lround(head.headSpread) : 0;
  if (spread == 0) return QStringLiteral("头高 %1%").arg(std::lround(head.headPercent));
  return QStringLiteral("头高 %1±%2%").arg(std::lround(head.headPercent)).arg(spread);
}

QString Figure(const QString& text, bool holds) {
  return holds ? text : QStringLiteral("<span style=\"color:#d00000\">%1</span>").arg(text);
}

}  // namespace

std::optional<RuleRange> ParseRuleRange(const QByteArray& text, double highest) {
  QByteArray plain = text.trimmed();
  if (plain.isEmpty()) return std::nullopt;
  // After this a dash can only part the ends: "-207" gives an empty, open first end, while "-5-7"
  // makes three parts and is refused.
  plain.replace('~', '-');
  const QList<QByteArray> ends = plain.split('-');
  RuleRange range;
  if (ends.size() == 1) {
    if (!ParseEnd(ends[0], highest, range.least)) return std::nullopt;
    range.most = range.least;
  } else if (ends.size() == 2) {
    if (!ParseEnd(ends[0], highest, range.least) || !ParseEnd(ends[1], highest, range.most)) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  // A lone "-" leaves both ends open and so is refused, as is "21-7".
  if (!range.Set() || (range.least && range.most && *range.least > *range.most)) {
    return std::nullopt;
  }
  return range;
}

HeadInPhoto HeadInSavedPhoto(const HeadMeasure& head, QSizeF cut, QSizeF saved) {
  HeadInPhoto in;
  if (cut.height() <= 0 || cut.width() <= 0) return in;
  const double scale = saved.height() / cut.height();
  in.crown = head.Crown * scale;
  in.headPercent = head.HeadHeight() / cut.height() * 100;
  in.headSpread = head.ChinSpread / cut.height() * 100;
  in.faceWidth = head.FaceWidth() * saved.width() / cut.width();
  // EyeLine counts down from the cut's top, and a negative one means no eyes; the rule counts up
  // from the bottom. Eyes at 360 in a cut 800 high, saved at 400, give (800 - 360) * 0.5 = 220.
  if (head.EyeLine >= 0) in.eyeLine = (cut.height() - head.EyeLine) * scale;
  return in;
}

bool MeetsHeadRules(const HeadInPhoto& head, const HeadRules& rules) {
  // Past this line missing eyes can only mean that no eye rule is set, which is why the last
  // condition below lets them pass.
  if (rules.eyeLine.Set() && !head.eyeLine) return false;
  return rules.crown.Holds(head.crown, kPixelSlack) && HeadShareHolds(head, rules.head) &&
         rules.faceWidth.Holds(head.faceWidth, kPixelSlack) &&
         (!head.eyeLine || rules.eyeLine.Holds(*head.eyeLine, kPixelSlack));
}

QString HeadReadout(const HeadMeasure& head, QSizeF cut, QSizeF saved, const HeadRules& rules) {
  if (!head.OneFace()) {
    const QString text = head.Faces == 0 ? QStringLiteral("没有找到人脸")
                                         : QStringLiteral("找到 %1 张人脸").arg(head.Faces);
    return Figure(text, !rules.Any());
  }
  const HeadInPhoto in = HeadInSavedPhoto(head, cut, saved);
  QStringList parts{
      Figure(QStringLiteral("头顶 %1 px").arg(std::lround(in.crown)),
             rules.crown.Holds(in.crown, kPixelSlack)),
      Figure(HeadShareText(in, rules.head), HeadShareHolds(in, rules.head)),
      Figure(QStringLiteral("脸宽 %1 px").arg(std::lround(in.faceWidth)),
             rules.faceWidth.Holds(in.faceWidth, kPixelSlack)),
  };
  if (rules.eyeLine.Set()) {
    parts << (in.eyeLine ? Figure(QStringLiteral("眼线 %1 px").arg(std::lround(*in.eyeLine)),
                                  rules.eyeLine.Holds(*in.eyeLine, kPixelSlack))
                         : Figure(QStringLiteral("眼线 ?"), false));
  }
  return parts.join(QStringLiteral(" · "));
}

}  // namespace zubrelt
