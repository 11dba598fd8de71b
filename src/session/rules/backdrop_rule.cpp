#include "session/rules/backdrop_rule.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <QList>
#include <QStringList>

#include "platform/gbk.h"

namespace zubrelt {

namespace {

constexpr double kOpen = std::numeric_limits<double>::infinity();

// The offices' colours. White and the graduate record's light grey (240,
// L* 94.8) are told apart by lightness alone, with a band between them
// (L* 96.8 to 97.4, about sRGB 246 to 248) that is neither: there a white
// backdrop lit a little dim and a grey one lit a little bright look alike.
// The pale blue of the student record and the stronger blue of the graduate
// record (sRGB 100, 197, 255: C*/L* 0.51) are told apart by saturation,
// which light falling off across the backdrop leaves as it is; red by its
// hue. Between the ranges lie colours no office names (a grey at L* 70, a
// tinted white, a purple): those meet only an sRGB rule that takes them.
constexpr std::array<BackdropRange, 5> kRanges = {{
    {BackdropClass::White, u"白", 97.4, kOpen, 0, 6, 0, kOpen, 0, 0},
    {BackdropClass::LightBlue, u"淡蓝", 55, kOpen, 8, kOpen, 0.10, 0.40, 220, 290},
    {BackdropClass::Blue, u"蓝", 30, 90, 20, kOpen, 0.40, 1.5, 220, 290},
    {BackdropClass::Red, u"红", 25, 70, 40, kOpen, 0.9, kOpen, 350, 50},
    {BackdropClass::LightGrey, u"浅灰", 80, 96.8, 0, 6, 0, kOpen, 0, 0},
}};

bool Within(double value, double least, double most) { return value >= least && value < most; }

bool HueWithin(double hue, double from, double to) {
  if (from == to) return true;
  return from < to ? Within(hue, from, to) : hue >= from || hue < to;
}

QByteArray Gbk(const char16_t* text) { return ToGbk(QString::fromUtf16(text)); }

// The value with every list separator made ",", stepping over GBK pairs so
// that a trail byte is never taken for one.
QByteArray WithPlainCommas(const QByteArray& gbk) {
  static const QList<QByteArray> wide = {Gbk(u"，"), Gbk(u"、"), Gbk(u"；"), ";"};
  QByteArray plain;
  const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.constData());
  const auto size = static_cast<std::size_t>(gbk.size());
  for (std::size_t i = 0; i < size;) {
    const std::size_t length = GbkUnitLength(bytes + i, size - i);
    const QByteArray unit = gbk.mid(static_cast<qsizetype>(i), static_cast<qsizetype>(length));
    plain += wide.contains(unit) ? QByteArray(",") : unit;
    i += length;
  }
  return plain;
}

// A channel or a tolerance: decimal digits, 0 to 255.
std::optional<int> Level(const QByteArray& text) {
  const QByteArray digits = text.trimmed();
  if (digits.isEmpty() || digits.size() > 3) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const int value = digits.toInt();
  if (value > 255) return std::nullopt;
  return value;
}

// Splits "100/30" or "#64C5FF±30" into the colour and its tolerance.
bool SplitTolerance(const QByteArray& part, QByteArray& colour, int& tolerance) {
  static const QByteArray plusMinus = Gbk(u"±");
  qsizetype at = part.indexOf('/');
  qsizetype after = at + 1;
  if (at < 0) {
    at = part.indexOf(plusMinus);
    after = at + plusMinus.size();
  }
  colour = at < 0 ? part : part.left(at);
  if (at < 0) {
    tolerance = kDefaultRgbTolerance;
    return true;
  }
  const std::optional<int> given = Level(part.mid(after));
  if (!given) return false;
  tolerance = *given;
  return true;
}

std::optional<BackdropColour> Hex(const QByteArray& part) {
  BackdropColour colour;
  QByteArray hex;
  if (!SplitTolerance(part, hex, colour.tolerance)) return std::nullopt;
  hex = hex.trimmed();
  if (hex.size() != 7 || hex[0] != '#') return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i) {
    const QByteArray pair = hex.mid(1 + 2 * static_cast<qsizetype>(i), 2);
    if (!std::all_of(pair.begin(), pair.end(), [](char c) { return std::isxdigit(c) != 0; })) {
      return std::nullopt;
    }
    colour.rgb[i] = pair.toInt(nullptr, 16);
  }
  return colour;
}

