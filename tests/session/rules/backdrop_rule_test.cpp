/*
 * Drives the office's backdrop rule from the settings value to the words on screen. GBK bytes go
 * through ParseBackdropRule, which gives a list of allowed colours or nothing. A measured colour,
 * held as Lab, is sorted into a named range by ClassOf or held against one allowed colour by
 * Allows. JudgeBackdrop joins the two sides into a verdict and a name for what was seen, and
 * BackdropReadout turns that into the clerk's line. The last test stands apart: it checks how head
 * measures are carried from a cut into the saved photo.
 */
#include "session/rules/backdrop_rule.h"

#include <array>
#include <optional>
#include <vector>

#include <QString>

#include <gtest/gtest.h>

#include "platform/gbk.h"
#include "session/rules/backdrop_check.h"

// The office's backdrop rule: the [photo] key as the settings file holds it
// (GBK), the named colours' ranges, the judgement of a measured backdrop and
// the words the clerk reads.

namespace zubrelt {
namespace {

using C = BackdropClass;

// The literals here are UTF-8 while the parser takes GBK bytes, so each value is converted first.
// Passing a literal straight in would test the wrong encoding.
QByteArray Gbk(const char* utf8) { return ToGbk(QString::fromUtf8(utf8)); }

// A named colour leaves its channels and tolerance at zero. These are whole expected values,
// compared with what the parser returns.
BackdropColour Named(C named) { return {named, {}, 0}; }
// An empty name marks a colour given by its channels, so the tolerance counts here.
BackdropColour Rgb(int r, int g, int b, int tolerance) {
  return {std::nullopt, {r, g, b}, tolerance};
}

// The comma parts both entries and channels, so the parser has to tell the two apart:
// "100,197,255/20,白,浅灰" is three entries, not five. Spaces around an entry and a separator left at
// the end add nothing, as "红; 白 ;" gives just two colours. A colour without a tolerance gets
// kDefaultRgbTolerance, which differs from a written 0.
TEST(BackdropRule, TheKeyNamesColoursOrGivesThemInSrgbWithATolerance) {
  const struct {
    const char* value;  // as the clerk writes it; stored in GBK
    // Compared as a vector, so the order the clerk wrote has to be kept too.
    std::vector<BackdropColour> allowed;
  } cases[] = {
      {.value = "淡蓝", .allowed = {Named(C::LightBlue)}},
      {.value = "淡蓝色", .allowed = {Named(C::LightBlue)}},
      {.value = " 白 ", .allowed = {Named(C::White)}},
      {.value = "蓝", .allowed = {Named(C::Blue)}},
      {.value = "红色", .allowed = {Named(C::Red)}},
      {.value = "浅灰", .allowed = {Named(C::LightGrey)}},
      {.value = "淡蓝,白", .allowed = {Named(C::LightBlue), Named(C::White)}},
      {.value = "蓝，白、浅灰", .allowed = {Named(C::Blue), Named(C::White), Named(C::LightGrey)}},
      {.value = "红; 白 ;", .allowed = {Named(C::Red), Named(C::White)}},
      {.value = "#64C5FF±30", .allowed = {Rgb(100, 197, 255, 30)}},
      {.value = "#64c5ff/0", .allowed = {Rgb(100, 197, 255, 0)}},
      {.value = "#64C5FF", .allowed = {Rgb(100, 197, 255, kDefaultRgbTolerance)}},
      {.value = "100,197,255/20", .allowed = {Rgb(100, 197, 255, 20)}},
      {.value = "100, 197, 255 ± 25", .allowed = {Rgb(100, 197, 255, 25)}},
      {.value = "100,197,255/20,白,浅灰",
       .allowed = {Rgb(100, 197, 255, 20), Named(C::White), Named(C::LightGrey)}},
      {.value = "白,0,0,0/255", .allowed = {Named(C::White), Rgb(0, 0, 0, 255)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::optional<BackdropRule> rule = ParseBackdropRule(Gbk(c.value));
    // An ASSERT, because the next line reads through the optional.
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(rule->allowed, c.allowed);
  }
}

// One bad entry discards the good ones beside it: "淡蓝,紫" does not become a rule for light blue
// alone. The number limits are tried just past their ends: tolerance 255 parses in the test above
// and 256 does not, and a channel of 256 fails as well. A tolerance belongs to an sRGB colour, so
// "淡蓝/20" is no rule either.
TEST(BackdropRule, ABadValueAnywhereMakesNoRuleAtAll) {
  for (const char* value : {
           "",
           " , ",
           "紫",
           "淡蓝,紫",
           "淡蓝色色",
           "light blue",
           "#64C5F",
           "#64C5FG",
           "#64C5FF/256",
           "#64C5FF/-1",
           "#64C5FF/",
           "#64C5FF±",
           "100,197",
           "100,197,256",
           "100/20,197,255",
           "100,197,255,淡蓝/20",
           "1000,0,0",
           "+100,197,255",
           "淡蓝/20",
       }) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(ParseBackdropRule(Gbk(value)).has_value());
  }
}

// Each of these characters takes two bytes in GBK. "淡蓝" is four bytes, so its first three hold one
// whole character and half of the next; chopping one byte off "白，" leaves half of the wide comma.
// Such a tail must not be dropped to save the part before it.
TEST(BackdropRule, BytesThatAreNoWholeCharacterMakeNoRule) {
  // A name cut inside a character, a wide comma cut in half, a byte that is
  // no GBK at all.
  for (const QByteArray& value :
       {Gbk("淡蓝").left(3), Gbk("白，").chopped(1), Gbk("白") + "\xA3", QByteArray("\xFF\xFF")}) {
    // Shown as hex, since broken GBK would not print as text.
    EXPECT_FALSE(ParseBackdropRule(value).has_value()) << value.toHex().toStdString();
  }
}

// Dimming multiplies the three channels alike: 150,200,240 at four fifths is 120,160,192, and both
// have to come out as light blue. The ranges must therefore follow the hue as the lightness falls,
// yet still stop short of greys and blues that are too dark.
TEST(BackdropRule, EachOfficeColourLiesInItsRangeUnderFallingLight) {
  const struct {
    std::array<int, 3> rgb;
    std::optional<C> named;
  } cases[] = {
      // White, and white a little dim or tinted.
      {.rgb = {255, 255, 255}, .named = C::White},
      {.rgb = {250, 250, 248}, .named = C::White},
      {.rgb = {249, 250, 253}, .named = C::White},
      // The graduate record's light grey and shades of it; a grey too dark
      // for any office.
      {.rgb = {240, 240, 240}, .named = C::LightGrey},
      {.rgb = {244, 244, 244}, .named = C::LightGrey},
      {.rgb = {215, 215, 215}, .named = C::LightGrey},
      {.rgb = {160, 160, 160}, .named = std::nullopt},
      // Between white and light grey: neither.
      {.rgb = {247, 247, 247}, .named = std::nullopt},
      // Pale blues, lit and with the light a fifth down.
      {.rgb = {150, 200, 240}, .named = C::LightBlue},
      {.rgb = {120, 160, 192}, .named = C::LightBlue},
      {.rgb = {170, 205, 235}, .named = C::LightBlue},
      {.rgb = {200, 225, 245}, .named = C::LightBlue},
      // The graduate record's blue, dimmed by a fifth, and the deeper blue.
      {.rgb = {100, 197, 255}, .named = C::Blue},
      {.rgb = {80, 158, 204}, .named = C::Blue},
      {.rgb = {67, 142, 219}, .named = C::Blue},
      // Reds, the strongest and a crimson, lit and dimmed.
      {.rgb = {255, 0, 0}, .named = C::Red},
      {.rgb = {200, 30, 40}, .named = C::Red},
      {.rgb = {160, 24, 32}, .named = C::Red},
      {.rgb = {220, 20, 60}, .named = C::Red},
      // Colours no office names.
      {.rgb = {230, 240, 255}, .named = std::nullopt},  // a bluish white
      {.rgb = {120, 60, 180}, .named = std::nullopt},   // purple
      {.rgb = {60, 160, 80}, .named = std::nullopt},    // green
      {.rgb = {240, 150, 160}, .named = std::nullopt},  // pink
      {.rgb = {30, 40, 120}, .named = std::nullopt},    // navy
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2]);
    // An empty optional is a real expectation here: the colour must lie in none of the ranges.
    EXPECT_EQ(ClassOf(LabOfRgb(c.rgb[0], c.rgb[1], c.rgb[2])), c.named);
  }
}

// Walks the sRGB cube in steps of 3, which takes in both 0 and 255: 86 values a channel, 636,056
// colours. Were two ranges to overlap, a colour's name would depend on which was tried first.
TEST(BackdropRule, NoColourLiesInTwoRanges) {
  // One count for each range, by its index in BackdropRanges(), so the size here has to follow the
  // number of ranges.
  std::array<int, 5> in{};
  for (int r = 0; r < 256; r += 3) {
    for (int g = 0; g < 256; g += 3) {
      for (int b = 0; b < 256; b += 3) {
        const LabColour colour = LabOfRgb(r, g, b);
        int ranges = 0;
        for (std::size_t i = 0; i < in.size(); ++i) {
          const bool inside = InRange(BackdropRanges()[i], colour);
          ranges += inside ? 1 : 0;
          in[i] += inside ? 1 : 0;
        }
        // An ASSERT, so the first overlap ends the test instead of printing a line for each colour
        // in it.
        ASSERT_LE(ranges, 1) << r << "," << g << "," << b;
      }
    }
  }
  // And none of them is empty: the greys hold few of the cube's colours.
  for (const int count : in) EXPECT_GT(count, 2);
}

// Each channel is held to its own limits and all three must fit. With 100 ± 20, red passes at 80
// and fails at 79; 150,200,240 fails on red alone, though green and blue are near enough.
TEST(BackdropRule, AnSrgbColourAllowsEachChannelWithinItsTolerance) {
  const BackdropColour graduate = Rgb(100, 197, 255, 20);
  const struct {
    std::array<int, 3> rgb;
    bool allowed;
  } cases[] = {
      {.rgb = {100, 197, 255}, .allowed = true},  {.rgb = {80, 177, 235}, .allowed = true},
      {.rgb = {120, 217, 255}, .allowed = true},  {.rgb = {79, 197, 255}, .allowed = false},
      {.rgb = {100, 218, 255}, .allowed = false}, {.rgb = {100, 197, 234}, .allowed = false},
      {.rgb = {150, 200, 240}, .allowed = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2]);
    // The colour arrives as Lab while the rule is in sRGB, so the cases right on the limit also
    // need the way back to be exact enough not to lose a step.
    EXPECT_EQ(Allows(graduate, LabOfRgb(c.rgb[0], c.rgb[1], c.rgb[2])), c.allowed);
  }
}

