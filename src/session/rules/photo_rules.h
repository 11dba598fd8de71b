#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QSize>
#include <QString>
#include <QStringList>

#include "session/rules/backdrop_rule.h"
#include "session/rules/head_rules.h"
#include "settings/startup_settings.h"

namespace zubrelt {

// The ratio the lock holds between the shorter and the longer side of a cut.
struct LockRatio {
  std::int32_t shorter = 3;
  std::int32_t longer = 4;
  friend bool operator==(const LockRatio&, const LockRatio&) = default;
};

// The photo office's rules that hold for a session (student mode only).
struct PhotoRules {
  std::optional<QSize> size;  // the exact size of the preview and the photo
  std::optional<std::int64_t> minBytes;
  std::optional<std::int64_t> maxBytes;
  std::uint16_t dotsPerInch = 0;  // 0: none written
  HeadRules head;
  BackdropRule backdrop;
  // Whether the settings hold a backdrop key at all, valid or not: only
  // then does the help name it.
  bool backdropKeyGiven = false;

  bool Any() const {
    return size || HasRange() || dotsPerInch != 0 || head.Any() || backdrop.Set();
  }
  bool HasRange() const { return minBytes || maxBytes; }
  bool InRange(std::int64_t bytes) const {
    return (!minBytes || bytes >= *minBytes) && (!maxBytes || bytes <= *maxBytes);
  }
  // The photo's size, the sides in order; 3:4 without one.
  LockRatio Ratio() const;
};

// The largest photo side the rules accept.
inline constexpr std::int32_t kMaxPhotoSide = 10000;

// The rules from what start-up read. A value that is missing, unreadable,
// zero or negative counts as absent, silently, and so does a width without a
// height (or the other way round), a side over kMaxPhotoSide, a resolution
// over 65535, and a range whose least size is above its greatest; a head
// rule that ParseRuleRange does not take, too, and a backdrop rule that
// ParseBackdropRule does not.
PhotoRules PhotoRulesFrom(const StartupSettings& settings);

// A file size for the clerk: KB of 1024 bytes with one decimal ("23.4 KB").
QString KilobyteText(std::int64_t bytes);
// The range for the clerk: "20–40 KB", "至少 20 KB" or "至多 60 KB".
QString RangeText(const PhotoRules& rules);
// The preview's size readout: "358 × 441 · 23.4 KB".
QString SizeReadout(int width, int height, std::int64_t bytes);

// The help box's lines on the [photo] keys, each with the value in force.
QStringList PhotoRulesHelpLines(const PhotoRules& rules);

// The highest JPEG quality (1 to 100) whose file size fits the rules' range,
// found by bisection on the greatest size, the file growing with the quality:
// at most 7 calls of sizeAt, and one more to check the least size when no
// greatest is set. Nothing when no quality fits, or when the rules set no
// range.
std::optional<int> HighestFittingQuality(const PhotoRules& rules,
                                         const std::function<std::int64_t(int)>& sizeAt);

}  // namespace zubrelt
