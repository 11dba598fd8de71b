#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "imaging/backdrop_measure.h"
#include "imaging/lab_colour.h"

namespace zubrelt {

// The colours offices name for a photo's backdrop.
enum class BackdropClass { White, LightBlue, Blue, Red, LightGrey };

// The range of one named colour, in L*, chroma C*, saturation C*/L* and hue
// h (degrees): each least included, each most left out. The hue runs up
// from fromHue to toHue, round through 0 when toHue is the smaller; a range
// whose two hues are equal takes any hue (a grey has none to speak of).
struct BackdropRange {
  BackdropClass named;
  const char16_t* name;  // as the office writes it and the clerk reads it
  double leastL, mostL;
  double leastChroma, mostChroma;
  double leastSaturation, mostSaturation;
  double fromHue, toHue;
};

// The five ranges, which no colour lies in two of.
const std::array<BackdropRange, 5>& BackdropRanges();
bool InRange(const BackdropRange& range, const LabColour& colour);

// The named colour a backdrop's colour lies in, if any.
std::optional<BackdropClass> ClassOf(const LabColour& colour);
QString BackdropClassName(BackdropClass named);

// One colour an office allows: a named one, or an sRGB colour with the
// most each channel of the measured backdrop may differ from it.
struct BackdropColour {
  std::optional<BackdropClass> named;
  std::array<int, 3> rgb{};
  int tolerance = 0;
  friend bool operator==(const BackdropColour&, const BackdropColour&) = default;
};

// The tolerance of an sRGB colour written without one.
inline constexpr int kDefaultRgbTolerance = 20;

// The office's rule on the backdrop: any of these colours; none: no rule.
struct BackdropRule {
  std::vector<BackdropColour> allowed;
  bool Set() const { return !allowed.empty(); }
};

// The rule the [photo] `backdrop` key holds (GBK bytes): colours separated
// by commas ("," "，" "、" or ";"), each a name (白, 淡蓝, 蓝, 红, 浅灰, each
// also with 色 after it) or an sRGB colour, "#64C5FF" or "100,197,255",
// with a tolerance after "/" or "±" (0 to 255; kDefaultRgbTolerance when
// left out). Spaces around each part are allowed. Anything else anywhere in
// the value makes no rule at all, as the other [photo] keys' bad values do.
std::optional<BackdropRule> ParseBackdropRule(const QByteArray& gbk);

// Whether a backdrop of this colour is of that allowed colour.
bool Allows(const BackdropColour& allowed, const LabColour& colour);

// The rule for the clerk: "淡蓝、白", "#64C5FF±20".
QString BackdropRuleText(const BackdropRule& rule);

enum class BackdropVerdict {
  Meets,    // measured, and of a colour the rule allows
  Outside,  // measured, and of none of them
  Unsure,   // not measured well enough to tell: never taken as meeting it
};

// What the rule makes of a backdrop measured, and what was seen: the name
// of the colour it lies in ("淡蓝"), its sRGB colour when it lies in none
// ("#C81E28"), or "量不准" when it could not be measured.
struct BackdropJudgement {
  BackdropVerdict verdict = BackdropVerdict::Unsure;
  QString seen;
};

BackdropJudgement JudgeBackdrop(const BackdropSample& sample, const BackdropRule& rule);

// The readout beside the size, as rich text: "背景 淡蓝", red unless the
// backdrop meets the rule.
QString BackdropReadout(const BackdropJudgement& judgement);

}  // namespace zubrelt
