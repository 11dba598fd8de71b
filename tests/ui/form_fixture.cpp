#include "ui/form_fixture.h"

#include <QApplication>

#include "platform/gbk.h"
#include "settings/inifile.h"

namespace zubrelt::test {

void FormFixture::SetUp() {
  ASSERT_TRUE(root_.isValid());
  ASSERT_TRUE(QDir().mkpath(ProgDir() + QStringLiteral("sysx")));
  ASSERT_TRUE(QDir().mkpath(WorkDir()));
  previousDir_ = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(WorkDir()));
  QApplication::setApplicationName(QStringLiteral("Zubrelt"));
}

void FormFixture::TearDown() { QDir::setCurrent(previousDir_); }

void FormFixture::WriteSettingsText(const QString& text) {
  QString crlf = text;
  crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  WriteFileBytes(SettingsFile(), ToGbk(crlf));
}

void FormFixture::WriteSheet(const QImage& picture) {
  WriteFileBytes(WorkFile("tempyy.bmp"), MakeBmp24(picture));
}

int FormFixture::SettingInt(const char* section, const char* key, int fallback) const {
  TIniFile ini(SettingsFile().toStdString());
  return ini.ReadInteger(section, key, fallback);
}

std::unique_ptr<TForm1> FormFixture::Start(const QByteArray& token) {
  const QByteArray program = (ProgDir() + QStringLiteral("zubrelt")).toLocal8Bit();
  return std::make_unique<TForm1>(boxes_, LaunchContext{program, token});
}

QImage ExpectedCut(const QImage& source, int left, int top, int right, int bottom) {
  const QImage picture = source.convertToFormat(QImage::Format_RGB888);
  QImage cut(right - left, bottom - top, QImage::Format_RGB888);
  cut.fill(Qt::white);
  for (int y = 0; y < cut.height(); ++y) {
    for (int x = 0; x < cut.width(); ++x) {
      const int sx = left + x, sy = top + y;
      if (sx >= 0 && sy >= 0 && sx < picture.width() && sy < picture.height()) {
        cut.setPixelColor(x, y, picture.pixelColor(sx, sy));
      }
    }
  }
  return cut;
}

QImage ExpectedTurn(const QImage& picture, int times) {
  QImage result = picture.convertToFormat(QImage::Format_RGB888);
  for (int t = 0; t < times; ++t) {
    QImage turned(result.height(), result.width(), QImage::Format_RGB888);
    for (int y = 0; y < result.height(); ++y) {
      for (int x = 0; x < result.width(); ++x) {
        turned.setPixelColor(result.height() - 1 - y, x, result.pixelColor(x, y));
      }
    }
    result = turned;
  }
  return result;
}

}  // namespace zubrelt::test