// A measure without doubt, so the verdict rests on the colour alone.
BackdropSample Measured(int r, int g, int b) {
  return {.doubt = BackdropDoubt::None, .colour = LabOfRgb(r, g, b), .area = 1000};
}

TEST(BackdropRule, TheJudgementAndTheReadoutSayWhatWasMeasured) {
  const BackdropRule lightBlue = *ParseBackdropRule(Gbk("淡蓝"));
  const BackdropRule lightBlueOrWhite = *ParseBackdropRule(Gbk("淡蓝,白"));
  const BackdropRule graduate = *ParseBackdropRule(Gbk("#64C5FF±20"));
  const QString red = QStringLiteral("<span style=\"color:#d00000\">%1</span>");
  const struct {
    const char* what;
    BackdropSample sample;
    // A reference to one of the rules above, which have to outlive this table.
    const BackdropRule& rule;
    BackdropVerdict verdict;
    // The name follows the measured colour, not the rule: 104,195,250 meets "#64C5FF±20" yet reads
    // as 蓝. A colour in no range is written in hex, 120,60,180 as #783CB4.
    const char* seen;
    QString readout;
  } cases[] = {
      {"light blue meets light blue", Measured(150, 200, 240), lightBlue, BackdropVerdict::Meets,
       "淡蓝", QStringLiteral("背景 淡蓝")},
      {"red is outside light blue", Measured(200, 30, 40), lightBlue, BackdropVerdict::Outside,
       "红", red.arg(QStringLiteral("背景 红"))},
      {"white meets the list", Measured(255, 255, 255), lightBlueOrWhite, BackdropVerdict::Meets,
       "白", QStringLiteral("背景 白")},
      {"light grey is outside it", Measured(240, 240, 240), lightBlueOrWhite,
       BackdropVerdict::Outside, "浅灰", red.arg(QStringLiteral("背景 浅灰"))},
      {"a colour no office names is shown as sRGB", Measured(120, 60, 180), lightBlue,
       BackdropVerdict::Outside, "#783CB4", red.arg(QStringLiteral("背景 #783CB4"))},
      {"the graduate blue meets its sRGB rule, named as it lies", Measured(104, 195, 250), graduate,
       BackdropVerdict::Meets, "蓝", QStringLiteral("背景 蓝")},
      {"not measured is unsure, never meeting the rule", BackdropSample{}, lightBlue,
       BackdropVerdict::Unsure, "量不准", red.arg(QStringLiteral("背景 量不准"))},
      {"a measure in doubt is unsure too",
       {.doubt = BackdropDoubt::NotUniform, .colour = LabOfRgb(150, 200, 240), .area = 1000},
       lightBlue,
       BackdropVerdict::Unsure,
       "量不准",
       red.arg(QStringLiteral("背景 量不准"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BackdropJudgement judged = JudgeBackdrop(c.sample, c.rule);
    EXPECT_EQ(judged.verdict, c.verdict);
    EXPECT_EQ(judged.seen, QString::fromUtf8(c.seen));
    EXPECT_EQ(BackdropReadout(judged), c.readout);
  }
}

// The text is rebuilt from the parsed rule, not copied from the key: the ending 色 goes, the
// separator becomes 、, hex digits turn to capitals, and a tolerance left out is written with its
// default.
TEST(BackdropRule, TheRuleIsWrittenForTheClerkAsTheOfficeGaveIt) {
  EXPECT_EQ(BackdropRuleText(*ParseBackdropRule(Gbk("淡蓝色，白"))), QStringLiteral("淡蓝、白"));
  EXPECT_EQ(BackdropRuleText(*ParseBackdropRule(Gbk("100,197,255/20,浅灰"))),
            QStringLiteral("#64C5FF±20、浅灰"));
  EXPECT_EQ(BackdropRuleText(*ParseBackdropRule(Gbk("#0a0b0c"))),
            QStringLiteral("#0A0B0C±%1").arg(kDefaultRgbTolerance));
}

// The larger of the two side ratios is the scale, and the excess on the other side is cut equally
// from both ends. For the ID photo the crown goes from 40 to 40 × 1.1933 − 18.17 = 29.57. For the
// square cut the scale is 1 and 50 comes off the left, so the face's left edge moves from 100 to
// 50.
TEST(BackdropCheck, TheHeadIsMovedIntoThePhotoAsTheCutIsScaledToCoverIt) {
  HeadMeasure head;
  head.Faces = 1;
  head.FaceLeft = 100;
  head.FaceRight = 200;
  head.Crown = 40;
  head.Chin = 300;
  head.EyeLine = 150;
  const struct {
    const char* what;
    QSizeF cut, saved;
    double left, right, crown, chin, eyes;
  } cases[] = {
      {"the same size", {300, 400}, {300, 400}, 100, 200, 40, 300, 150},
      {"halved", {300, 400}, {150, 200}, 50, 100, 20, 150, 75},
      // 300 x 400 covering 358 x 441: scaled by 358 / 300, the height's
      // excess (477.33 - 441) trimmed half from the top.
      {"an ID photo's shape: the height trimmed",
       {300, 400},
       {358, 441},
       119.33,
       238.67,
       29.57,
       339.83,
       160.83},
      // 400 x 400 covering 300 x 400: the width's excess trimmed.
      {"a square cut: the width trimmed", {400, 400}, {300, 400}, 50, 150, 40, 300, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HeadMeasure in = HeadInCoveringPhoto(head, c.cut, c.saved);
    EXPECT_NEAR(in.FaceLeft, c.left, 0.01);
    EXPECT_NEAR(in.FaceRight, c.right, 0.01);
    EXPECT_NEAR(in.Crown, c.crown, 0.01);
    EXPECT_NEAR(in.Chin, c.chin, 0.01);
    EXPECT_NEAR(in.EyeLine, c.eyes, 0.01);
    EXPECT_EQ(in.Faces, 1);
  }
  // Zero is a mark here, not a place. Moved like the other heights it would become −18.17, so it
  // has to pass through unchanged.
  head.Crown = 0;
  head.EyeLine = -1;
  const HeadMeasure offTop = HeadInCoveringPhoto(head, {300, 400}, {358, 441});
  EXPECT_EQ(offTop.Crown, 0);  // the hair still runs off the top
  EXPECT_LT(offTop.EyeLine, 0);
}

}  // namespace
}  // namespace zubrelt
