#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "session/cut/cut_steps.h"
#include "session/found/found_cut.h"
#include "settings/profile_writer.h"
#include "support/photo_sheet.h"
#include "ui/quality_slider.h"
#include "ui/window_fixture.h"

// The photos found on the sheet in the window: the search once the window is
// up, with nothing shown until Ctrl+N; Ctrl+N and Ctrl+Shift+N from every
// control; the found photos outlined with their numbers in both views.

namespace zubrelt::test {
namespace {

const sheets::Sheet& PhotoSheet() {
  static const sheets::Sheet sheet = FourPhotoSheet();
  return sheet;
}

class FoundPhotosWindowTest : public WindowFixture {
 protected:
  // Student mode on the sheet of four photos, the cut (20, 30)-(170, 230),
  // the lock off, the view as given; shown and active, its search finished
  // and collected.
  std::unique_ptr<WindowUnderTest> Open(bool actualSize) {
    WriteSheet(PhotoSheet().image);
    WriteSettingsText(
        QStringLiteral("[student]\n1001 张三=\n1002 李四=\n[xppath]\npathx=") + PhotoDir() +
        QStringLiteral(
            "\n[position]\nmex1=20\nmey1=30\nmex2=170\nmey2=230\n[rotat]\nis3to4=0\niscut=%1\n")
            .arg(actualSize ? 1 : 0));
    auto form = Start();
    EXPECT_FALSE(form->Session().Refused());
    ShowAndActivate(*form);
    // Nothing asks for the photos: they arrive by themselves after the first frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Session().Found().List().has_value(); }, 10000));
    return form;
  }

  static PixelRect CutOf(CropWindow& form, std::size_t photo) {
    return CutOfFoundPhoto(form.Session().Found().List()->at(photo), std::nullopt,
                           PhotoSheet().image.size())
        .rect;
  }
};

// What the view must show without the found photos' outlines.
QImage Plain(const SheetView& view) {
  return WithOutline(view.ActualSize() ? ShownSheet(view) : view.FittedImage(), view);
}

// The part of the view the sheet box shows, unscrolled, once its scroll bars
// have come or gone.
QRect Visible(CropWindow& form, const QImage& plain) {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  const QSize box = form.sheetBox->viewport()->size();
  return QRect(0, 0, std::min(plain.width(), box.width()), std::min(plain.height(), box.height()));
}

TEST_F(FoundPhotosWindowTest, TheSearchWaitsForTheWindowsFirstFrame) {
  WriteSheet(PhotoSheet().image);
  WriteSettingsText(QStringLiteral("[position]\nmex1=20\nmey1=30\nmex2=170\nmey2=230\n"));
  auto form = Start();
  // Started but not shown: long enough for a search of this sheet, had one begun.
  QTest::qWait(300);
  EXPECT_FALSE(form->Session().Found().List());
  ShowAndActivate(*form);
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->Session().Found().List().has_value(); }, 10000));
}

TEST_F(FoundPhotosWindowTest, UntilCtrlNTheSheetLooksAsItAlwaysHas) {
  for (const bool actualSize : {true, false}) {
    SCOPED_TRACE(actualSize ? "actual size" : "fit");
    auto form = Open(actualSize);
    ASSERT_EQ(form->Session().Found().List()->size(), PhotoSheet().truth.size());
    EXPECT_TRUE(form->sheetView->FoundMarks().empty());
    const QImage plain = Plain(*form->sheetView);
    const QRect shown = Visible(*form, plain);
    EXPECT_EQ(OnScreen(*form, form->sheetView, shown), plain.copy(shown));
    for (QLabel* label : {form->sizeReadout, form->photoCountLabel, form->noticeLabel}) {
      EXPECT_FALSE(label->isVisible()) << label->objectName().toStdString();
    }
    EXPECT_EQ(form->Session().CutAfterDecode().Rect(), (PixelRect{20, 30, 170, 230}));
  }
}

