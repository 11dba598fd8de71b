#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include "imaging/jpeg_picture.h"
#include "settings/profile_writer.h"
#include "ui/photo_view.h"
#include "ui/sheet_view.h"
#include "ui/window_fixture.h"

namespace zubrelt::test {
namespace {

QImage OnScreen(CropWindow& form, const QRect& area) {
  return test::OnScreen(form, form.sheetView, area);
}

class SelectionTest : public WindowFixture {
 protected:
  const QImage small_ = MakeTestPicture(300, 400, 21);
};

// ---------------------------------------------------------------------------
// The table of drags, each run once with the events sent to sheetView and once
// with the events given to the window.

struct DragCase {
  const char* name;
  int width = 300, height = 400;  // the sheet
  bool isCut = true;              // the stored view; a sheet that fits the box is shown 1:1 anyway
  bool lock = false;
  QPoint press;
  std::vector<QPoint> moves;
  QPoint release;
  Qt::MouseButton button = Qt::LeftButton;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  bool cuts = true;
  PixelRect expected = {};  // the selection after ordering and the lock
};

class DragTable : public WindowFixture,
                  public ::testing::WithParamInterface<std::tuple<DragCase, Route>> {};

TEST_P(DragTable, ReleaseCutsPreviewsAndStoresTheOrderedRectangle) {
  const DragCase& c = std::get<0>(GetParam());
  const Route route = std::get<1>(GetParam());
  const QImage sheet = MakeTestPicture(c.width, c.height, 5);
  // Two saved turns: a completed selection must start the count again from 0.
  auto form = StartOnSheet(sheet, c.isCut, c.lock, 2);
  ASSERT_FALSE(form->Session().Refused());
  ASSERT_TRUE(prompts_.shown.empty());
  const PhotoSession& s = form->Session();
  const QByteArray settingsBefore = SettingsBytes();
  const QByteArray previewBefore = PreviewBytes();
  const QImage cropBefore = s.CutAfterDecode().Pixels();
  const int encodesBefore = form->Session().Preview().EncodeCount();

  DragOnSheet(*form, c.press, c.moves, c.release, route, c.button, c.modifiers);

  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_FALSE(s.Drag().Active());
  // The frame is gone from the sheet: every pixel is the scanned one again.
  EXPECT_TRUE(ShownSheet(*form->sheetView) == sheet);
  if (!c.cuts) {
    EXPECT_EQ(form->Session().Preview().EncodeCount(), encodesBefore);
    EXPECT_EQ(SettingsBytes(), settingsBefore);
    EXPECT_EQ(PreviewBytes(), previewBefore);
    EXPECT_TRUE(s.CutAfterDecode().Pixels() == cropBefore);
    EXPECT_EQ(s.CutAfterDecode().Turns().stored, 2);
    return;
  }
  EXPECT_EQ(s.CutAfterDecode().Rect(), c.expected);
  const PixelRect& e = c.expected;
  const QImage expectedCrop = ExpectedCut(sheet, e);
  EXPECT_TRUE(s.CutAfterDecode().Pixels() == expectedCrop);
  EXPECT_EQ(form->Session().Preview().EncodeCount(), encodesBefore + 1);
  EXPECT_EQ(PreviewBytes(), CjpegOracle(expectedCrop, 100));
  ASSERT_TRUE(form->previewView->HasPicture());
  EXPECT_EQ(form->previewView->Picture()->Data(), PreviewBytes());
  EXPECT_EQ(SettingInt("position", "mex1", -999), e.Left);
  EXPECT_EQ(SettingInt("position", "mey1", -999), e.Top);
  EXPECT_EQ(SettingInt("position", "mex2", -999), e.Right);
  EXPECT_EQ(SettingInt("position", "mey2", -999), e.Bottom);
  EXPECT_EQ(SettingInt("rotat", "rotatenum", -999), 0);
  EXPECT_EQ(s.CutAfterDecode().Turns().stored, 0);
  // The file had no rectangle before: its keys stand in the order written.
  EXPECT_TRUE(SettingsBytes().contains(QStringLiteral("[position]\r\nmex1=%1\r\nmey1=%2\r\n"
                                                      "mex2=%3\r\nmey2=%4\r\n")
                                           .arg(e.Left)
                                           .arg(e.Top)
                                           .arg(e.Right)
                                           .arg(e.Bottom)
                                           .toLatin1()))
      << SettingsBytes().toStdString();
}

const Qt::KeyboardModifiers kAll = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

const DragCase kDrags[] = {
    // Actual size (300 x 400 fits the box and is shown 1:1 even when stored as fitted).
    {.name = "reversed",
     .isCut = false,
     .press = {200, 300},
     .moves = {{150, 250}, {50, 100}},
     .release = {50, 100},
     .expected = {50, 100, 200, 300}},
    {.name = "forward",
     .press = {50, 100},
     .moves = {{120, 180}, {200, 300}},
     .release = {200, 300},
     .expected = {50, 100, 200, 300}},
    {.name = "square_locked_is_portrait",
     .lock = true,
     .press = {10, 10},
     .moves = {{60, 70}, {110, 110}},
     .release = {110, 110},
     .expected = {10, 10, 85, 110}},
    {.name = "landscape_locked",
     .lock = true,
     .press = {0, 0},
     .moves = {{200, 100}},
     .release = {200, 100},
     .expected = {0, 0, 200, 150}},
    {.name = "portrait_locked",
     .lock = true,
     .press = {0, 0},
     .moves = {{100, 200}},
     .release = {100, 200},
     .expected = {0, 0, 150, 200}},
    {.name = "tiny_locked",
     .lock = true,
     .press = {0, 0},
     .moves = {{3, 1}},
     .release = {3, 1},
     .expected = {0, 0, 3, 2}},
    {.name = "flat_locked_is_empty",
     .lock = true,
     .press = {0, 0},
     .moves = {{1, 0}},
     .release = {1, 0},
     .cuts = false},
    {.name = "thin_locked",
     .lock = true,
     .press = {0, 0},
     .moves = {{0, 2}},
     .release = {0, 2},
     .expected = {0, 0, 1, 2}},
    {.name = "same_column_is_empty",
     .press = {40, 10},
     .moves = {{90, 200}, {40, 300}},
     .release = {40, 300},
     .cuts = false},
    {.name = "click_without_move",
     .lock = true,
     .press = {100, 100},
     .moves = {},
     .release = {100, 100},
     .cuts = false},
    // Released where the release no longer matches the last move.
    {.name = "release_away_from_last_move",
     .press = {20, 30},
     .moves = {{250, 350}},
     .release = {120, 140},
     .expected = {20, 30, 120, 140}},
    // The left button holds the pointer: positions beyond the control pass unclipped.
    {.name = "released_above_the_control",
     .press = {250, 350},
     .moves = {{300, 100}, {320, -20}},
     .release = {320, -20},
     .expected = {250, -20, 320, 350}},
    {.name = "released_top_left_locked",
     .lock = true,
     .press = {100, 120},
     .moves = {{-30, -40}},
     .release = {-30, -40},
     .expected = {-30, -40, 90, 120}},
    {.name = "released_beyond_bottom_right",
     .press = {280, 390},
     .moves = {{500, 700}},
     .release = {520, 760},
     .expected = {280, 390, 520, 760}},
    // Every button and every modifier make the same selection.
    {.name = "right_with_shift",
     .press = {200, 300},
     .moves = {{50, 100}},
     .release = {50, 100},
     .button = Qt::RightButton,
     .modifiers = Qt::ShiftModifier,
     .expected = {50, 100, 200, 300}},
    {.name = "middle_with_ctrl_alt",
     .lock = true,
     .press = {10, 10},
     .moves = {{110, 110}},
     .release = {110, 110},
     .button = Qt::MiddleButton,
     .modifiers = Qt::ControlModifier | Qt::AltModifier,
     .expected = {10, 10, 85, 110}},
    {.name = "left_with_all_modifiers",
     .press = {200, 300},
     .moves = {{50, 100}},
     .release = {50, 100},
     .modifiers = kAll,
     .expected = {50, 100, 200, 300}},
    // Fit view: the start-up factors map the corners, truncating toward zero.
    {.name = "sheet_fitted_locked",
     .width = 2480,
     .height = 3508,
     .isCut = false,
     .lock = true,
     .press = {100, 200},
     .moves = {{150, 260}, {200, 350}},
     .release = {200, 350},
     .expected = {756, 1508, 1605, 2640}},
    {.name = "sheet_fitted_past_the_corner",
     .width = 2480,
     .height = 3508,
     .isCut = false,
     .press = {50, 50},
     .moves = {{10, 10}, {-1, -1}},
     .release = {-1, -1},
     .expected = {-7, -7, 378, 377}},
    {.name = "wide_fitted",
     .width = 1600,
     .height = 1200,
     .isCut = false,
     .press = {93, 10},
     .moves = {{200, 200}, {367, 275}},
     .release = {367, 275},
     .expected = {399, 43, 1578, 1182}},
    {.name = "nearly_square_fitted",
     .width = 900,
     .height = 1000,
     .isCut = false,
     .press = {0, 0},
     .moves = {{367, 407}},
     .release = {367, 407},
     .button = Qt::RightButton,
     .expected = {0, 0, 790, 875}},
};

INSTANTIATE_TEST_SUITE_P(Drags, DragTable,
                         ::testing::Combine(::testing::ValuesIn(kDrags),
                                            ::testing::Values(Route::kControl, Route::kWindow)),
                         [](const ::testing::TestParamInfo<DragTable::ParamType>& tested) {
                           return std::string(std::get<0>(tested.param).name) +
                                  (std::get<1>(tested.param) == Route::kControl
                                       ? "_to_control"
                                       : "_through_window");
                         });

// ---------------------------------------------------------------------------
// The frame while the pointer moves.

TEST_F(SelectionTest, ActualSizeFrameIsOnePixelAndFollowsThePointer) {
  auto form = StartOnSheet(small_, true, false);
  SheetView& view = *form->sheetView;
  PointerPress(*form, {20, 30}, Route::kControl);
  // A press alone draws nothing.
  EXPECT_TRUE(ShownSheet(view) == small_);
  const QPoint corners[] = {{120, 170}, {60, 80}, {5, 10}, {299, 399}, {340, 10}};
  for (const QPoint& corner : corners) {
    SCOPED_TRACE(corner.x());
    PointerMove(*form, corner, Route::kControl);
    const QImage expected = WithFrame(small_, {.a = 20, .b = 30, .c = corner.x(), .d = corner.y()});
    EXPECT_TRUE(ShownSheet(view) == expected);
    // The frame is drawn over the sheet, never into its pixels.
    EXPECT_TRUE(view.Picture() == small_);
    // What the window shows is the framed sheet, not an older state of it.
    EXPECT_TRUE(OnScreen(*form, QRect(0, 0, 300, 400)) == WithOutline(expected, view));
  }
  PointerRelease(*form, {340, 10}, Route::kControl);
  EXPECT_TRUE(ShownSheet(view) == small_);
  EXPECT_TRUE(OnScreen(*form, QRect(0, 0, 300, 400)) == WithOutline(small_, view));
}

// A 3-pixel line centred on each side of the frame.
TEST_F(SelectionTest, FitViewFrameIsThreePixelsWide) {
  const QImage sheet = MakeTestPicture(2480, 3508, 9);
  auto form = StartOnSheet(sheet, false, true);
  const SheetView& sheetShown = *form->sheetView;
  PointerPress(*form, {100, 200}, Route::kControl);
  PointerMove(*form, {200, 350}, Route::kControl);
  // (100, 200) and (200, 350) map to (756, 1508) and (1512, 2640).
  auto inverted = [&](int x, int y) {
    const QColor now = ShownSheet(sheetShown).pixelColor(x, y), was = sheet.pixelColor(x, y);
    return now == QColor(255 - was.red(), 255 - was.green(), was.blue());
  };
  auto unchanged = [&](int x, int y) {
    return ShownSheet(sheetShown).pixelColor(x, y) == sheet.pixelColor(x, y);
  };
  const int midX = 1100, midY = 2000;
  for (int x : {756, 1512}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(unchanged(x - 2, midY));
    EXPECT_TRUE(inverted(x - 1, midY) && inverted(x, midY) && inverted(x + 1, midY));
    EXPECT_TRUE(unchanged(x + 2, midY));
  }
  for (int y : {1508, 2640}) {
    SCOPED_TRACE(y);
    EXPECT_TRUE(unchanged(midX, y - 2));
    EXPECT_TRUE(inverted(midX, y - 1) && inverted(midX, y) && inverted(midX, y + 1));
    EXPECT_TRUE(unchanged(midX, y + 2));
  }
  PointerRelease(*form, {200, 350}, Route::kControl);
  EXPECT_TRUE(ShownSheet(sheetShown) == sheet);
  EXPECT_EQ(form->Session().CutAfterDecode().Rect(), (PixelRect{756, 1508, 1605, 2640}));
}

// The frame width follows the view as it is switched.
TEST_F(SelectionTest, FrameWidthFollowsTheViewSwitch) {
  const QImage sheet = MakeTestPicture(900, 1000, 4);
  auto form = StartOnSheet(sheet, true, false);
  const SheetView& sheetShown = *form->sheetView;
  // Actual size: 1 pixel.
  PointerPress(*form, {10, 20}, Route::kControl);
  PointerMove(*form, {100, 150}, Route::kControl);
  EXPECT_TRUE(ShownSheet(sheetShown) == WithFrame(sheet, {.a = 10, .b = 20, .c = 100, .d = 150}));
  PointerRelease(*form, {100, 150}, Route::kControl);
  form->viewModeButton->click();
  ASSERT_FALSE(form->sheetView->ActualSize());
  PointerPress(*form, {10, 20}, Route::kControl);
  PointerMove(*form, {100, 150}, Route::kControl);
  // Fit: (10, 20) -> (21, 43), (100, 150) -> (215, 322); the left side is 3 wide.
  const int y = 200;
  EXPECT_EQ(ShownSheet(sheetShown).pixelColor(19, y), sheet.pixelColor(19, y));
  for (int x = 20; x <= 22; ++x)
    EXPECT_NE(ShownSheet(sheetShown).pixelColor(x, y), sheet.pixelColor(x, y)) << x;
  EXPECT_EQ(ShownSheet(sheetShown).pixelColor(23, y), sheet.pixelColor(23, y));
  PointerRelease(*form, {100, 150}, Route::kControl);
  EXPECT_TRUE(ShownSheet(sheetShown) == sheet);
  EXPECT_EQ(form->Session().CutAfterDecode().Rect(), (PixelRect{21, 43, 215, 322}));
}

// A 3-pixel line in a sheet shown at a seventh of its size must not fall
// between the rows and columns that the scaling keeps.
TEST_F(SelectionTest, FitViewShowsTheWholeFrameAtEverySizeAndPlace) {
  const QColor paper(200, 180, 40);
  const QColor line(255 - paper.red(), 255 - paper.green(), paper.blue());
  QImage sheet(2480, 3508, QImage::Format_RGB888);
  sheet.fill(paper);
  auto form = StartOnSheet(sheet, false, false);
  const SheetView& view = *form->sheetView;
  const QImage clean = view.FittedImage();
  ASSERT_EQ(clean.size(), QSize(325, 461));
  const QRect shown = view.FittedRect();
  const int w = sheet.width(), h = sheet.height(), dw = clean.width(), dh = clean.height();

  auto hasLine = [&](const QImage& fitted, int fx, int fy) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const QPoint p(fx + dx, fy + dy);
        if (fitted.rect().contains(p) && fitted.pixelColor(p) == line) return true;
      }
    }
    return false;
  };
  // Every fitted pixel that a side of the frame crosses shows the line.
  auto checkFrame = [&](const QImage& fitted, QPoint c1, QPoint c2) {
    const int left = std::min(c1.x(), c2.x()), right = std::max(c1.x(), c2.x());
    const int top = std::min(c1.y(), c2.y()), bottom = std::max(c1.y(), c2.y());
    const int fl = std::max(0, left) * dw / w, fr = std::min(w - 1, right) * dw / w;
    const int ft = std::max(0, top) * dh / h, fb = std::min(h - 1, bottom) * dh / h;
    int missing = 0;
    for (int y : {top, bottom}) {
      if (y < 0 || y >= h) continue;
      for (int fx = fl; fx <= fr; ++fx) missing += hasLine(fitted, fx, y * dh / h) ? 0 : 1;
    }
    for (int x : {left, right}) {
      if (x < 0 || x >= w) continue;
      for (int fy = ft; fy <= fb; ++fy) missing += hasLine(fitted, x * dw / w, fy) ? 0 : 1;
    }
    return missing;
  };

  PointerPress(*form, {100, 200}, Route::kControl);
  const QPoint corners[] = {{101, 201}, {107, 203}, {150, 260}, {200, 350}, {324, 460},
                            {99, 460},  {30, 40},   {-5, -5},   {400, 500}, {163, 211}};
  for (const QPoint& corner : corners) {
    SCOPED_TRACE(std::to_string(corner.x()) + "," + std::to_string(corner.y()));
    PointerMove(*form, corner, Route::kControl);
    ASSERT_TRUE(form->Session().Drag().Frame());
    const SelectionFrame frame = *form->Session().Drag().Frame();
    const QImage fitted = view.FittedImage();
    EXPECT_EQ(checkFrame(fitted, {frame.a, frame.b}, {frame.c, frame.d}), 0);
    // No trace of an earlier frame: away from the present one the paper shows.
    const QRect near(
        QPoint(std::min(frame.a, frame.c) * dw / w - 2, std::min(frame.b, frame.d) * dh / h - 2),
        QPoint(std::max(frame.a, frame.c) * dw / w + 2, std::max(frame.b, frame.d) * dh / h + 2));
    const QRect inside = near.adjusted(5, 5, -5, -5);
    int stray = 0;
    for (int fy = 0; fy < dh; ++fy) {
      for (int fx = 0; fx < dw; ++fx) {
        const bool onFrame =
            near.contains(fx, fy) && !(inside.isValid() && inside.contains(fx, fy));
        if (!onFrame && fitted.pixelColor(fx, fy) != paper) ++stray;
      }
    }
    EXPECT_EQ(stray, 0);
    EXPECT_TRUE(OnScreen(*form, shown) == WithOutline(view.FittedImage(), view));
  }
  PointerRelease(*form, {163, 211}, Route::kControl);
  EXPECT_TRUE(view.FittedImage() == clean);
  EXPECT_TRUE(OnScreen(*form, shown) == WithOutline(clean, view));
  EXPECT_TRUE(ShownSheet(view) == sheet);
}