// Three parts, "100", "197" and "255/30", from `at` on.
std::optional<BackdropColour> Triple(const QList<QByteArray>& parts, qsizetype at) {
  if (at + 2 >= parts.size()) return std::nullopt;
  BackdropColour colour;
  QByteArray last;
  if (!SplitTolerance(parts[at + 2], last, colour.tolerance)) return std::nullopt;
  const std::optional<int> levels[] = {Level(parts[at]), Level(parts[at + 1]), Level(last)};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!levels[i]) return std::nullopt;
    colour.rgb[i] = *levels[i];
  }
  return colour;
}

std::optional<BackdropColour> Named(const QByteArray& part) {
  static const QByteArray suffix = Gbk(u"色");
  for (const BackdropRange& range : kRanges) {
    const QByteArray name = Gbk(range.name);
    if (part == name || part == name + suffix) return BackdropColour{range.named, {}, 0};
  }
  return std::nullopt;
}

QString Hex(const std::array<int, 3>& rgb) {
  QString text = QStringLiteral("#");
  for (const int level : rgb) text += QStringLiteral("%1").arg(level, 2, 16, QLatin1Char('0'));
  return text.toUpper();
}

}  // namespace

const std::array<BackdropRange, 5>& BackdropRanges() { return kRanges; }

bool InRange(const BackdropRange& r, const LabColour& c) {
  return Within(c.L, r.leastL, r.mostL) && Within(c.Chroma(), r.leastChroma, r.mostChroma) &&
         Within(c.Saturation(), r.leastSaturation, r.mostSaturation) &&
         HueWithin(c.HueDegrees(), r.fromHue, r.toHue);
}

std::optional<BackdropClass> ClassOf(const LabColour& colour) {
  for (const BackdropRange& range : kRanges) {
    if (InRange(range, colour)) return range.named;
  }
  return std::nullopt;
}

QString BackdropClassName(BackdropClass named) {
  for (const BackdropRange& range : kRanges) {
    if (range.named == named) return QString::fromUtf16(range.name);
  }
  return QString();
}

std::optional<BackdropRule> ParseBackdropRule(const QByteArray& gbk) {
  const QList<QByteArray> parts = WithPlainCommas(gbk).split(',');
  BackdropRule rule;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QByteArray part = parts[i].trimmed();
    // A comma too many, at the end or doubled, leaves the colours as meant.
    if (part.isEmpty()) continue;
    std::optional<BackdropColour> colour;
    if (part.startsWith('#')) {
      colour = Hex(part);
    } else if (part[0] >= '0' && part[0] <= '9') {
      colour = Triple(parts, i);
      i += 2;
    } else {
      colour = Named(part);
    }
    if (!colour) return std::nullopt;
    rule.allowed.push_back(*colour);
  }
  if (!rule.Set()) return std::nullopt;
  return rule;
}

bool Allows(const BackdropColour& allowed, const LabColour& colour) {
  if (allowed.named) return ClassOf(colour) == allowed.named;
  const std::array<int, 3> rgb = RgbOfLab(colour);
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    if (std::abs(rgb[i] - allowed.rgb[i]) > allowed.tolerance) return false;
  }
  return true;
}

QString BackdropRuleText(const BackdropRule& rule) {
  QStringList colours;
  for (const BackdropColour& c : rule.allowed) {
    colours << (c.named ? BackdropClassName(*c.named)
                        : Hex(c.rgb) + QStringLiteral("±") + QString::number(c.tolerance));
  }
  return colours.join(QStringLiteral("、"));
}

BackdropJudgement JudgeBackdrop(const BackdropSample& sample, const BackdropRule& rule) {
  if (!sample.Measured()) return {BackdropVerdict::Unsure, QStringLiteral("量不准")};
  const std::optional<BackdropClass> named = ClassOf(sample.colour);
  const QString seen = named ? BackdropClassName(*named) : Hex(RgbOfLab(sample.colour));
  const bool meets = std::any_of(rule.allowed.begin(), rule.allowed.end(),
                                 [&](const BackdropColour& c) { return Allows(c, sample.colour); });
  return {meets ? BackdropVerdict::Meets : BackdropVerdict::Outside, seen};
}

QString BackdropReadout(const BackdropJudgement& judgement) {
  const QString text = QStringLiteral("背景 ") + judgement.seen;
  if (judgement.verdict == BackdropVerdict::Meets) return text;
  return QStringLiteral("<span style=\"color:#d00000\">%1</span>").arg(text.toHtmlEscaped());
}

}  // namespace zubrelt
