#include "session/rules/photo_rules.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zubrelt {
namespace {

StartupSettings Stored(std::int32_t width, std::int32_t height, std::int32_t minKb,
                       std::int32_t maxKb, std::int32_t dpi) {
  StartupSettings settings;
  settings.photoWidth = width;
  settings.photoHeight = height;
  settings.photoMinKb = minKb;
  settings.photoMaxKb = maxKb;
  settings.photoDpi = dpi;
  return settings;
}

TEST(PhotoRulesFrom, TakesWhatIsValidAndIgnoresTheRestSilently) {
  const struct {
    const char* name;
    StartupSettings stored;
    std::optional<QSize> size;
    std::optional<std::int64_t> minBytes;
    std::optional<std::int64_t> maxBytes;
    int dpi;
  } cases[] = {
      {"nothing", Stored(0, 0, 0, 0, 0), {}, {}, {}, 0},
      {"all", Stored(358, 441, 20, 40, 300), QSize(358, 441), 20 * 1024, 40 * 1024, 300},
      {"width_without_height", Stored(358, 0, 0, 0, 0), {}, {}, {}, 0},
      {"negative_height", Stored(358, -441, 0, 0, 0), {}, {}, {}, 0},
      {"side_too_large", Stored(10001, 441, 0, 0, 0), {}, {}, {}, 0},
      {"largest_side", Stored(10000, 1, 0, 0, 0), QSize(10000, 1), {}, {}, 0},
      {"under_60_kb", Stored(0, 0, 0, 60, 0), {}, {}, 60 * 1024, 0},
      {"at_least_20_kb", Stored(0, 0, 20, -5, 0), {}, 20 * 1024, {}, 0},
      {"equal_bounds", Stored(0, 0, 30, 30, 0), {}, 30 * 1024, 30 * 1024, 0},
      {"bounds_crossed", Stored(0, 0, 40, 20, 350), {}, {}, {}, 350},
      {"dpi_too_large", Stored(0, 0, 0, 0, 65536), {}, {}, {}, 0},
      {"dpi_largest", Stored(0, 0, 0, 0, 65535), {}, {}, {}, 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PhotoRules rules = PhotoRulesFrom(c.stored);
    EXPECT_EQ(rules.size, c.size);
    EXPECT_EQ(rules.minBytes, c.minBytes);
    EXPECT_EQ(rules.maxBytes, c.maxBytes);
    EXPECT_EQ(rules.dotsPerInch, c.dpi);
    EXPECT_EQ(rules.Any(), c.size || c.minBytes || c.maxBytes || c.dpi != 0);
  }
}

TEST(PhotoRules, TheRatioIsThePhotoSizeShorterSideFirst) {
  PhotoRules rules;
  EXPECT_EQ(rules.Ratio(), (LockRatio{3, 4}));
  rules.size = QSize(358, 441);
  EXPECT_EQ(rules.Ratio(), (LockRatio{358, 441}));
  rules.size = QSize(640, 480);
  EXPECT_EQ(rules.Ratio(), (LockRatio{480, 640}));
}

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

TEST(HighestFittingQuality, BisectsToTheHighestQualityInTheRangeWithinEightTries) {
  const struct {
    std::optional<std::int64_t> minBytes, maxBytes;
  } ranges[] = {
      {{}, SizeAt(57)},                  // exactly at a size
      {{}, SizeAt(57) + 1},              // between two sizes
      {{}, SizeAt(100)},                 // every quality fits
      {{}, SizeAt(1)},                   // only the lowest
      {{}, SizeAt(1) - 1},               // none
      {SizeAt(30), SizeAt(70)},          // both bounds
      {SizeAt(70), SizeAt(70)},          // one size exactly
      {SizeAt(70) + 1, SizeAt(71) - 1},  // between two qualities: none
      {SizeAt(100), {}},                 // the least size alone: the top quality or none
      {SizeAt(100) + 1, {}},
  };
  for (const auto& r : ranges) {
    PhotoRules rules;
    rules.minBytes = r.minBytes;
    rules.maxBytes = r.maxBytes;
    SCOPED_TRACE(RangeText(rules).toStdString() + " " + std::to_string(r.minBytes.value_or(0)) +
                 "-" + std::to_string(r.maxBytes.value_or(0)));
    std::optional<int> expected;
    for (int q = 1; q <= 100; ++q) {
      if (rules.InRange(SizeAt(q))) expected = q;
    }
    int tries = 0;
    const std::optional<int> found = HighestFittingQuality(rules, [&](int q) {
      ++tries;
      return SizeAt(q);
    });
    EXPECT_EQ(found, expected);
    EXPECT_LE(tries, 8);
  }
}

TEST(HighestFittingQuality, WithoutARangeTriesNothing) {
  int tries = 0;
  EXPECT_FALSE(HighestFittingQuality(PhotoRules{}, [&](int) { return ++tries; }));
  EXPECT_EQ(tries, 0);
}

}  // namespace
}  // namespace zubrelt