// ---------------------------------------------------------------------------
// Drags that never see their release, and releases without a press.

TEST_F(SelectionTest, ButtonWithoutCaptureReleasedOutsideKeepsTheDragUntilTheNextPress) {
  // Each round ends the pointer somewhere new: a move to where the pointer
  // already is would not be reported.
  int round = 0;
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    for (Route route : {Route::kControl, Route::kWindow}) {
      SCOPED_TRACE(static_cast<int>(button) * 10 + static_cast<int>(route));
      const QPoint follow(130 + round, 160 + round);
      ++round;
      auto form = StartOnSheet(small_, true, false);
      const PhotoSession& s = form->Session();
      const SheetView& sheetShown = *form->sheetView;
      const QByteArray settings = SettingsBytes();
      const int encodes = form->Session().Preview().EncodeCount();

      PointerPress(*form, {50, 60}, route, button);
      PointerMove(*form, {120, 150}, route);
      // Beyond the control the pointer is not held: the frame stays put.
      PointerMove(*form, {340, 430}, route);
      EXPECT_TRUE(ShownSheet(sheetShown) ==
                  WithFrame(small_, {.a = 50, .b = 60, .c = 120, .d = 150}));
      PointerRelease(*form, {340, 430}, route, button);
      EXPECT_TRUE(s.Drag().Active());
      EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes);
      EXPECT_EQ(SettingsBytes(), settings);
      EXPECT_TRUE(ShownSheet(sheetShown) ==
                  WithFrame(small_, {.a = 50, .b = 60, .c = 120, .d = 150}));

      // With no button held the frame follows the pointer over the control.
      PointerMove(*form, follow, route);
      EXPECT_TRUE(ShownSheet(sheetShown) ==
                  WithFrame(small_, {.a = 50, .b = 60, .c = follow.x(), .d = follow.y()}));
      EXPECT_TRUE(OnScreen(*form, QRect(0, 0, 300, 400)) ==
                  WithOutline(ShownSheet(sheetShown), sheetShown));

      // The next press takes the old frame out before anything else.
      PointerPress(*form, {10, 20}, route);
      EXPECT_TRUE(ShownSheet(sheetShown) == small_);
      EXPECT_TRUE(OnScreen(*form, QRect(0, 0, 300, 400)) == WithOutline(small_, sheetShown));
      PointerMove(*form, {110, 160}, route);
      PointerRelease(*form, {110, 160}, route);
      EXPECT_FALSE(s.Drag().Active());
      EXPECT_TRUE(ShownSheet(sheetShown) == small_);
      const QImage crop = ExpectedCut(small_, 10, 20, 110, 160);
      EXPECT_TRUE(s.CutAfterDecode().Pixels() == crop);
      EXPECT_EQ(PreviewBytes(), CjpegOracle(crop, 100));
      EXPECT_EQ(SettingInt("position", "mex1", -1), 10);
      EXPECT_EQ(SettingInt("position", "mey2", -1), 160);
    }
  }
}