TEST_F(FoundPhotosWindowTest, CtrlNAndCtrlShiftNActFromWhicheverControlHasTheFocus) {
  for (int i = 0; i < 7; ++i) {
    auto form = Open(false);
    const std::vector<QWidget*> controls = {
        form->qualitySlider,    form->quitButton, form->turnButton, form->viewModeButton,
        form->aspectLockButton, form->saveButton, form->studentList};
    QWidget* control = controls[static_cast<std::size_t>(i)];
    SCOPED_TRACE(control->objectName().toStdString());
    control->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(control, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(form->Session().CutAfterDecode().Rect(), CutOf(*form, 0));
    QTest::keyClick(control, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(control, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->Session().CutAfterDecode().Rect(), CutOf(*form, 2));
    ProfileWriter::WaitForAll();
    EXPECT_EQ(SettingInt("position", "mex1", -1), CutOf(*form, 2).Left);
    EXPECT_EQ(form->qualitySlider->Position(), 0);
    EXPECT_EQ(form->studentList->currentIndex(), -1);
    EXPECT_EQ(QApplication::focusWidget(), control);
    EXPECT_FALSE(form->Closed());
    EXPECT_TRUE(prompts_.shown.empty());
  }
}

TEST_F(FoundPhotosWindowTest, AtActualSizeTheBoxScrollsToThePhotoTaken) {
  auto form = Open(true);
  const QRect box(QPoint(0, 0), form->sheetBox->viewport()->size());
  for (int press = 0; press < 4; ++press) {
    QTest::keyClick(form->qualitySlider, Qt::Key_N, Qt::ControlModifier);
    const PixelRect& cut = form->Session().CutAfterDecode().Rect();
    SCOPED_TRACE(press);
    // As much of the cut as the box can hold is in view.
    const QRect shown =
        QRect(form->sheetView->mapTo(form->sheetBox->viewport(), QPoint(cut.Left, cut.Top)),
              QSize(static_cast<int>(cut.Width()), static_cast<int>(cut.Height())))
            .intersected(box);
    EXPECT_EQ(shown.width(), std::min(static_cast<int>(cut.Width()), box.width()));
    EXPECT_EQ(shown.height(), std::min(static_cast<int>(cut.Height()), box.height()));
  }
}

// Some pixel near `at` (view pixels) differs between the two pictures.
bool ChangedNear(const QImage& a, const QImage& b, QPointF at) {
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const QPoint p(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy);
      if (a.rect().contains(p) && a.pixel(p) != b.pixel(p)) return true;
    }
  }
  return false;
}

TEST_F(FoundPhotosWindowTest, CtrlNOutlinesTheFoundPhotosWithTheirNumbersInBothViews) {
  auto form = Open(false);
  const SheetView& view = *form->sheetView;
  QTest::keyClick(form->qualitySlider, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClick(form->qualitySlider, Qt::Key_N, Qt::ControlModifier);
  const std::vector<FoundPhoto>& found = *form->Session().Found().List();
  ASSERT_EQ(view.FoundMarks().size(), found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    const FoundMark& mark = view.FoundMarks()[i];
    EXPECT_EQ(mark.number, static_cast<int>(i + 1));
    EXPECT_EQ(mark.taken, i == 1);
    EXPECT_EQ(mark.corners[2], QPointF(found[i].Corners[2].X, found[i].Corners[2].Y));
  }
  EXPECT_TRUE(form->noticeLabel->isVisible());
  EXPECT_EQ(form->noticeLabel->text(), QString::fromUtf8("纸上的第 2 张相片，共 4 张。"));

  const QImage& sheet = PhotoSheet().image;
  for (const bool actualSize : {false, true}) {
    SCOPED_TRACE(actualSize ? "actual size" : "fit");
    if (view.ActualSize() != actualSize) form->viewModeButton->click();
    ASSERT_EQ(view.ActualSize(), actualSize);
    const QImage plain = Plain(view);
    const QRect shown = Visible(*form, plain);
    const QImage screen = OnScreen(*form, form->sheetView, shown);
    const double sx = double(plain.width()) / sheet.width();
    const double sy = double(plain.height()) / sheet.height();
    int visible = 0, outlined = 0, changedOutside = 0;
    for (const FoundPhoto& photo : found) {
      // The middle of the photo's left side, where no number stands.
      const QPointF left((photo.Corners[0].X + photo.Corners[3].X) / 2 * sx,
                         (photo.Corners[0].Y + photo.Corners[3].Y) / 2 * sy);
      if (!shown.contains(left.toPoint())) continue;
      ++visible;
      outlined += ChangedNear(screen, plain, left);
    }
    // Away from every found photo, the view is the sheet and the cut's outline.
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        bool near = false;
        for (const FoundPhoto& photo : found) {
          const QRectF box(photo.Box.Left * sx - 3, photo.Box.Top * sy - 3,
                           double(photo.Box.Width()) * sx + 6, double(photo.Box.Height()) * sy + 6);
          near = near || box.contains(x, y);
        }
        changedOutside += !near && screen.pixel(x, y) != plain.pixel(x, y);
      }
    }
    EXPECT_GE(visible, actualSize ? 1 : static_cast<int>(found.size()));
    EXPECT_EQ(outlined, visible);
    EXPECT_EQ(changedOutside, 0);

    EXPECT_TRUE(view.Picture() == sheet);
  }
}

}  // namespace
}  // namespace zubrelt::test
