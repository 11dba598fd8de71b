/*
 * Sets up a temporary program folder and working directory, moves the process into the working
 * directory, and reads back what a session leaves there. Settings text is stored as GBK with CRLF,
 * and reading the settings file first waits for pending profile writes. The current directory
 * belongs to the whole process, so nested objects must end in reverse order of creation.
 */
#include "support/program_folder.h"

#include <QDir>

#include "platform/gbk.h"
#include "session/photo_session.h"
#include "settings/profile_writer.h"
#include "settings/settings_file.h"
#include "support/test_support.h"

namespace zubrelt::test {

ProgramFolder::ProgramFolder() {
  previousDir_ = QDir::currentPath();
  // The chain stops at the first failure, so the process moves only once the folders exist, and
  // Valid() covers the move as well.
  valid_ = root_.isValid() && QDir().mkpath(ProgDir() + QStringLiteral("sysx")) &&
           QDir().mkpath(WorkDir()) && QDir().mkpath(PhotoDir()) && QDir::setCurrent(WorkDir());
}

// This runs before the member root_ is destroyed, so the process has left the temporary folder by
// the time that is removed.
ProgramFolder::~ProgramFolder() { QDir::setCurrent(previousDir_); }

QByteArray SettingsFileBytes(const QString& text) {
  QString crlf = text;
  // Folding CRLF to LF first keeps a given CRLF from growing into CR CR LF.
  crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return ToGbk(crlf);
}

void ProgramFolder::WriteSettingsText(const QString& text) const {
  WriteFileBytes(SettingsPath(), SettingsFileBytes(text));
}

void ProgramFolder::WriteSheet(const QImage& picture) const {
  WriteFileBytes(WorkFile("tempyy.bmp"), MakeBmp24(picture));
}

void ProgramFolder::WriteConversionSource(const QString& folder, const QString& name,
                                          const QByteArray& content,
                                          const QString& moreSettings) const {
  // The folder and the name are joined as they stand, so the folder must end in "/".
  QDir().mkpath(folder);
  WriteFileBytes(folder + name, content);
  WriteSettingsText(
      QStringLiteral("[xppath]\npathy=%1\nnamex=%2\nisonefile=1\n").arg(folder, name) +
      moreSettings);
}

QByteArray ProgramFolder::SettingsBytes() const {
  // What the tool has written is read once it is in the file.
  ProfileWriter::WaitForAll();
  return ReadFileBytes(SettingsPath());
}

QByteArray ProgramFolder::PreviewBytes() const { return ReadFileBytes(WorkFile("tempyy.jpg")); }

int ProgramFolder::SettingInt(const char* section, const char* key, int fallback) const {
  ProfileWriter::WaitForAll();
  const SettingsFile file(SettingsPath().toStdString());
  return file.Read(IntSetting{section, key, fallback});
}

PixelRect ProgramFolder::StoredRect() const {
  return PixelRect{SettingInt("position", "mex1", -1), SettingInt("position", "mey1", -1),
                   SettingInt("position", "mex2", -1), SettingInt("position", "mey2", -1)};
}

void WorkAsAlways(PhotoSession& session) {
  session.PressSheet(QPoint(170, 200));
  session.ReleaseSheet(QPoint(20, 30));
  session.TurnByUser();
  session.StepQuality(35);
  session.ChooseStudent(ToGbk(QStringLiteral("1001 张三")));
  session.Save();
  session.ChooseStudent(ToGbk(QStringLiteral("1002 李四")));
  session.Save();
}

}  // namespace zubrelt::test
