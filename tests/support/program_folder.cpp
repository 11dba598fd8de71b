#include "support/program_folder.h"

#include <QDir>

#include "platform/gbk.h"
#include "platform/profile_writer.h"
#include "settings/settings_file.h"
#include "support/test_support.h"

namespace zubrelt::test {

ProgramFolder::ProgramFolder() {
  previousDir_ = QDir::currentPath();
  valid_ = root_.isValid() && QDir().mkpath(ProgDir() + QStringLiteral("sysx")) &&
           QDir().mkpath(WorkDir()) && QDir().mkpath(PhotoDir()) && QDir::setCurrent(WorkDir());
}

ProgramFolder::~ProgramFolder() { QDir::setCurrent(previousDir_); }

void ProgramFolder::WriteSettingsText(const QString& text) const {
  QString crlf = text;
  crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  WriteFileBytes(SettingsPath(), ToGbk(crlf));
}

void ProgramFolder::WriteSheet(const QImage& picture) const {
  WriteFileBytes(WorkFile("tempyy.bmp"), MakeBmp24(picture));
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

}  // namespace zubrelt::test
