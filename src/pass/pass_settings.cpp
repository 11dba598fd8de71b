#include "pass/pass_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <QString>

#include "platform/error.h"
#include "platform/paths.h"
#include "session/board/sheet_pairing.h"
#include "settings/settings_file.h"

namespace zubrelt {

PassSettings PassSettingsFrom(const StartupSettings& startup) {
  PassSettings settings;
  settings.students = startup.students;
  settings.numberLength = startup.numberLength;
  settings.photoFolder = startup.photoFolder;
  settings.rules = PhotoRulesFrom(startup);
  if (startup.aspectLocked) settings.ratio = settings.rules.Ratio();
  // JPEG quality is 100 at the slider's top, as the preview maker has it.
  settings.quality = 100 - startup.StartSliderPosition();
  return settings;
}

PassSettings ReadPassSettings(const std::string& fsPath) {
  // The settings reader takes a file it cannot open for an empty one; ask
  // first, so that case is told apart.
  const int fd = FileExists(fsPath) ? ::open(fsPath.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) {
    throw Error(QStringLiteral("不能读设置文件 %1。").arg(FsPathForDisplay(fsPath)));
  }
  ::close(fd);
  const SettingsFile file(fsPath);
  PassSettings settings = PassSettingsFrom(ReadStartupSettings(file));
  // Said before any sheet is read: without a number to look for, every label
  // would only read as unreadable.
  if (settings.students.isEmpty()) {
    throw Error(QStringLiteral("设置文件 %1 中没有学生名单。").arg(FsPathForDisplay(fsPath)));
  }
  if (NumberAlphabet(settings.students, settings.numberLength).isEmpty()) {
    throw Error(
        QStringLiteral("设置文件 %1 的学生名单中没有能用的学号。").arg(FsPathForDisplay(fsPath)));
  }
  return settings;
}

}  // namespace zubrelt
