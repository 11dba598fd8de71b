/*
 * Checks the photo rules from the stored keys to the quality chosen for a file. PhotoRulesFrom
 * drops bad values and keeps the rest, and the PhotoRules it returns supplies the cut's ratio, the
 * help lines and the size range. The texts for the clerk are checked against exact strings.
 * HighestFittingQuality then searches the JPEG qualities through a callback giving the size at
 * each, so a made-up size function can stand for the encoder.
 */
#include "session/rules/photo_rules.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gbk.h"

namespace zubrelt {
namespace {

// The [photo] keys as the settings reader gives them; 0 for a key missing.
struct PhotoKeys {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t minKb = 0;
  std::int32_t maxKb = 0;
  std::int32_t dpi = 0;
};

// Puts just these five keys in; the others, the backdrop among them, keep their defaults.
StartupSettings Stored(const PhotoKeys& keys) {
  StartupSettings settings;
  settings.photoWidth = keys.width;
  settings.photoHeight = keys.height;
  settings.photoMinKb = keys.minKb;
  settings.photoMaxKb = keys.maxKb;
  settings.photoDpi = keys.dpi;
  return settings;
}

// Keys that mean something only together fall together: a width without a height gives no size,
// and a least size of 40 KB over a most of 20 KB drops both bounds. Keys that don't depend on each
// other don't suffer for it, so the 350 dpi beside the crossed bounds stays. Equal bounds are
// still a range.
TEST(PhotoRulesFrom, TakesWhatIsValidAndIgnoresTheRestSilently) {
  const struct {
    const char* name;
    PhotoKeys stored;
    // The defaults from here on mean "no rule", so a case names only what should survive.
    std::optional<QSize> size = std::nullopt;
    std::optional<std::int64_t> minBytes = std::nullopt;
    std::optional<std::int64_t> maxBytes = std::nullopt;
    int dpi = 0;
  } cases[] = {
      {.name = "nothing", .stored = {}},
      {.name = "all",
       .stored = {.width = 358, .height = 441, .minKb = 20, .maxKb = 40, .dpi = 300},
       .size = QSize(358, 441),
       .minBytes = 20 * 1024,
       .maxBytes = 40 * 1024,
       .dpi = 300},
      {.name = "width_without_height", .stored = {.width = 358}},
      {.name = "negative_height", .stored = {.width = 358, .height = -441}},
      {.name = "side_too_large", .stored = {.width = 10001, .height = 441}},
      {.name = "largest_side", .stored = {.width = 10000, .height = 1}, .size = QSize(10000, 1)},
      {.name = "under_60_kb", .stored = {.maxKb = 60}, .maxBytes = 60 * 1024},
      {.name = "at_least_20_kb", .stored = {.minKb = 20, .maxKb = -5}, .minBytes = 20 * 1024},
      {.name = "equal_bounds",
       .stored = {.minKb = 30, .maxKb = 30},
       .minBytes = 30 * 1024,
       .maxBytes = 30 * 1024},
      {.name = "bounds_crossed", .stored = {.minKb = 40, .maxKb = 20, .dpi = 350}, .dpi = 350},
      {.name = "dpi_too_large", .stored = {.dpi = 65536}},
      {.name = "dpi_largest", .stored = {.dpi = 65535}, .dpi = 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PhotoRules rules = PhotoRulesFrom(Stored(c.stored));
    EXPECT_EQ(rules.size, c.size);
    EXPECT_EQ(rules.minBytes, c.minBytes);
    EXPECT_EQ(rules.maxBytes, c.maxBytes);
    EXPECT_EQ(rules.dotsPerInch, c.dpi);
    // Any() has to follow what was kept, not what was stored: a lone width is stored but leaves no
    // rule.
    EXPECT_EQ(rules.Any(), c.size || c.minBytes || c.maxBytes || c.dpi != 0);
  }
}

// Two facts are kept apart: whether the key holds something, and whether that makes a rule. "淡蓝,紫"
// is given but gives no rule, so the help still names the key and shows it as 未设定. A value of
// spaces counts as not given.
TEST(PhotoRulesFrom, TheBackdropKeyIsARuleOnlyWhenItParses) {
  const struct {
    const char* name;
    const char* stored;  // the key's value, as the clerk writes it; stored in GBK
    QString text;        // the rule for the clerk; empty: no rule
    bool given;          // named in the help
  } cases[] = {
      {.name = "missing", .stored = "", .text = QString(), .given = false},
      {.name = "blank", .stored = "  ", .text = QString(), .given = false},
      {.name = "light blue", .stored = "淡蓝", .text = QStringLiteral("淡蓝"), .given = true},
      {.name = "a list",
       .stored = "蓝,白,浅灰",
       .text = QStringLiteral("蓝、白、浅灰"),
       .given = true},
      {.name = "sRGB",
       .stored = "100,197,255/20",
       .text = QStringLiteral("#64C5FF±20"),
       .given = true},
      {.name = "bad", .stored = "淡蓝,紫", .text = QString(), .given = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartupSettings settings;
    settings.photoBackdrop = ToGbk(QString::fromUtf8(c.stored));
    const PhotoRules rules = PhotoRulesFrom(settings);
    EXPECT_EQ(rules.backdrop.Set(), !c.text.isEmpty());
    EXPECT_EQ(BackdropRuleText(rules.backdrop), c.text);
    // A backdrop rule is a rule: the fast path shows for it alone.
    EXPECT_EQ(rules.Any(), !c.text.isEmpty());
    EXPECT_EQ(rules.backdropKeyGiven, c.given);
    const QString help = PhotoRulesHelpLines(rules).join(QLatin1Char('\n'));
    EXPECT_EQ(help.contains(QStringLiteral("backdrop：")), c.given);
    if (c.given) {
      // Compared with the end of the joined help, so the backdrop's current value has to stay the
      // last thing in it.
      EXPECT_TRUE(help.endsWith(QStringLiteral("当前：") +
                                (c.text.isEmpty() ? QStringLiteral("未设定") : c.text)));
    }
  }
}

// Without a size the ratio is 3:4. A size wider than it is high is turned, 640 × 480 giving
// 480:640, and the numbers are not reduced; the comparison is of the pair as it stands.
TEST(PhotoRules, TheRatioIsThePhotoSizeShorterSideFirst) {
  PhotoRules rules;
  EXPECT_EQ(rules.Ratio(), (LockRatio{3, 4}));
  rules.size = QSize(358, 441);
  EXPECT_EQ(rules.Ratio(), (LockRatio{358, 441}));
  rules.size = QSize(640, 480);
  EXPECT_EQ(rules.Ratio(), (LockRatio{480, 640}));
}

// Kilobytes are 1024 bytes, rounded to one decimal: 23962 / 1024 is 23.40, 1023 bytes round up to
// 1.0 and 51 bytes down to 0.0. A range with one bound gets its own wording.
TEST(PhotoRules, TextsForTheClerk) {
  EXPECT_EQ(SizeReadout(358, 441, 23962), QStringLiteral("358 × 441 · 23.4 KB"));
  EXPECT_EQ(SizeReadout(144, 192, 1023), QStringLiteral("144 × 192 · 1.0 KB"));
  EXPECT_EQ(KilobyteText(51), QStringLiteral("0.0 KB"));
  PhotoRules rules;
  rules.minBytes = 20 * 1024;
  rules.maxBytes = 40 * 1024;
  EXPECT_EQ(RangeText(rules), QStringLiteral("20–40 KB"));
  rules.maxBytes.reset();
  EXPECT_EQ(RangeText(rules), QStringLiteral("至少 20 KB"));
  rules.minBytes.reset();
  rules.maxBytes = 60 * 1024;
  EXPECT_EQ(RangeText(rules), QStringLiteral("至多 60 KB"));
}

// File sizes that grow with the quality, as JPEG files do, with a flat stretch.
std::int64_t SizeAt(int quality) { return 1000 + 300 * std::min(quality, 80) + 50 * quality; }

// Bisecting needs sizes that never fall as the quality rises. SizeAt adds 350 bytes a step up to
// quality 80 and 50 after it. Qualities 70 and 71 give 25500 and 25850, so the range 25501 to
// 25849 holds none of them and the search has to come back empty.
TEST(HighestFittingQuality, BisectsToTheHighestQualityInTheRangeWithinEightTries) {
  const struct {
    std::optional<std::int64_t> minBytes = std::nullopt;
    std::optional<std::int64_t> maxBytes = std::nullopt;
  } ranges[] = {
      {.maxBytes = SizeAt(57)},                                  // exactly at a size
      {.maxBytes = SizeAt(57) + 1},                              // between two sizes
      {.maxBytes = SizeAt(100)},                                 // every quality fits
      {.maxBytes = SizeAt(1)},                                   // only the lowest
      {.maxBytes = SizeAt(1) - 1},                               // none
      {.minBytes = SizeAt(30), .maxBytes = SizeAt(70)},          // both bounds
      {.minBytes = SizeAt(70), .maxBytes = SizeAt(70)},          // one size exactly
      {.minBytes = SizeAt(70) + 1, .maxBytes = SizeAt(71) - 1},  // between two qualities: none
      {.minBytes = SizeAt(100)},  // the least size alone: the top quality or none
      {.minBytes = SizeAt(100) + 1},
  };
  for (const auto& r : ranges) {
    PhotoRules rules;
    rules.minBytes = r.minBytes;
    rules.maxBytes = r.maxBytes;
    SCOPED_TRACE(RangeText(rules).toStdString() + " " + std::to_string(r.minBytes.value_or(0)) +
                 "-" + std::to_string(r.maxBytes.value_or(0)));
    // The answer by plain search: all 100 qualities in rising order, the last that fits winning.
    // It stays empty when none does.
    std::optional<int> expected;
    for (int q = 1; q <= 100; ++q) {
      if (rules.InRange(SizeAt(q))) expected = q;
    }
    int tries = 0;
    const std::optional<int> found = HighestFittingQuality(rules, [&](int q) {
      // Counts the calls, since each would cost a whole encoding in real use. Halving 100
      // qualities takes at most seven looks, so eight leaves one to spare.
      ++tries;
      return SizeAt(q);
    });
    EXPECT_EQ(found, expected);
    EXPECT_LE(tries, 8);
  }
}

// With neither bound there is nothing to aim at: the result is empty, not the top quality, and the
// callback must not run at all.
TEST(HighestFittingQuality, WithoutARangeTriesNothing) {
  int tries = 0;
  EXPECT_FALSE(HighestFittingQuality(PhotoRules{}, [&](int) { return ++tries; }));
  EXPECT_EQ(tries, 0);
}

}  // namespace
}  // namespace zubrelt
