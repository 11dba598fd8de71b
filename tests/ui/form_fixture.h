#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "launch_token.h"
#include "support/test_support.h"
#include "ui/unit1.h"

namespace zubrelt::test {

// A program folder and a working directory in a temporary folder, the process
// moved into the working directory for the test, and scripted boxes.
class FormFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  QString ProgDir() const { return root_.path() + QStringLiteral("/prog/"); }
  QString WorkDir() const { return root_.path() + QStringLiteral("/work/"); }
  QString SettingsFile() const { return ProgDir() + QStringLiteral("sysx/xjpara.ini"); }
  QString WorkFile(const char* name) const { return WorkDir() + QString::fromLatin1(name); }

  // Settings file from UTF-8 lines, stored as GBK with CRLF line ends.
  void WriteSettingsText(const QString& text);
  void WriteSheet(const QImage& picture);
  QByteArray SettingsBytes() const { return ReadFileBytes(SettingsFile()); }
  QByteArray PreviewBytes() const { return ReadFileBytes(WorkFile("tempyy.jpg")); }
  // Reads one integer back from the settings file as the tool would.
  int SettingInt(const char* section, const char* key, int fallback) const;

  std::unique_ptr<TForm1> Start(const QByteArray& token = QByteArray(kLaunchToken));

  ScriptedMessageBoxes boxes_;

 private:
  QTemporaryDir root_;
  QString previousDir_;
};

// Independent oracles for what the crop must be.
QImage ExpectedCut(const QImage& picture, int left, int top, int right, int bottom);
QImage ExpectedTurn(const QImage& picture, int times);

}  // namespace zubrelt::test