// A frame left open in one view is taken out with the pen it was drawn with,
// even after the view, and with it the pen, has changed.
TEST_F(SelectionTest, FrameLeftOpenAcrossAViewSwitchIsErasedExactly) {
  const QImage sheet = MakeTestPicture(900, 1000, 8);
  for (bool startActual : {true, false}) {
    SCOPED_TRACE(startActual);
    auto form = StartOnSheet(sheet, startActual, false);
    const SheetView& sheetShown = *form->sheetView;
    PointerPress(*form, {30, 40}, Route::kControl, Qt::RightButton);
    PointerMove(*form, {150, 200}, Route::kControl);
    PointerRelease(*form, {-10, -10}, Route::kControl, Qt::RightButton);
    ASSERT_TRUE(form->Session().Drag().Active());
    ASSERT_FALSE(ShownSheet(sheetShown) == sheet);
    form->viewModeButton->click();
    ASSERT_NE(form->sheetView->ActualSize(), startActual);
    // Moved over the control in the other view, then a new press.
    PointerMove(*form, {160, 210}, Route::kControl);
    PointerPress(*form, {20, 30}, Route::kControl);
    EXPECT_TRUE(ShownSheet(sheetShown) == sheet);
    PointerMove(*form, {120, 140}, Route::kControl);
    PointerRelease(*form, {120, 140}, Route::kControl);
    EXPECT_TRUE(ShownSheet(sheetShown) == sheet);
    const PixelRect r = form->Session().CutAfterDecode().Rect();
    EXPECT_EQ(PreviewBytes(), CjpegOracle(ExpectedCut(sheet, r), 100));
    if (!form->sheetView->ActualSize()) {
      // The fitted view is back to the plain sheet as well.
      const QImage fitted = form->sheetView->FittedImage();
      form->viewModeButton->click();
      form->viewModeButton->click();
      EXPECT_TRUE(form->sheetView->FittedImage() == fitted);
    }
  }
}

