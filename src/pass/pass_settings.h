#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QByteArray>
#include <QList>

#include "session/rules/photo_rules.h"
#include "settings/startup_settings.h"

namespace zubrelt {

// What the windowless pass takes from the settings file: what a start-up in
// student mode would hold, so a photo it writes is the one the window's
// Ctrl+N and a save would write.
struct PassSettings {
  QList<QByteArray> students;
  std::int32_t numberLength = 0;
  QByteArray photoFolder;
  PhotoRules rules;
  std::optional<LockRatio> ratio;  // set when the lock is on
  int quality = 100;
};

// As a start-up in student mode holds them: the [photo] rules hold, the
// lock holds the rules' ratio, and the quality is the slider's.
PassSettings PassSettingsFrom(const StartupSettings& startup);

// Reads the settings file at `fsPath`. Unlike the window, which takes a
// missing file for an empty one, throws Error when the file is missing or
// cannot be read, and when its student list is empty or names no number a
// photo file could take: a pass on no student list would pair nothing and
// say why for every photo, when the fault is the file's.
PassSettings ReadPassSettings(const std::string& fsPath);

}  // namespace zubrelt
