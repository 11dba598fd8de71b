#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "imaging/fit.h"
#include "imaging/jpeg_picture.h"
#include "imaging/outline.h"
#include "ui/photo_view.h"
#include "ui/sheet_view.h"
#include "ui/window_fixture.h"
#include "ui/window_metrics.h"

namespace zubrelt::test {
namespace {

// Each pixel tells where it came from: red and the low half of green hold x,
// blue and the high half of green hold y (up to 4096 each).
QImage CodedPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    uchar* row = picture.scanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x + 0] = static_cast<uchar>(x & 0xff);
      row[3 * x + 1] = static_cast<uchar>(((x >> 8) & 0xf) | (((y >> 8) & 0xf) << 4));
      row[3 * x + 2] = static_cast<uchar>(y & 0xff);
    }
  }
  return picture;
}

QPoint SourceOf(const QImage& shown, int x, int y) {
  const uchar* p = shown.constScanLine(y) + 3 * x;
  return QPoint(p[0] | ((p[1] & 0xf) << 8), p[2] | ((p[1] >> 4) << 8));
}

// The fitted picture shows whole rows and columns of the picture, each taken
// as it is, dropped or repeated in even steps, from the first to the last.
void ExpectWholePictureResampled(const QImage& fitted, int w, int h) {
  const int dw = fitted.width(), dh = fitted.height();
  ASSERT_GT(dw, 0);
  ASSERT_GT(dh, 0);
  std::vector<int> column(static_cast<std::size_t>(dw)), row(static_cast<std::size_t>(dh));
  int mixed = 0;
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      const QPoint source = SourceOf(fitted, x, y);
      if (y == 0) column[static_cast<std::size_t>(x)] = source.x();
      if (x == 0) row[static_cast<std::size_t>(y)] = source.y();
      if (source != QPoint(column[static_cast<std::size_t>(x)], row[static_cast<std::size_t>(y)])) {
        ++mixed;
      }
    }
  }
  EXPECT_EQ(mixed, 0) << "pixels not taken from one row and one column";
  auto checkSteps = [](const std::vector<int>& taken, int size, const char* what) {
    const int n = static_cast<int>(taken.size());
    const int ceil = (size + n - 1) / n, floor = size / n;
    EXPECT_LE(taken.front(), ceil - 1) << what;
    EXPECT_GE(taken.back(), size - ceil) << what;
    EXPECT_LT(taken.back(), size) << what;
    for (int i = 1; i < n; ++i) {
      const int step = taken[static_cast<std::size_t>(i)] - taken[static_cast<std::size_t>(i - 1)];
      if (step < floor || step > ceil) {
        ADD_FAILURE() << what << " step " << step << " at " << i;
        return;
      }
    }
  };
  checkSteps(column, w, "columns");
  checkSteps(row, h, "rows");
}

QColor BoxBackground(const CropWindow& form) {
  const QWidget* viewport = form.sheetBox->viewport();
  return viewport->palette().color(viewport->backgroundRole());
}

// What the box's client area shows in fit view: the fitted picture at the
// top-left, the box's background everywhere else.
void ExpectFitViewOnScreen(CropWindow& form) {
  // The box shows or hides its scroll bars a moment after the view changed.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  const QWidget* viewport = form.sheetBox->viewport();
  const QImage screen = OnScreen(form, viewport, viewport->rect());
  const QImage& fitted = form.sheetView->FittedImage();
  ASSERT_EQ(screen.size(), QSize(368, 461));
  EXPECT_TRUE(screen.copy(form.sheetView->FittedRect()) == WithOutline(fitted, *form.sheetView));
  const QColor background = BoxBackground(form);
  int wrong = 0;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      if (x < fitted.width() && y < fitted.height()) continue;
      if (screen.pixelColor(x, y) != background) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels beside the fitted picture that are not the background";
}

