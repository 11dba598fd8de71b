/*
 * Builds a session's photo rules from the start-up settings and puts them to use. PhotoRulesFrom
 * turns each bad value into an absent rule instead of an error, so the later functions need only
 * ask whether a rule is set. Limits given in KB are kept in bytes and turned back into KB for the
 * clerk's texts. HighestFittingQuality searches for a JPEG quality within those limits, calling
 * back for the file size at each quality it tries.
 */
#include "session/rules/photo_rules.h"

#include <algorithm>

namespace zubrelt {

namespace {

std::optional<std::int32_t> Positive(std::int32_t value, std::int32_t most) {
  if (value < 1 || value > most) return std::nullopt;
  return value;
}

// At this limit the byte count is 2^40, too large for 32 bits; the product is taken in 64 bits
// because kBytesPerKilobyte is 64 bits wide.
constexpr std::int32_t kMaxKilobytes = 1 << 30;
constexpr std::int32_t kMaxDotsPerInch = 65535;
constexpr std::int64_t kBytesPerKilobyte = 1024;

// Whole KB lose nothing here, as PhotoRulesFrom makes the limits from whole KB; a file's real size
// goes through KilobyteText instead.
QString Kilobytes(std::int64_t bytes) { return QString::number(bytes / kBytesPerKilobyte); }

}  // namespace

LockRatio PhotoRules::Ratio() const {
  if (!size) return LockRatio{};
  // Ordering the sides makes an upright 358 × 441 and a lying 441 × 358 give the same ratio,
  // 358:441.
  return LockRatio{std::min(size->width(), size->height()),
                   std::max(size->width(), size->height())};
}

PhotoRules PhotoRulesFrom(const StartupSettings& settings) {
  PhotoRules rules;
  const auto width = Positive(settings.photoWidth, kMaxPhotoSide);
  const auto height = Positive(settings.photoHeight, kMaxPhotoSide);
  if (width && height) rules.size = QSize(*width, *height);
  const auto least = Positive(settings.photoMinKb, kMaxKilobytes);
  const auto most = Positive(settings.photoMaxKb, kMaxKilobytes);
  // A least of 60 with a most of 20 drops both limits, since nothing tells which one is wrong. A
  // single limit stands by itself.
  if (!least || !most || *least <= *most) {
    if (least) rules.minBytes = *least * kBytesPerKilobyte;
    if (most) rules.maxBytes = *most * kBytesPerKilobyte;
  }
  rules.dotsPerInch =
      static_cast<std::uint16_t>(Positive(settings.photoDpi, kMaxDotsPerInch).value_or(0));
  const auto range = [](const QByteArray& text, double highest) {
    return ParseRuleRange(text, highest).value_or(RuleRange{});
  };
  rules.head.crown = range(settings.photoCrown, kMaxPhotoSide);
  rules.head.head = range(settings.photoHead, 100);
  rules.head.faceWidth = range(settings.photoFaceWidth, kMaxPhotoSide);
  rules.head.eyeLine = range(settings.photoEyeLine, kMaxPhotoSide);
  rules.backdrop = ParseBackdropRule(settings.photoBackdrop).value_or(BackdropRule{});
  // Taken from the raw text, not from the parsed rule, so a value that failed to parse still gets
  // its help line, shown as not set.
  rules.backdropKeyGiven = !settings.photoBackdrop.trimmed().isEmpty();
  return rules;
}

QString KilobyteText(std::int64_t bytes) {
  return QString::number(static_cast<double>(bytes) / kBytesPerKilobyte, 'f', 1) +
         QStringLiteral(" KB");
}

QString RangeText(const PhotoRules& rules) {
  if (rules.minBytes && rules.maxBytes) {
    return Kilobytes(*rules.minBytes) + QStringLiteral("–") + Kilobytes(*rules.maxBytes) +
           QStringLiteral(" KB");
  }
  if (rules.minBytes)
    return QStringLiteral("至少 ") + Kilobytes(*rules.minBytes) + QStringLiteral(" KB");
  if (rules.maxBytes)
    return QStringLiteral("至多 ") + Kilobytes(*rules.maxBytes) + QStringLiteral(" KB");
  return QString();
}

QString SizeReadout(int width, int height, std::int64_t bytes) {
  return QStringLiteral("%1 × %2 · ").arg(width).arg(height) + KilobyteText(bytes);
}

std::optional<int> HighestFittingQuality(const PhotoRules& rules,
                                         const std::function<std::int64_t(int)>& sizeAt) {
  if (!rules.HasRange()) return std::nullopt;
  // The last quality at which the greatest size still holds: qualities below
  // a fitting one fit too.
  std::optional<int> found;
  std::optional<std::int64_t> foundSize;
  if (!rules.maxBytes) {
    // With no greatest size the best quality is 100 at once; its size is not known yet, so the
    // check of the least size below has to call sizeAt.
    found = 100;
  } else {
    int low = 1;
    int high = 100;
    while (low <= high) {
      // If 60 is the highest fitting quality, the tries are 51 (fits), 76, 64 (too large), 58
      // (fits), 61 (too large) and 60 (fits); then low is 61, high is 60 and the loop ends.
      const int middle = low + (high - low + 1) / 2;
      const std::int64_t size = sizeAt(middle);
      if (size <= *rules.maxBytes) {
        found = middle;
        // Kept together with its quality, so that checking the least size needs no second
        // encoding.
        foundSize = size;
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
  }
  // Reached when even quality 1 was too large.
  if (!found) return std::nullopt;
  // Lower qualities only make the file smaller: too small here, too small everywhere.
  if (rules.minBytes && (foundSize ? *foundSize : sizeAt(*found)) < *rules.minBytes) {
    return std::nullopt;
  }
  return found;
}

namespace {

QString RuleValue(bool set, const QString& value) { return set ? value : QStringLiteral("未设定"); }

QString RuleValue(const RuleRange& range, const QString& unit = QString()) {
  if (!range.Set()) return RuleValue(false, QString());
  const auto end = [&](const std::optional<double>& v) {
    return v ? QString::number(*v) + unit : QString();
  };
  // A rule of one value reads "12", not "12–12"; an open end leaves its side of the dash empty, as
  // in "60%–".
  if (range.least == range.most) return end(range.least);
  return end(range.least) + QStringLiteral("–") + end(range.most);
}

}  // namespace

QStringList PhotoRulesHelpLines(const PhotoRules& r) {
  QStringList lines = {
      QStringLiteral("设置文件 xjpara.ini 的 [photo] 节（只用于学生相片）："),
      QStringLiteral("width、height：相片的宽和高（像素）。当前：") +
          RuleValue(r.size.has_value(),
                    r.size ? QStringLiteral("%1 × %2").arg(r.size->width()).arg(r.size->height())
                           : QString()),
      QStringLiteral("minkb、maxkb：相片文件大小的范围（1 KB = 1024 字节）。当前：") +
          RuleValue(r.HasRange(), RangeText(r)),
      QStringLiteral("dpi：写入相片的分辨率（每英寸点数）。当前：") +
          RuleValue(r.dotsPerInch != 0, QString::number(r.dotsPerInch)),
      QStringLiteral("不是正整数的值不起作用。"),
      QStringLiteral("crown：头顶到相片上边的像素，如 7-21。当前：") + RuleValue(r.head.crown),
      QStringLiteral("head：头高（头顶到下巴）占相片高的百分比，如 60-75。当前：") +
          RuleValue(r.head.head, QStringLiteral("%")),
      QStringLiteral("facewidth：脸宽的像素，如 193-221。当前：") + RuleValue(r.head.faceWidth),
      QStringLiteral("eyeline：眼睛到相片下边的像素，如 207-。当前：") + RuleValue(r.head.eyeLine),
      QStringLiteral("头的范围可只写一端（60- 或 -75）；写错的范围不起作用。"),
  };
  // Named only where the settings hold the key, so that the help of a
  // session without it reads as it always has.
  if (r.backdropKeyGiven) {
    lines << QStringLiteral(
                 "backdrop：背景的颜色（白、淡蓝、蓝、红、浅灰，或 #64C5FF±20），"
                 "可写几种，如 淡蓝,白。当前：") +
                 RuleValue(r.backdrop.Set(), BackdropRuleText(r.backdrop));
  }
  return lines;
}

}  // namespace zubrelt
