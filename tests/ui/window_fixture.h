#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>

#include "imaging/jpeg_picture.h"
#include "session/photo_session.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"
#include "ui/crop_window.h"
#include "ui/session_window.h"
#include "ui/sheet_view.h"

namespace zubrelt::test {

using WindowUnderTest = SessionWindow;

// A program folder and a working directory in a temporary folder, the process
// moved into the working directory for the test, and scripted prompts.
class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  QString ProgDir() const { return folder_.ProgDir(); }
  QString WorkDir() const { return folder_.WorkDir(); }
  QString SettingsPath() const { return folder_.SettingsPath(); }
  QString WorkFile(const char* name) const { return folder_.WorkFile(name); }
  QString PhotoDir() const { return folder_.PhotoDir(); }
  QString PhotoFile(const char* number) const { return folder_.PhotoFile(number); }

  void WriteSettingsText(const QString& text) { folder_.WriteSettingsText(text); }
  void WriteSheet(const QImage& picture) { folder_.WriteSheet(picture); }
  QByteArray SettingsBytes() const { return folder_.SettingsBytes(); }
  QByteArray PreviewBytes() const { return folder_.PreviewBytes(); }
  int SettingInt(const char* section, const char* key, int fallback) const {
    return folder_.SettingInt(section, key, fallback);
  }

  // Where a conversion test keeps its source file.
  QString SourceDir() const { return WorkDir() + QStringLiteral("src/"); }

  // Builds the window and runs its start-up, as the program does.
  std::unique_ptr<WindowUnderTest> Start();
  // Start() for a start that must go through: not refused, no box shown.
  std::unique_ptr<WindowUnderTest> StartWithoutBox();
  // Student mode on `sheet` with these settings (UTF-8 lines).
  std::unique_ptr<WindowUnderTest> StartStudentMode(const QImage& sheet, const QString& settings);
  // Conversion mode on the source file `name` with `content` in SourceDir().
  std::unique_ptr<WindowUnderTest> StartConversionMode(const QString& name,
                                                       const QByteArray& content);
  // Writes the sheet and the view, lock and turn settings, starts the window
  // and shows it as the event loop would.
  std::unique_ptr<WindowUnderTest> StartOnSheet(const QImage& sheet, bool isCut, bool is3to4,
                                                int rotatenum = 0);

  ProgramFolder folder_;
  ScriptedPrompts prompts_;
};

// Shows the window and makes it the active one, as a user would see it.
void ShowAndActivate(CropWindow& window);

// Lets the window paint what the last events marked, then reads back what it
// handed to the window system for `area` of the control `of`, as RGB888.
QImage OnScreen(CropWindow& window, const QWidget* of, const QRect& area);

// How a Qt Test pointer event reaches the sheet view: sent to the control
// itself, or given to the window, which picks the receiver (and holds a
// pressed button's receiver) as it does for the real pointer. Qt Test takes a
// position of (0, 0) on a control for "its centre", so such a position needs
// the window.
enum class Route { kControl, kWindow };

void PointerPress(CropWindow& window, QPoint at, Route route,
                  Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A press that the window reports as the second of a double press, sent to
// the sheet view and left held.
void PointerDoublePress(CropWindow& window, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void PointerMove(CropWindow& window, QPoint at, Route route);
void PointerRelease(CropWindow& window, QPoint at, Route route,
                    Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// One drag on the sheet view: a press, the moves with the button held, and
// the release, each at a position relative to the view.
void DragOnSheet(CropWindow& window, QPoint press, const std::vector<QPoint>& moves, QPoint release,
                 Route route = Route::kControl, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The sheet with the drag frame the view draws over it, pixel for pixel at
// the sheet's size (what the view shows at actual size).
QImage ShownSheet(const SheetView& view);

// What the view shows once its paint has drawn the current cut's outline over
// `shown` (view pixels from the view's top-left).
QImage WithOutline(const QImage& shown, const SheetView& view);

}  // namespace zubrelt::test