TEST_F(SelectionTest, PressWhileDraggingStartsAgainFromTheNewPoint) {
  auto form = StartOnSheet(small_, true, false);
  const SheetView& sheetShown = *form->sheetView;
  PointerPress(*form, {200, 250}, Route::kControl);
  PointerMove(*form, {280, 380}, Route::kControl);
  // A second button pressed on the way: the selection starts again there.
  PointerPress(*form, {30, 40}, Route::kControl, Qt::RightButton);
  EXPECT_TRUE(ShownSheet(sheetShown) == small_);
  PointerMove(*form, {90, 120}, Route::kControl);
  EXPECT_TRUE(ShownSheet(sheetShown) == WithFrame(small_, {.a = 30, .b = 40, .c = 90, .d = 120}));
  PointerRelease(*form, {90, 120}, Route::kControl, Qt::RightButton);
  EXPECT_EQ(form->Session().CutAfterDecode().Rect(), (PixelRect{30, 40, 90, 120}));
  const int encodes = form->Session().Preview().EncodeCount();
  // The first button's release finds no drag.
  PointerRelease(*form, {280, 380}, Route::kControl);
  EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes);
  EXPECT_EQ(form->Session().CutAfterDecode().Rect(), (PixelRect{30, 40, 90, 120}));
  EXPECT_TRUE(ShownSheet(sheetShown) == small_);
}

