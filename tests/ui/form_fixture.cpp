/*
 * Gives window tests a disposable program folder and working directory, and drives a real TForm1
 * in them. Sheet and settings are written to disk first, then Start builds the form, and
 * ShowAndActivate must run before OnScreen can read painted pixels back. Pointer helpers take
 * positions relative to Image1 and either send them to that control or map them to window
 * coordinates. ExpectedCut and ExpectedTurn compute results pixel by pixel, so a test can compare
 * the form's output with something it did not produce itself.
 */
#include "ui/form_fixture.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include "platform/gbk.h"
#include "settings/inifile.h"
#include "ui/picture_view.h"

namespace zubrelt::test {

// The old directory is saved before the switch, because TearDown returns to it. Both folders must
// exist first: setCurrent fails on a missing one.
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
  // Existing CRLF pairs are reduced to LF first; otherwise "\r\n" would become "\r\r\n".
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

std::unique_ptr<TForm1> FormFixture::StartOnSheet(const QImage& sheet, bool isCut, bool is3to4,
                                                  int rotatenum) {
  WriteSheet(sheet);
  WriteSettingsText(QStringLiteral("[rotat]\niscut=%1\nis3to4=%2\nrotatenum=%3\n")
                        .arg(isCut ? 1 : 0)
                        .arg(is3to4 ? 1 : 0)
                        .arg(rotatenum));
  auto form = Start();
  ShowAndActivate(*form);
  return form;
}

void ShowAndActivate(TForm1& form) {
  form.ShowCentred();
  QApplication::setActiveWindow(&form);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
}

QImage OnScreen(TForm1& form, const QWidget* of, const QRect& area) {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  // grabWindow counts from the window's corner, so the control's area is mapped there first.
  const QPoint at = of->mapTo(&form, area.topLeft());
  return form.screen()
      ->grabWindow(form.winId(), at.x(), at.y(), area.width(), area.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB888);
}

namespace {

QPoint InWindow(TForm1& form, QPoint at) { return form.Image1->mapTo(&form, at); }

}  // namespace

void PointerPress(TForm1& form, QPoint at, Route route, Qt::MouseButton button,
                  Qt::KeyboardModifiers modifiers) {
  // isNull is true only when both coordinates are zero: (0, 0) goes through the window even for
  // kControl, while (0, 5) still goes to the control.
  if (route == Route::kControl && !at.isNull()) {
    QTest::mousePress(form.Image1, button, modifiers, at);
  } else {
    QTest::mousePress(form.windowHandle(), button, modifiers, InWindow(form, at));
  }
}

// Has no window route, so `at` must not be (0, 0), which Qt Test would take as the centre.
void PointerDoublePress(TForm1& form, QPoint at, Qt::MouseButton button) {
  QTest::mouseDClick(form.Image1, button, Qt::NoModifier, at);
}

void PointerMove(TForm1& form, QPoint at, Route route) {
  if (route == Route::kControl && !at.isNull()) {
    QTest::mouseMove(form.Image1, at);
  } else {
    QTest::mouseMove(form.windowHandle(), InWindow(form, at));
  }
}

void PointerRelease(TForm1& form, QPoint at, Route route, Qt::MouseButton button,
                    Qt::KeyboardModifiers modifiers) {
  if (route == Route::kControl && !at.isNull()) {
    QTest::mouseRelease(form.Image1, button, modifiers, at);
  } else {
    QTest::mouseRelease(form.windowHandle(), button, modifiers, InWindow(form, at));
  }
}

void DragOnImage1(TForm1& form, QPoint press, const std::vector<QPoint>& moves, QPoint release,
                  Route route, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  PointerPress(form, press, route, button, modifiers);
  for (const QPoint& p : moves) PointerMove(form, p, route);
  PointerRelease(form, release, route, button, modifiers);
}

// Right and bottom are exclusive, and parts beyond the picture stay white: left -5 and right 10
// give 15 columns, the first five white.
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

// Each pass is a clockwise quarter turn that swaps width and height. In a 300×400 picture, pixel
// (0, 0) moves to (399, 0), the top right corner of the 400×300 result. Zero times returns the
// picture unturned, as RGB888.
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
