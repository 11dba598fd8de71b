#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include "platform/pixel_rect.h"

namespace zubrelt {
class PhotoSession;
}

namespace zubrelt::test {

// A program folder (with its sysx folder) and a working directory in a
// temporary folder, the process moved into the working directory for the
// folder's lifetime, as the records application starts the tool.
class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  bool Valid() const { return valid_; }
  QString ProgDir() const { return root_.path() + QStringLiteral("/prog/"); }
  QString WorkDir() const { return root_.path() + QStringLiteral("/work/"); }
  QString SettingsPath() const { return ProgDir() + QStringLiteral("sysx/xjpara.ini"); }
  QString WorkFile(const char* name) const { return WorkDir() + QString::fromLatin1(name); }
  // A photo folder in the working directory, made with it.
  QString PhotoDir() const { return WorkDir() + QStringLiteral("photos/"); }
  QString PhotoFile(const char* number) const {
    return PhotoDir() + QString::fromLatin1(number) + QStringLiteral(".jpg");
  }
  // The program folder as the session takes it: file-system bytes, with "/".
  QByteArray ProgDirBytes() const { return ProgDir().toLocal8Bit(); }

  // Settings file from UTF-8 lines, stored as GBK with CRLF line ends.
  void WriteSettingsText(const QString& text) const;
  // The sheet as the 24-bit BMP "tempyy.bmp" in the working directory.
  void WriteSheet(const QImage& picture) const;
  // Conversion mode: `content` as the source file `name` in `folder` (made
  // when missing), and a settings file that names it, followed by
  // `moreSettings` (UTF-8 lines).
  void WriteConversionSource(const QString& folder, const QString& name, const QByteArray& content,
                             const QString& moreSettings = QString()) const;
  QByteArray SettingsBytes() const;
  QByteArray PreviewBytes() const;
  // Reads one integer back from the settings file as the tool would.
  int SettingInt(const char* section, const char* key, int fallback) const;
  // The selection stored there (mex1, mey1, mex2, mey2; -1 for a key missing).
  PixelRect StoredRect() const;

 private:
  QTemporaryDir root_;
  QString previousDir_;
  bool valid_ = false;
};

// Settings lines given as UTF-8 text as the settings file holds them: GBK
// bytes with CRLF line ends (a CRLF given stays one).
QByteArray SettingsFileBytes(const QString& text);

// Works a started session as the clerk always has, for the students
// "1001 张三" and "1002 李四": a drag from (170, 200) to (20, 30), a turn, the
// slider to 35, and a save for each.
void WorkAsAlways(PhotoSession& session);

}  // namespace zubrelt::test