TEST_F(SelectionTest, DoublePressCountsAsAPress) {
  auto form = StartOnSheet(small_, true, false);
  PointerPress(*form, {30, 40}, Route::kControl);
  PointerRelease(*form, {30, 40}, Route::kControl);
  PointerDoublePress(*form, {60, 70});
  PointerMove(*form, {160, 210}, Route::kControl);
  EXPECT_TRUE(ShownSheet(*form->sheetView) ==
              WithFrame(small_, {.a = 60, .b = 70, .c = 160, .d = 210}));
  PointerRelease(*form, {160, 210}, Route::kControl);
  EXPECT_EQ(form->Session().CutAfterDecode().Rect(), (PixelRect{60, 70, 160, 210}));
  EXPECT_EQ(PreviewBytes(), CjpegOracle(ExpectedCut(small_, 60, 70, 160, 210), 100));
}

TEST_F(SelectionTest, ReleaseWithoutAPressOnTheControlDoesNothing) {
  auto form = StartOnSheet(small_, true, false);
  const QByteArray settings = SettingsBytes();
  const QByteArray preview = PreviewBytes();
  const int encodes = form->Session().Preview().EncodeCount();
  // A release that reaches the control with no press before it.
  PointerRelease(*form, {150, 200}, Route::kControl);
  // A press elsewhere in the window, dragged onto the control and released
  // there: the window keeps the release for the pressed control.
  PointerPress(*form, form->sheetView->mapFrom(form.get(), QPoint(600, 450)), Route::kWindow);
  PointerMove(*form, {40, 50}, Route::kWindow);
  PointerMove(*form, {150, 200}, Route::kWindow);
  PointerRelease(*form, {150, 200}, Route::kWindow);
  EXPECT_FALSE(form->Session().Drag().Active());
  EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes);
  EXPECT_EQ(SettingsBytes(), settings);
  EXPECT_EQ(PreviewBytes(), preview);
  EXPECT_TRUE(ShownSheet(*form->sheetView) == small_);
  EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(SelectionTest, CaptureTakenAwayErasesTheFrameAndEndsWithoutACut) {
  auto form = StartOnSheet(small_, true, false);
  const PhotoSession& s = form->Session();
  const SheetView& sheetShown = *form->sheetView;
  const QByteArray settings = SettingsBytes();
  const int encodes = form->Session().Preview().EncodeCount();
  PointerPress(*form, {20, 30}, Route::kControl);
  PointerMove(*form, {150, 200}, Route::kControl);
  ASSERT_FALSE(ShownSheet(sheetShown) == small_);

  // Another window takes the activation, and with it the pointer.
  QWidget other;
  other.resize(50, 50);
  other.show();
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(s.Drag().Active());
  EXPECT_TRUE(ShownSheet(sheetShown) == small_);
  // Moves and the release that still come in are idle ones.
  PointerMove(*form, {180, 220}, Route::kControl);
  PointerRelease(*form, {180, 220}, Route::kControl);
  EXPECT_TRUE(ShownSheet(sheetShown) == small_);
  EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes);
  EXPECT_EQ(SettingsBytes(), settings);

  // The next drag works as ever.
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  DragOnSheet(*form, {20, 30}, {{150, 200}}, {150, 200});
  EXPECT_EQ(s.CutAfterDecode().Rect(), (PixelRect{20, 30, 150, 200}));
  EXPECT_EQ(PreviewBytes(), CjpegOracle(ExpectedCut(small_, 20, 30, 150, 200), 100));
}

