#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPoint>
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
  // Writes the sheet and the view, lock and turn settings, starts the window
  // and shows it as the event loop would.
  std::unique_ptr<TForm1> StartOnSheet(const QImage& sheet, bool isCut, bool is3to4,
                                       int rotatenum = 0);

  ScriptedMessageBoxes boxes_;

 private:
  QTemporaryDir root_;
  QString previousDir_;
};

// Shows the window and makes it the active one, as a user would see it.
void ShowAndActivate(TForm1& form);

// Lets the window paint what the last events marked, then reads back what it
// handed to the window system for `area` of the control `of`, as RGB888.
QImage OnScreen(TForm1& form, const QWidget* of, const QRect& area);

// How a Qt Test pointer event reaches Image1: sent to the control itself, or
// given to the window, which picks the receiver (and holds a pressed button's
// receiver) as it does for the real pointer. Qt Test takes a position of
// (0, 0) on a control for "its centre", so such a position needs the window.
enum class Route { kControl, kWindow };

void PointerPress(TForm1& form, QPoint at, Route route, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A press that the window reports as the second of a double press, sent to
// Image1 and left held.
void PointerDoublePress(TForm1& form, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void PointerMove(TForm1& form, QPoint at, Route route);
void PointerRelease(TForm1& form, QPoint at, Route route, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// One drag on Image1: a press, the moves with the button held, and the
// release, each at a position relative to Image1.
void DragOnImage1(TForm1& form, QPoint press, const std::vector<QPoint>& moves, QPoint release,
                  Route route = Route::kControl, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Independent oracles for what the crop must be.
QImage ExpectedCut(const QImage& picture, int left, int top, int right, int bottom);
QImage ExpectedTurn(const QImage& picture, int times);

}  // namespace zubrelt::test
