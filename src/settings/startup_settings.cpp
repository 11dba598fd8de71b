/*
 * Loads the start-up values into one plain struct and converts the selection angle between text
 * and double. ReadStartupSettings stores nearly everything raw; only the student list is sorted
 * and the angle parsed. The slider value is brought into range later, when StartSliderPosition is
 * called.
 */
#include "settings/startup_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace zubrelt {

int StartupSettings::StartSliderPosition() const {
  // Must come before std::abs, whose result for this value would overflow int. Otherwise -30 gives
  // 30 and -250 gives 100.
  if (savedSliderPosition == INT32_MIN) return 0;
  const int magnitude = std::abs(savedSliderPosition);
  return magnitude > 100 ? 100 : magnitude;
}

StartupSettings ReadStartupSettings(const SettingsFile& file) {
  StartupSettings s;
  s.students = file.Read(setting::kStudents);
  // Compares bytes, so the file's own order is lost; duplicates stay, side by side.
  std::stable_sort(s.students.begin(), s.students.end());
  s.photoFolder = file.Read(setting::kPhotoFolder);
  s.sourceFolder = file.Read(setting::kSourceFolder);
  s.sourceName = file.Read(setting::kSourceName);
  s.conversionAsked = file.Read(setting::kConversionAsked);
  s.savedSelection.Left = file.Read(setting::kSelectionLeft);
  s.savedSelection.Right = file.Read(setting::kSelectionRight);
  s.savedSelection.Top = file.Read(setting::kSelectionTop);
  s.savedSelection.Bottom = file.Read(setting::kSelectionBottom);
  s.savedSelectionAngle = SelectionAngleFromText(file.Read(setting::kSelectionAngle));
  s.savedQuarterTurns = file.Read(setting::kQuarterTurns);
  s.numberLength = file.Read(setting::kNumberLength);
  s.aspectLocked = file.Read(setting::kAspectLocked);
  s.actualSizeView = file.Read(setting::kActualSizeView);
  s.savedSliderPosition = file.Read(setting::kSliderPosition);
  s.photoWidth = file.Read(setting::kPhotoWidth);
  s.photoHeight = file.Read(setting::kPhotoHeight);
  s.photoMinKb = file.Read(setting::kPhotoMinKb);
  s.photoMaxKb = file.Read(setting::kPhotoMaxKb);
  s.photoDpi = file.Read(setting::kPhotoDpi);
  s.photoCrown = file.Read(setting::kPhotoCrown);
  s.photoHead = file.Read(setting::kPhotoHead);
  s.photoFaceWidth = file.Read(setting::kPhotoFaceWidth);
  s.photoEyeLine = file.Read(setting::kPhotoEyeLine);
  s.photoBackdrop = file.Read(setting::kPhotoBackdrop);
  return s;
}

double SelectionAngleFromText(const QByteArray& text) {
  // A turn of more than 45 degrees is a quarter turn's business, not a
  // print's lie on the glass.
  constexpr double kLargest = 45;
  double degrees = 0;
  const char* end = text.constData() + text.size();
  // Ignores the locale and skips no leading space or plus sign, so "+5" ends as 0.
  const auto [stop, error] = std::from_chars(text.constData(), end, degrees);
  // The stop check refuses trailing text: "12x" parses as 12 but stops before the end.
  if (text.isEmpty() || error != std::errc() || stop != end) return 0;
  // NaN compares false with the limit, so only isfinite catches it. 45 passes, 45.5 gives 0.
  if (!std::isfinite(degrees) || std::abs(degrees) > kLargest) return 0;
  return degrees;
}

QByteArray SelectionAngleText(double degrees) {
  std::array<char, 32> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), degrees);
  if (error != std::errc()) return QByteArrayLiteral("0");
  // to_chars writes no terminating null, so the length comes from its end pointer.
  return QByteArray(text.data(), end - text.data());
}

}  // namespace zubrelt