// ---------------------------------------------------------------------------
// The turn count, the lock and a failing settings file.

TEST_F(SelectionTest, SelectionForgetsTurnsMadeWithTheButton) {
  auto form = StartOnSheet(small_, true, false);
  form->turnButton->click();
  form->turnButton->click();
  ASSERT_EQ(SettingInt("rotat", "rotatenum", -1), 2);
  DragOnSheet(*form, {40, 50}, {{140, 190}}, {140, 190});
  EXPECT_EQ(SettingInt("rotat", "rotatenum", -1), 0);
  EXPECT_EQ(form->Session().CutAfterDecode().Turns().stored, 0);
  // The new crop is cut as it lies on the sheet, not turned.
  EXPECT_EQ(PreviewBytes(), CjpegOracle(ExpectedCut(small_, 40, 50, 140, 190), 100));
}

TEST_F(SelectionTest, LockButtonSwitchesCaptionAndStoredLockButNotTheCrop) {
  const QString on = QStringLiteral("当前切取比例：1寸");
  const QString off = QStringLiteral("当前切取比例：任意");
  for (bool stored : {true, false}) {
    SCOPED_TRACE(stored);
    auto form = StartOnSheet(small_, true, stored);
    EXPECT_EQ(form->aspectLockButton->text(), stored ? on : off);
    const QByteArray preview = PreviewBytes();
    const int encodes = form->Session().Preview().EncodeCount();
    form->aspectLockButton->click();
    EXPECT_EQ(form->aspectLockButton->text(), stored ? off : on);
    EXPECT_EQ(SettingInt("rotat", "is3to4", -1), stored ? 0 : 1);
    EXPECT_EQ(form->Session().AspectLocked(), !stored);
    EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes);
    EXPECT_EQ(PreviewBytes(), preview);
    // The lock acts from the next release on.
    DragOnSheet(*form, {10, 10}, {{110, 110}}, {110, 110});
    EXPECT_EQ(form->Session().CutAfterDecode().Rect(),
              stored ? (PixelRect{10, 10, 110, 110}) : (PixelRect{10, 10, 85, 110}));
    form->aspectLockButton->click();
    EXPECT_EQ(form->aspectLockButton->text(), stored ? on : off);
    EXPECT_EQ(SettingInt("rotat", "is3to4", -1), stored ? 1 : 0);
  }
}