// What the box's client area shows in actual-size view: the picture 1:1 from
// the scrolled position.
void ExpectActualViewOnScreen(CropWindow& form, const QImage& picture) {
  // The box shows or hides its scroll bars a moment after the view changed.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  const QWidget* viewport = form.sheetBox->viewport();
  const QImage screen = OnScreen(form, viewport, viewport->rect());
  const QPoint scrolled(form.sheetBox->horizontalScrollBar()->value(),
                        form.sheetBox->verticalScrollBar()->value());
  EXPECT_EQ(form.sheetView->pos(), -scrolled);
  const QRect visible = QRect(scrolled, viewport->size()).intersected(picture.rect());
  EXPECT_TRUE(screen.copy(QRect(QPoint(0, 0), visible.size())) ==
              WithOutline(picture, *form.sheetView).copy(visible));
  // A picture smaller than the client area leaves the box's background beside it.
  const QColor background = BoxBackground(form);
  int wrong = 0;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      if (x < visible.width() && y < visible.height()) continue;
      if (screen.pixelColor(x, y) != background) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels beside the picture that are not the background";
}

struct GeometryCase {
  const char* name;
  QSize picture;
  bool forcedActual = false;  // fits the box: shown 1:1 although stored as fitted
  QSize box;
  QSize drawn;
};

class ViewGeometry : public WindowFixture, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(ViewGeometry, StartUpFactorsFitRuleAndViewSwitch) {
  const GeometryCase& c = GetParam();
  const int width = c.picture.width(), height = c.picture.height();
  const QImage picture = CodedPicture(width, height);
  auto form = StartOnSheet(picture, false, false);
  ASSERT_FALSE(form->Session().Refused());
  ASSERT_TRUE(prompts_.shown.empty());
  const PhotoSession& s = form->Session();
  SheetView& view = *form->sheetView;

  EXPECT_EQ(s.SheetAfterDecode().width(), width);
  EXPECT_EQ(s.SheetAfterDecode().height(), height);
  EXPECT_EQ(s.Viewport().mapping.scaleX, static_cast<double>(width) / c.box.width());
  EXPECT_EQ(s.Viewport().mapping.scaleY, static_cast<double>(height) / c.box.height());
  // The forced actual-size view is not stored.
  EXPECT_EQ(SettingInt("rotat", "iscut", -1), 0);
  EXPECT_EQ(s.ActualSizeView(), c.forcedActual);
  const QByteArray preview = PreviewBytes();
  const int encodes = form->Session().Preview().EncodeCount();

  std::vector<int> storedAfterPress;
  for (int press = 0; press < 3; ++press) {
    SCOPED_TRACE(press);
    if (press > 0) {
      form->viewModeButton->click();
      storedAfterPress.push_back(SettingInt("rotat", "iscut", -1));
      EXPECT_EQ(storedAfterPress.back(), s.ActualSizeView() ? 1 : 0);
    }
    const bool actual = c.forcedActual == (press % 2 == 0);
    ASSERT_EQ(s.ActualSizeView(), actual);
    ASSERT_EQ(view.ActualSize(), actual);
    EXPECT_EQ(view.parentWidget(), form->sheetBox->viewport());
    if (actual) {
      EXPECT_EQ(view.size(), picture.size());
      // Showing the screen lets the box settle its scroll bars.
      ExpectActualViewOnScreen(*form, picture);
      const QSize client = form->sheetBox->viewport()->size();
      EXPECT_EQ(form->sheetBox->horizontalScrollBar()->isVisible(), width > client.width());
      EXPECT_EQ(form->sheetBox->verticalScrollBar()->isVisible(), height > client.height());
    } else {
      EXPECT_EQ(view.geometry(), QRect(0, 0, 368, 461));
      EXPECT_EQ(view.FittedRect(), QRect(QPoint(0, 0), c.drawn));
      ExpectWholePictureResampled(view.FittedImage(), width, height);
      ExpectFitViewOnScreen(*form);
      EXPECT_FALSE(form->sheetBox->horizontalScrollBar()->isVisible());
      EXPECT_FALSE(form->sheetBox->verticalScrollBar()->isVisible());
    }
    // The factors are the start-up ones, whatever the view.
    EXPECT_EQ(s.Viewport().mapping.scaleX, static_cast<double>(width) / c.box.width());
    EXPECT_EQ(s.Viewport().mapping.scaleY, static_cast<double>(height) / c.box.height());
  }
  // Two presses bring back the first view; the crop and the preview stay.
  EXPECT_EQ(storedAfterPress, c.forcedActual ? (std::vector<int>{0, 1}) : (std::vector<int>{1, 0}));
  EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes);
  EXPECT_EQ(PreviewBytes(), preview);
  EXPECT_TRUE(ShownSheet(view) == picture);
  EXPECT_TRUE(prompts_.shown.empty());
}

