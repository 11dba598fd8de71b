#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "session/found/head_placement.h"
#include "session/rules/head_rules.h"
#include "session/rules/photo_rules.h"

namespace zubrelt {
namespace {

struct RangeCase {
  const char* text;
  std::optional<double> least;
  std::optional<double> most;
  bool valid;
};

TEST(HeadRulesTest, RangesAreReadAsOfficesWriteThem) {
  const RangeCase cases[] = {
      {"7-21", 7, 21, true},       {" 193 - 221 ", 193, 221, true},
      {"60-", 60, {}, true},       {"-207", {}, 207, true},
      {"60~75", 60, 75, true},     {"67", 67, 67, true},
      {"12.5-13", 12.5, 13, true}, {"", {}, {}, false},
      {"-", {}, {}, false},        {"21-7", {}, {}, false},
      {"7-21-30", {}, {}, false},  {"abc", {}, {}, false},
      {"1e3", {}, {}, false},      {"7-1000001", {}, {}, false},
  };
  for (const RangeCase& c : cases) {
    const std::optional<RuleRange> range = ParseRuleRange(c.text, 1000000);
    ASSERT_EQ(range.has_value(), c.valid) << c.text;
    if (!range) continue;
    EXPECT_EQ(range->least, c.least) << c.text;
    EXPECT_EQ(range->most, c.most) << c.text;
  }
  EXPECT_FALSE(ParseRuleRange("101", 100)) << "a head above 100 per cent";
}

TEST(HeadRulesTest, TheSettingsGiveTheRulesAndBadOnesAreIgnored) {
  StartupSettings settings;
  settings.photoCrown = "7-21";
  settings.photoHead = "60-175";  // beyond 100 per cent: no rule
  settings.photoFaceWidth = "193-221";
  settings.photoEyeLine = "207-";
  const PhotoRules rules = PhotoRulesFrom(settings);
  EXPECT_TRUE(rules.Any());
  EXPECT_EQ(rules.head.crown.least, 7);
  EXPECT_FALSE(rules.head.head.Set());
  EXPECT_EQ(rules.head.faceWidth.most, 221);
  EXPECT_EQ(rules.head.eyeLine.least, 207);
  EXPECT_FALSE(rules.head.eyeLine.most);
  EXPECT_FALSE(PhotoRulesFrom(StartupSettings{}).Any());
}

// One face in a print of 600 x 800: the hair's top at 100, the chin at 500,
// the eyes at 300, the face 250 wide and centred at 320.
HeadMeasure Head(double crown = 100, double chin = 500) {
  HeadMeasure head;
  head.Faces = 1;
  head.FaceLeft = 195;
  head.FaceRight = 445;
  head.Crown = crown;
  head.Chin = chin;
  head.EyeLine = 300;
  return head;
}

// The head as the photo saved from `placed` shows it, worked out apart from
// the code under test.
struct Shown {
  double crown, headPercent, faceWidth, eyeLine;
};
Shown ShownIn(const PlacedCut& placed, const HeadMeasure& head, double savedHeight) {
  const QRectF& r = placed.rect;
  const double scale = savedHeight / r.height();
  return {(head.Crown - r.top()) * scale, (head.Chin - head.Crown) / r.height() * 100,
          head.FaceWidth() * scale, (r.bottom() - head.EyeLine) * scale};
}

TEST(HeadPlacementTest, WithoutRulesTheMarginAboveTheCrownStaysAndTheChinSideIsTrimmed) {
  // A 25 x 35 print held to 3:4 loses about 20 of its 414 rows.
  PlacementTarget target{QSizeF(296, 414), Head(30, 330), 3.0 / 4, std::nullopt, {}};
  target.head.FaceLeft = 98;
  target.head.FaceRight = 198;
  PlacedCut placed = PlaceCutByHead(target);
  EXPECT_TRUE(placed.meetsRules);
  EXPECT_DOUBLE_EQ(placed.rect.top(), 0) << "trimmed below the chin, not evenly";
  EXPECT_NEAR(placed.rect.height(), 296 / 0.75, 1e-9);
  EXPECT_DOUBLE_EQ(placed.rect.left(), 0);

  // A chin 10 rows above the print's edge: the rest of the trim comes off the top.
  target.head.Chin = 404;
  placed = PlaceCutByHead(target);
  EXPECT_NEAR(placed.rect.top(), 414 - 296 / 0.75 - 10, 1e-9);
}

TEST(HeadPlacementTest, EveryRuleSetIsMetWhereThePrintAllowsIt) {
  PlacementTarget target{QSizeF(600, 800), Head(), 358.0 / 441, QSize(358, 441), {}};
  target.rules.crown = {7, 21};
  target.rules.faceWidth = {193, 221};
  target.rules.eyeLine = {207, std::nullopt};
  const PlacedCut placed = PlaceCutByHead(target);
  ASSERT_TRUE(placed.meetsRules);
  const Shown shown = ShownIn(placed, target.head, 441);
  EXPECT_NEAR(shown.crown, 14, 0.5) << "aimed at the middle of 7-21";
  EXPECT_NEAR(shown.faceWidth, 207, 0.5) << "aimed at the middle of 193-221";
  EXPECT_GE(shown.eyeLine, 207);
  EXPECT_GE(placed.rect.left(), 0);
  EXPECT_LE(placed.rect.right(), 600 + 1e-9);
  EXPECT_NEAR(placed.rect.center().x(), 320, 1e-9) << "the face centred across";
}

TEST(HeadPlacementTest, TheHeadsShareOfTheHeightSetsTheCutsSize) {
  PlacementTarget target{QSizeF(600, 800), Head(), 3.0 / 4, std::nullopt, {}};
  target.rules.head = {60, 75};
  const PlacedCut placed = PlaceCutByHead(target);
  ASSERT_TRUE(placed.meetsRules);
  // 400 rows of head at 67.5 % of the height.
  EXPECT_NEAR(placed.rect.height(), 400 / 0.675, 1e-6);
  EXPECT_NEAR(placed.rect.width(), placed.rect.height() * 0.75, 1e-6);
}

// A crown set low in the print: the largest cut of the office's shape
// leaves too much above it for 7-21 px, a slightly smaller one does not. The
// largest cut that shows the crown at the rule's middle is taken (a head
// measured a pixel off still meets it), the eyes' rule and the chin kept.
TEST(HeadPlacementTest, ACrownTooLowForTheLargestCutGetsTheLargestCutThatMeetsTheRule) {
  PlacementTarget target{QSizeF(600, 800), Head(112, 560), 358.0 / 441, QSize(358, 441), {}};
  target.head.EyeLine = 330;
  target.rules.crown = {7, 21};
  target.rules.eyeLine = {207, std::nullopt};
  const PlacedCut placed = PlaceCutByHead(target);
  ASSERT_TRUE(placed.meetsRules);
  const Shown shown = ShownIn(placed, target.head, 441);
  EXPECT_NEAR(shown.crown, 14, 0.5);
  EXPECT_GE(shown.eyeLine, 207 - 0.5);
  EXPECT_GE(placed.rect.bottom(), 560) << "the chin kept";
  EXPECT_LE(placed.rect.bottom(), 800 + 1e-9);
  // The largest cut (all 600 columns, 739 rows) cannot: its top would have
  // to lie at 112 - 21 * 739 / 441 = 76.8 at least, leaving 723 rows for 739.
  // A cut half a pixel taller than the one taken cannot show the crown at
  // 14 px.
  EXPECT_LT(placed.rect.height(), 600 * 441.0 / 358);
  const double taller = placed.rect.height() + 0.5;
  EXPECT_GT(112 - 14 * taller / 441 + taller, 800 - 1e-6);
}

TEST(HeadPlacementTest, APrintThatCannotMeetTheRuleGivesTheNearestCutFlagged) {
  // The hair touches the print's top edge: no margin above it to keep.
  PlacementTarget target{QSizeF(600, 800), Head(0), 358.0 / 441, QSize(358, 441), {}};
  target.rules.crown = {7, 21};
  PlacedCut placed = PlaceCutByHead(target);
  EXPECT_FALSE(placed.meetsRules);
  EXPECT_DOUBLE_EQ(placed.rect.top(), 0);

  // A face far too small for the width rule even in the smallest cut.
  target = PlacementTarget{QSizeF(600, 800), Head(), 358.0 / 441, QSize(358, 441), {}};
  target.head.FaceLeft = 300;
  target.head.FaceRight = 302;
  target.rules.faceWidth = {193, 221};
  target.rules.head = {60, 75};
  placed = PlaceCutByHead(target);
  EXPECT_FALSE(placed.meetsRules);
  EXPECT_GE(placed.rect.top(), 0);
  EXPECT_LE(placed.rect.bottom(), 800 + 1e-9);
}

TEST(HeadPlacementTest, TheReadoutShowsTheSavedPhotosFiguresAndReddensWhatMisses) {
  HeadMeasure head = Head(20, 320);
  HeadRules rules;
  rules.head = {60, 75};
  rules.crown = {30, std::nullopt};
  // A 450 x 600 cut saved at 300 x 400: scale 2/3.
  const QString text = HeadReadout(head, QSizeF(450, 600), QSizeF(300, 400), rules);
  EXPECT_TRUE(text.contains(QStringLiteral("头高 50%"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("脸宽 167 px"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("color:#d00000\">头顶 13 px"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("color:#d00000\">头高"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("color:#d00000\">脸宽"))) << text.toStdString();
  head.Faces = 2;
  EXPECT_TRUE(HeadReadout(head, QSizeF(450, 600), QSizeF(300, 400), rules)
                  .contains(QStringLiteral("color:#d00000\">找到 2 张人脸")));
  // Without a rule a faceless photo misses nothing: told, not in red.
  head.Faces = 0;
  const QString faceless = HeadReadout(head, QSizeF(450, 600), QSizeF(300, 400), HeadRules{});
  EXPECT_TRUE(faceless.contains(QStringLiteral("没有找到人脸"))) << faceless.toStdString();
  EXPECT_FALSE(faceless.contains(QStringLiteral("#d00000"))) << faceless.toStdString();
}

// A chin the finder could not place surely meets a rule on the head's share
// only if every chin its spread allows does, and the readout says so; a
// spread decides nothing where no such rule is set.
TEST(HeadPlacementTest, AnUnsureChinPassesNoHeadShareItMightMiss) {
  const struct {
    double spread;  // print pixels either way, in a cut 600 high
    RuleRange head;
    bool meets;
    const char* shown;
  } cases[] = {
      {.spread = 0, .head = {62, 72}, .meets = true, .shown = "头高 67%"},
      {.spread = 12, .head = {62, 72}, .meets = true, .shown = "头高 67±2%"},
      {.spread = 30, .head = {62, 72}, .meets = false, .shown = "头高 67±5%"},
      {.spread = 30, .head = {std::nullopt, 72}, .meets = true, .shown = "头高 67±5%"},
      {.spread = 30, .head = {}, .meets = true, .shown = "头高 67%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    HeadMeasure head = Head(0, 400);
    head.ChinSpread = c.spread;
    HeadRules rules;
    rules.head = c.head;
    const HeadInPhoto in = HeadInSavedPhoto(head, QSizeF(450, 600), QSizeF(300, 400));
    EXPECT_EQ(MeetsHeadRules(in, rules), c.meets);
    const QString text = HeadReadout(head, QSizeF(450, 600), QSizeF(300, 400), rules);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.shown))) << text.toStdString();
    EXPECT_EQ(text.contains(QStringLiteral("color:#d00000\">头高")), !c.meets)
        << text.toStdString();
  }
}

// Without head rules the cut is placed as it always was: by the chin cuts
// have always been trimmed to (CutChin), never by the chin the rules judge
// by nor its spread, so a better chin changes no cut's bytes. With a rule
// on the head's share the judged chin places the cut.
TEST(HeadPlacementTest, WithoutRulesTheCutChinAloneTrimsTheCut) {
  const struct {
    double cutChin, chin, spread;
  } cases[] = {
      {.cutChin = 330, .chin = 330, .spread = 0},
      {.cutChin = 404, .chin = 404, .spread = 40},
      {.cutChin = 404, .chin = 330, .spread = 0},
      {.cutChin = 330, .chin = 404, .spread = 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cutChin) + " " + std::to_string(c.chin));
    const PlacementTarget before{QSizeF(296, 414), Head(30, c.cutChin), 3.0 / 4, std::nullopt, {}};
    PlacementTarget now = before;
    now.head.Chin = c.chin;
    now.head.ChinSpread = c.spread;
    now.head.CutChin = c.cutChin;
    const PlacedCut placed = PlaceCutByHead(now);
    EXPECT_EQ(placed.rect, PlaceCutByHead(before).rect);
    EXPECT_TRUE(placed.meetsRules);
  }
  // A rule set: the chin judged by places it, and CutChin is not read.
  PlacementTarget ruled{QSizeF(600, 800), Head(100, 500), 3.0 / 4, std::nullopt, {}};
  ruled.rules.head = {62, 72};
  const PlacedCut judged = PlaceCutByHead(ruled);
  ruled.head.CutChin = 420;
  EXPECT_EQ(PlaceCutByHead(ruled).rect, judged.rect);
  EXPECT_NEAR(400 / judged.rect.height() * 100, 67, 0.6);
}

}  // namespace
}  // namespace zubrelt
