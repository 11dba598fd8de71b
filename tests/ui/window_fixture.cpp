/*
 * Runs the crop window on a temporary program folder and acts as the user's hands and eyes. The
 * start helpers put the sheet, settings or source file on disk first, because the window's
 * start-up comes straight after. StartOnSheet also shows the window, which screen grabs and
 * window-routed pointer events need. Pointer positions are relative to the sheet view. OnScreen
 * reads back painted pixels, while ShownSheet and WithOutline compute the pictures that such
 * pixels are compared with.
 */
#include "ui/window_fixture.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include "imaging/outline.h"
#include "settings/profile_writer.h"
#include "ui/sheet_view.h"

namespace zubrelt::test {

void WindowFixture::SetUp() {
  ASSERT_TRUE(folder_.Valid());
  QApplication::setApplicationName(QStringLiteral("Zubrelt"));
}

std::unique_ptr<WindowUnderTest> WindowFixture::Start() {
  auto window = std::make_unique<WindowUnderTest>(prompts_, folder_.ProgDirBytes());
  window->Start();
  // Tests go on from a settled disk: start-up's own writes are in place.
  ProfileWriter::WaitForAll();
  return window;
}

// Uses EXPECT, since a fatal ASSERT returns without a value and cannot be used here. A refused
// start is recorded as a failure, yet the window is still handed back.
std::unique_ptr<WindowUnderTest> WindowFixture::StartWithoutBox() {
  auto window = Start();
  EXPECT_FALSE(window->Session().Refused());
  EXPECT_TRUE(prompts_.shown.empty());
  return window;
}

std::unique_ptr<WindowUnderTest> WindowFixture::StartStudentMode(const QImage& sheet,
                                                                 const QString& settings) {
  WriteSheet(sheet);
  WriteSettingsText(settings);
  return StartWithoutBox();
}

std::unique_ptr<WindowUnderTest> WindowFixture::StartConversionMode(const QString& name,
                                                                    const QByteArray& content) {
  folder_.WriteConversionSource(SourceDir(), name, content);
  return StartWithoutBox();
}

std::unique_ptr<WindowUnderTest> WindowFixture::StartOnSheet(const QImage& sheet, bool isCut,
                                                             bool is3to4, int rotatenum) {
  WriteSheet(sheet);
  WriteSettingsText(QStringLiteral("[rotat]\niscut=%1\nis3to4=%2\nrotatenum=%3\n")
                        .arg(isCut ? 1 : 0)
                        .arg(is3to4 ? 1 : 0)
                        .arg(rotatenum));
  // Start() alone checks nothing, so a refusal or a prompt is left to the caller.
  auto window = Start();
  ShowAndActivate(*window);
  return window;
}

void ShowAndActivate(CropWindow& window) {
  window.ShowCentred();
  QApplication::setActiveWindow(&window);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  // As the clerk first sees it: its first frame out, and what follows it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.RestBuilt(); }, 5000));
}

QImage OnScreen(CropWindow& window, const QWidget* of, const QRect& area) {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  // Mapped after the events have run, since they may move the control; grabWindow takes positions
  // relative to the window.
  const QPoint at = of->mapTo(&window, area.topLeft());
  return window.screen()
      ->grabWindow(window.winId(), at.x(), at.y(), area.width(), area.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB888);
}

namespace {

// A scrolled view has a negative position in its viewport: scrolled by (1800, 2700), view point
// (1900, 2800) lies at (100, 100) there, and mapTo adds the viewport's own place in the window.
QPoint InWindow(CropWindow& window, QPoint at) { return window.sheetView->mapTo(&window, at); }

}  // namespace

void PointerPress(CropWindow& window, QPoint at, Route route, Qt::MouseButton button,
                  Qt::KeyboardModifiers modifiers) {
  // Position (0, 0) takes the window path even under kControl. That path needs a window already
  // shown, as windowHandle() is null before the native window exists.
  if (route == Route::kControl && !at.isNull()) {
    QTest::mousePress(window.sheetView, button, modifiers, at);
  } else {
    QTest::mousePress(window.windowHandle(), button, modifiers, InWindow(window, at));
  }
}

void PointerDoublePress(CropWindow& window, QPoint at, Qt::MouseButton button) {
  QTest::mouseDClick(window.sheetView, button, Qt::NoModifier, at);
}

void PointerMove(CropWindow& window, QPoint at, Route route) {
  if (route == Route::kControl && !at.isNull()) {
    QTest::mouseMove(window.sheetView, at);
  } else {
    QTest::mouseMove(window.windowHandle(), InWindow(window, at));
  }
}

void PointerRelease(CropWindow& window, QPoint at, Route route, Qt::MouseButton button,
                    Qt::KeyboardModifiers modifiers) {
  if (route == Route::kControl && !at.isNull()) {
    QTest::mouseRelease(window.sheetView, button, modifiers, at);
  } else {
    QTest::mouseRelease(window.windowHandle(), button, modifiers, InWindow(window, at));
  }
}

void DragOnSheet(CropWindow& window, QPoint press, const std::vector<QPoint>& moves, QPoint release,
                 Route route, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  PointerPress(window, press, route, button, modifiers);
  // The route is settled per event, so a kControl drag through (0, 0) sends that one event by the
  // window.
  for (const QPoint& p : moves) PointerMove(window, p, route);
  PointerRelease(window, release, route, button, modifiers);
}

QImage ShownSheet(const SheetView& view) {
  // A deep copy, so inverting the frame areas leaves the view's own picture alone.
  QImage framed = view.Picture().copy();
  if (view.Frame())
    InvertFrameAreas(framed, QPoint(0, 0), FrameAreas(*view.Frame(), framed.size()));
  return framed;
}

QImage WithOutline(const QImage& shown, const SheetView& view) {
  QImage outlined = shown.convertToFormat(QImage::Format_RGB888);
  for (const QRect& dash : view.OutlineDashes()) {
    // setPixel accepts only pixels inside the image, so a dash is clipped first. bottom() and
    // right() are inclusive, and an empty intersection runs no loop.
    const QRect inside = dash.intersected(outlined.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
      for (int x = inside.left(); x <= inside.right(); ++x) {
        outlined.setPixel(x, y, kOutlineColour);
      }
    }
  }
  return outlined;
}

}  // namespace zubrelt::test