const GeometryCase kPictures[] = {
    {.name = "fits_the_box",
     .picture = {300, 400},
     .forcedActual = true,
     .box = {348, 465},
     .drawn = {345, 461}},
    {.name = "a4_sheet", .picture = {2480, 3508}, .box = {328, 465}, .drawn = {325, 461}},
    {.name = "landscape", .picture = {1600, 1200}, .box = {372, 279}, .drawn = {368, 276}},
    {.name = "square", .picture = {1000, 1000}, .box = {372, 372}, .drawn = {368, 368}},
    {.name = "width_limited_portrait",
     .picture = {900, 1000},
     .box = {418, 465},
     .drawn = {368, 408}},
    {.name = "aspect_four_fifths", .picture = {1200, 1500}, .box = {372, 465}, .drawn = {368, 461}},
    {.name = "tall_strip", .picture = {40, 3000}, .box = {6, 465}, .drawn = {6, 461}},
    {.name = "wide_strip", .picture = {3000, 40}, .box = {372, 4}, .drawn = {368, 4}},
};

INSTANTIATE_TEST_SUITE_P(Pictures, ViewGeometry, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<GeometryCase>& tested) {
                           return std::string(tested.param.name);
                         });

class ViewTest : public WindowFixture {};

// The distance from `p` to the segment from `a` to `b`.
double DistanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double t = std::clamp(QPointF::dotProduct(p - a, d) / QPointF::dotProduct(d, d), 0.0, 1.0);
  const QPointF off = p - (a + t * d);
  return std::hypot(off.x(), off.y());
}

// A turned cut is outlined where its print lies, along the turned border, in
// either view; its upright rectangle's corners stay bare. An upright cut
// keeps its dashes.
TEST(SheetViewOutline, ATurnedCutIsOutlinedAlongItsTurnedBorder) {
  QImage white(600, 500, QImage::Format_RGB888);
  white.fill(Qt::white);
  const TurnedCut cut{PixelRect{200, 150, 360, 370}, 8};
  for (const bool actual : {true, false}) {
    SCOPED_TRACE(actual ? "actual size" : "fitted");
    SheetView view;
    view.SetPicture(white);
    view.SetActualSize(actual, QSize(300, 250));
    view.SetOutline(cut);
    EXPECT_TRUE(view.OutlineDashes().isEmpty());
    ASSERT_EQ(view.TurnedOutline().size(), 4);
    const double scale = actual ? 1.0 : 0.5;
    const std::array<QPointF, 4> corners = CutCornersOnSheet(cut);
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int inked = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        if (shown.pixel(x, y) != kOutlineColour) continue;
        ++inked;
        double nearest = 1e9;
        for (std::size_t i = 0; i < 4; ++i) {
          nearest =
              std::min(nearest, DistanceToSegment(QPointF(x + 0.5, y + 0.5), corners[i] * scale,
                                                  corners[(i + 1) % 4] * scale));
        }
        EXPECT_LE(nearest, 1.5) << x << ", " << y;
      }
    }
    // Dashed: about half of a border of 2 * (160 + 220) pixels.
    const double border = 2 * (160 + 220) * scale;
    EXPECT_GT(inked, border / 3);
    EXPECT_LT(inked, border * 3 / 4);
    // The upright rectangle's top-left corner lies well outside the print.
    EXPECT_NE(shown.pixel(int(200 * scale), int(150 * scale)), kOutlineColour);
  }
  // Back to upright: the dashes, and no turned line.
  SheetView view;
  view.SetPicture(white);
  view.SetActualSize(true, QSize(300, 250));
  view.SetOutline(cut);
  view.SetOutline(TurnedCut{cut.rect, 0});
  EXPECT_TRUE(view.TurnedOutline().isEmpty());
  EXPECT_FALSE(view.OutlineDashes().isEmpty());
  ASSERT_TRUE(view.Outlined().has_value());
  EXPECT_FALSE(view.Outlined()->IsTurned());
}

