#pragma once

#include <cstdint>

#include <QByteArray>
#include <QList>

#include "platform/pixel_rect.h"
#include "settings/settings_file.h"

namespace zubrelt {

// Everything the tool takes from the settings file, read once at start-up.
// Later changes are written to the file, never back into this.
struct StartupSettings {
  // Sorted by their GBK bytes, which puts the common characters in the order
  // of their reading.
  QList<QByteArray> students;
  QByteArray photoFolder;
  QByteArray sourceFolder;
  QByteArray sourceName;
  bool conversionAsked = false;
  // As stored: the corners are not put in order.
  PixelRect savedSelection;
  // The angle the selection was cut at; 0 for an upright cut and for
  // anything the key cannot mean (see setting::kSelectionAngle).
  double savedSelectionAngle = 0;
  std::int32_t savedQuarterTurns = 0;
  std::int32_t numberLength = 0;
  bool aspectLocked = false;
  bool actualSizeView = false;
  // As stored, possibly negative or past 100; start-up makes a position of it.
  std::int32_t savedSliderPosition = 0;

  // The position start-up puts the slider at: the stored value's magnitude,
  // at most 100. The most negative value has no positive magnitude: 0.
  int StartSliderPosition() const;
  // The [photo] rules as stored, 0 where missing or unreadable; the session
  // decides which of them hold.
  std::int32_t photoWidth = 0;
  std::int32_t photoHeight = 0;
  std::int32_t photoMinKb = 0;
  std::int32_t photoMaxKb = 0;
  std::int32_t photoDpi = 0;
  // The head rules as stored, "" where missing.
  QByteArray photoCrown;
  QByteArray photoHead;
  QByteArray photoFaceWidth;
  QByteArray photoEyeLine;
  // The backdrop rule as stored (GBK), "" where missing.
  QByteArray photoBackdrop;
};

StartupSettings ReadStartupSettings(const SettingsFile& file);

// The angle a settings value means: a finite decimal number of degrees, at
// most 45 either way; anything else means 0.
double SelectionAngleFromText(const QByteArray& text);
// The value that reads back as exactly this angle, in the fewest digits.
QByteArray SelectionAngleText(double degrees);

}  // namespace zubrelt