TEST_F(SelectionTest, FailingSettingsWriteKeepsTheNewCropAndTheTurnCount) {
  auto form = StartOnSheet(small_, true, false);
  form->turnButton->click();
  ASSERT_EQ(form->Session().CutAfterDecode().Turns().stored, 1);
  const QByteArray preview = PreviewBytes();
  const int encodes = form->Session().Preview().EncodeCount();
  PointerPress(*form, {20, 30}, Route::kControl);
  PointerMove(*form, {120, 170}, Route::kControl);
  // The turn's own write is in place before the folder goes.
  ProfileWriter::WaitForAll();
  ASSERT_TRUE(QDir(ProgDir() + QStringLiteral("sysx")).removeRecursively());
  PointerRelease(*form, {120, 170}, Route::kControl);

  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("error"));
  EXPECT_EQ(prompts_.shown[0].text, QStringLiteral("写 %1 失败.").arg(SettingsPath()));
  const PhotoSession& s = form->Session();
  EXPECT_TRUE(s.CutAfterDecode().Pixels() == ExpectedCut(small_, 20, 30, 120, 170));
  EXPECT_EQ(s.CutAfterDecode().Turns().stored, 1);
  EXPECT_FALSE(QFile::exists(SettingsPath()));
  EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes);
  EXPECT_EQ(PreviewBytes(), preview);
  EXPECT_TRUE(ShownSheet(*form->sheetView) == small_);
  EXPECT_FALSE(s.Drag().Active());
}

}  // namespace
}  // namespace zubrelt::test