// A fit view made off the event loop is shown only when it is the one the
// view would make: the fit rule's size, the sheet's kind. Any other is
// dropped and the sheet scaled here, so a stale or foreign one never shows.
TEST(MadeFitView, IsTakenOnlyWhenItIsTheViewsOwn) {
  const QImage sheet = CodedPicture(1200, 1500);
  const QImage grey = MakeGreyPicture(1200, 1500, 3);
  QImage otherSheet = FittedView(MakeTestPicture(1200, 1500, 9), kSheetFitArea);
  const struct {
    const char* name;
    QImage picture;
    QImage made;
  } cases[] = {
      {.name = "its own", .picture = sheet, .made = FittedView(sheet, kSheetFitArea)},
      {.name = "too small", .picture = sheet, .made = FittedView(sheet, QSize(200, 200))},
      {.name = "grey sheet, colour view",
       .picture = grey,
       .made = FittedView(WidenGrey(grey), kSheetFitArea)},
      {.name = "grey, its own", .picture = grey, .made = FittedView(grey, kSheetFitArea)},
      {.name = "none", .picture = sheet, .made = QImage()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SheetView plain, given;
    plain.SetPicture(c.picture);
    plain.SetActualSize(false, kSheetFitArea);
    given.SetPicture(c.picture, c.made);
    given.SetActualSize(false, kSheetFitArea);
    EXPECT_EQ(given.FittedImage(), plain.FittedImage());
    EXPECT_EQ(given.FittedImage(),
              FittedView(c.picture, kSheetFitArea).convertToFormat(QImage::Format_RGB888));
  }
  // Of the right size and kind, it is trusted as made from this sheet: the
  // view shows it rather than scaling again.
  SheetView trusting;
  trusting.SetPicture(sheet, otherSheet);
  trusting.SetActualSize(false, kSheetFitArea);
  EXPECT_EQ(trusting.FittedImage(), otherSheet);
  // Shown at actual size first, it still serves the first switch to fit.
  SheetView later;
  later.SetPicture(sheet, otherSheet);
  later.SetActualSize(true, kSheetFitArea);
  later.SetActualSize(false, kSheetFitArea);
  EXPECT_EQ(later.FittedImage(), otherSheet);
}

TEST_F(ViewTest, ActualSizeScrollsAndSelectsWhereThePictureIsShown) {
  const QImage sheet = MakeTestPicture(2480, 3508, 13);
  auto form = StartOnSheet(sheet, true, false);
  QScrollArea& box = *form->sheetBox;
  ASSERT_TRUE(form->sheetView->ActualSize());
  ASSERT_TRUE(box.horizontalScrollBar()->isVisible());
  ASSERT_TRUE(box.verticalScrollBar()->isVisible());
  EXPECT_EQ(box.horizontalScrollBar()->maximum(), 2480 - box.viewport()->width());
  EXPECT_EQ(box.verticalScrollBar()->maximum(), 3508 - box.viewport()->height());

  box.horizontalScrollBar()->setValue(1800);
  box.verticalScrollBar()->setValue(2700);
  EXPECT_EQ(form->sheetView->pos(), QPoint(-1800, -2700));
  ExpectActualViewOnScreen(*form, sheet);

  // The window finds sheetView under the pointer at the scrolled place; view
  // positions stay relative to the control and so equal picture positions.
  PointerPress(*form, {1900, 2800}, Route::kWindow);
  PointerMove(*form, {2050, 2950}, Route::kWindow);
  ExpectActualViewOnScreen(*form, ShownSheet(*form->sheetView));
  EXPECT_FALSE(ShownSheet(*form->sheetView) == sheet);
  PointerRelease(*form, {2050, 2950}, Route::kWindow);
  EXPECT_EQ(form->Session().CutAfterDecode().Rect(), (PixelRect{1900, 2800, 2050, 2950}));
  EXPECT_EQ(PreviewBytes(),
            CjpegOracle(ExpectedCut(sheet, PixelRect{1900, 2800, 2050, 2950}), 100));
  EXPECT_TRUE(ShownSheet(*form->sheetView) == sheet);
  ExpectActualViewOnScreen(*form, sheet);

  // The fit view sits at the top-left of the client area, without scroll bars.
  form->viewModeButton->click();
  EXPECT_EQ(form->sheetView->geometry(), QRect(0, 0, 368, 461));
  ExpectFitViewOnScreen(*form);
  EXPECT_FALSE(box.horizontalScrollBar()->isVisible());
  EXPECT_FALSE(box.verticalScrollBar()->isVisible());
  form->viewModeButton->click();
  EXPECT_EQ(form->sheetView->size(), sheet.size());
  ExpectActualViewOnScreen(*form, sheet);
}

// A turned cut restored at start-up is outlined turned; a drag makes the cut
// upright again, and its outline the dashed rectangle.
TEST_F(ViewTest, TheWindowOutlinesATurnedCutTurned) {
  WriteSheet(MakeTestPicture(600, 500, 5));
  WriteSettingsText(QStringLiteral("[student]\n1001 张三=\n[xppath]\npathx=") + PhotoDir() +
                    QStringLiteral("\n[position]\nmex1=200\nmey1=150\nmex2=360\nmey2=370\n"
                                   "meangle=-2.5\n[rotat]\nis3to4=0\niscut=1\n"));
  auto form = Start();
  const SheetView& view = *form->sheetView;
  ASSERT_TRUE(view.Outlined().has_value());
  EXPECT_EQ(*view.Outlined(), form->Session().CutAfterDecode().Turned());
  EXPECT_DOUBLE_EQ(view.Outlined()->angleDegrees, -2.5);
  EXPECT_EQ(view.TurnedOutline().size(), 4);
  EXPECT_TRUE(view.OutlineDashes().isEmpty());

  DragOnSheet(*form, {50, 60}, {{150, 200}}, {250, 300}, Route::kControl);
  ASSERT_TRUE(view.Outlined().has_value());
  EXPECT_FALSE(view.Outlined()->IsTurned());
  EXPECT_TRUE(view.TurnedOutline().isEmpty());
  EXPECT_FALSE(view.OutlineDashes().isEmpty());
}

TEST_F(ViewTest, FailingWriteLeavesTheViewSwitched) {
  auto form = StartOnSheet(MakeTestPicture(1600, 1200), false, false);
  ASSERT_FALSE(form->sheetView->ActualSize());
  ASSERT_TRUE(QDir(ProgDir() + QStringLiteral("sysx")).removeRecursively());
  form->viewModeButton->click();
  EXPECT_TRUE(form->Session().ActualSizeView());
  EXPECT_TRUE(form->sheetView->ActualSize());
  EXPECT_EQ(form->sheetView->size(), QSize(1600, 1200));
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("error"));
  EXPECT_EQ(prompts_.shown[0].text, QStringLiteral("写 %1 失败.").arg(SettingsPath()));
}

}  // namespace
}  // namespace zubrelt::test
