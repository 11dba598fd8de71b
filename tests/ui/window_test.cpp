#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/form_fixture.h"
#include "ui/jpeg_view.h"
#include "ui/quality_slider.h"

namespace zubrelt::test {
namespace {

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

QColor TextColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

class WindowTest : public FormFixture {
 protected:
  QString SourceDir() const { return WorkDir() + QStringLiteral("src/"); }

  std::unique_ptr<TForm1> StartStudents(const QString& extra = QString()) {
    WriteSheet(sheet_);
    WriteSettingsText(QStringLiteral("[student]\n0001 张三=\n0002 李四=\n") + extra);
    auto form = Start();
    EXPECT_FALSE(form->Refused());
    EXPECT_TRUE(boxes_.shown.empty());
    return form;
  }

  std::unique_ptr<TForm1> StartConversion(const QString& name = QStringLiteral("scan.bmp")) {
    EXPECT_TRUE(QDir().mkpath(SourceDir()));
    WriteFileBytes(SourceDir() + name, name.endsWith(QStringLiteral("jpg"))
                                           ? CjpegOracle(sheet_, 90)
                                           : MakeBmp24(sheet_));
    WriteSettingsText(
        QStringLiteral("[xppath]\npathy=%1\nnamex=%2\nisonefile=1\n").arg(SourceDir(), name));
    auto form = Start();
    EXPECT_FALSE(form->Refused());
    EXPECT_TRUE(boxes_.shown.empty());
    return form;
  }

  // Opens the window as the event loop would and makes it the active one, so
  // that keys reach it as they reach a window the user is typing into.
  static void Open(TForm1& form) {
    form.ShowCentred();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  static std::vector<QWidget*> TabControls(TForm1& form) {
    return {form.TrackBar1, form.Button1, form.Button2,  form.Button3,
            form.Button4,   form.Button5, form.ComboBox1};
  }

  QImage sheet_ = MakeTestPicture(200, 250, 4);
};

// ---- layouts ------------------------------------------------------------------

struct Place {
  const char* name;
  QRect geometry;
};

void ExpectPlaces(TForm1& form, const std::vector<Place>& places) {
  for (const Place& place : places) {
    auto* widget = form.findChild<QWidget*>(QString::fromLatin1(place.name));
    ASSERT_NE(widget, nullptr) << place.name;
    const QRect& want = place.geometry;
    // A width or height of 0 marks a label sized to its text: only its corner is fixed.
    if (want.width() == 0) {
      EXPECT_EQ(widget->pos(), want.topLeft()) << place.name;
    } else {
      EXPECT_EQ(widget->geometry(), want) << place.name;
    }
  }
}

void ExpectHidden(TForm1& form, const std::vector<const char*>& names, bool hidden) {
  for (const char* name : names) {
    auto* widget = form.findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(widget, nullptr) << name;
    EXPECT_EQ(widget->isHidden(), hidden) << name;
  }
}

TEST_F(WindowTest, ConversionLayoutMovesTheButtonsAndTheSlider) {
  auto form = StartConversion();
  EXPECT_EQ(form->windowTitle(),
            QStringLiteral("转换所选的图片为JPG格式，可任意切分，并以原文件名存盘。"));
  EXPECT_EQ(form->Button5->text(), QStringLiteral("确定"));
  EXPECT_EQ(form->Button1->text(), QStringLiteral("取消"));
  EXPECT_EQ(form->LabelCUR->text(), QStringLiteral("转换后的图片"));
  EXPECT_EQ(form->Labelfile->text(), QStringLiteral("原文件：scan.bmp    转换后的文件：scan.jpg"));
  EXPECT_EQ(form->LABELpath->text(), QStringLiteral("图片文件存放的文件夹：") + SourceDir());
  ExpectPlaces(*form, {{"Button5", QRect(410, 279, 87, 33)},
                       {"Button1", QRect(410, 473, 87, 33)},
                       {"Button2", QRect(410, 223, 87, 33)},
                       {"TrackBar1", QRect(548, 17, 33, 177)},
                       {"ScrollBox1", QRect(374, 0, 144, 192)},
                       {"Label6", QRect(538, 197, 0, 0)},
                       {"Label3", QRect(583, 26, 0, 0)},
                       {"Label4", QRect(586, 172, 0, 0)},
                       {"Labelfile", QRect(383, 346, 0, 0)},
                       {"LABELpath", QRect(383, 326, 0, 0)},
                       {"Labelx4", QRect(378, 372, 394, 88)}});
  ExpectHidden(*form, {"ComboBox1", "Labelx1", "Labelx2", "Labelx3", "Image3", "ScrollBox3"}, true);
  ExpectHidden(*form, {"Labelx4", "LabelCUR", "Labelfile", "LABELpath", "Button5", "Button1"},
               false);
}

TEST_F(WindowTest, ConversionStemLosesFourBytesWhateverTheyAre) {
  auto form = StartConversion(QStringLiteral("abjpg"));
  EXPECT_EQ(form->Labelfile->text(), QStringLiteral("原文件：abjpg    转换后的文件：a.jpg"));
}

struct StudentFolder {
  const char* name;
  const char* folder;  // UTF-8, as stored in the settings file
};

class StudentLayoutTest : public WindowTest, public ::testing::WithParamInterface<StudentFolder> {};

TEST_P(StudentLayoutTest, KeepsTheDesignAndShowsTheFolderAsStored) {
  const QString folder = QString::fromUtf8(GetParam().folder);
  auto form = StartStudents(QStringLiteral("[xppath]\npathx=%1\n").arg(folder));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Zubrelt"));
  EXPECT_EQ(form->LABELpath->text(), QStringLiteral("当前学生相片存放的文件夹：") + folder);
  // Sized to its text on one line, however long: it runs past the edge.
  EXPECT_FALSE(form->LABELpath->wordWrap());
  EXPECT_EQ(form->LABELpath->width(), form->LABELpath->sizeHint().width());
  EXPECT_EQ(form->LabelCUR->text(), QStringLiteral("该生当前的相片"));
  EXPECT_EQ(form->Labelfile->text(), QStringLiteral("存放的文件名："));
  EXPECT_EQ(form->Button5->text(), QStringLiteral("相片存盘"));
  EXPECT_EQ(form->Button1->text(), QStringLiteral("退出"));
  ExpectPlaces(*form, {{"Button5", QRect(408, 279, 89, 34)},
                       {"Button1", QRect(404, 473, 85, 34)},
                       {"Button2", QRect(410, 223, 87, 33)},
                       {"TrackBar1", QRect(721, 17, 33, 177)},
                       {"ComboBox1", QRect(529, 72, 184, 24)},
                       {"ScrollBox3", QRect(555, 104, 144, 192)},
                       {"Labelx1", QRect(528, 32, 193, 41)},
                       {"Labelx3", QRect(378, 372, 376, 87)},
                       {"Label6", QRect(719, 197, 0, 0)},
                       {"Label3", QRect(754, 26, 0, 0)},
                       {"Label4", QRect(757, 172, 0, 0)},
                       {"Labelx2", QRect(581, 301, 0, 0)},
                       {"LABELpath", QRect(383, 326, 0, 0)}});
  ExpectHidden(*form, {"ComboBox1", "Labelx1", "Labelx2", "Labelx3", "Image3", "ScrollBox3"},
               false);
  ExpectHidden(*form, {"Labelx4"}, true);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, StudentLayoutTest,
    ::testing::Values(StudentFolder{"empty", ""}, StudentFolder{"backslashes", "D:\\photos"},
                      StudentFolder{
                          "long_chinese",
                          "/学生/相片/二零二四级/高一年级/第三班/相片存放处/很长的文件夹名字/"}),
    [](const ::testing::TestParamInfo<StudentFolder>& info) {
      return std::string(info.param.name);
    });

// ---- blinking -----------------------------------------------------------------

TEST_F(WindowTest, LabelsStartBlueAndAlternateRedAndBlueFromTheSecondTick) {
  for (bool conversion : {false, true}) {
    SCOPED_TRACE(conversion ? "conversion" : "student");
    auto form = conversion ? StartConversion() : StartStudents();
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 200);
    // The ticks are driven by hand from here on.
    form->Timer1->stop();
    ASSERT_EQ(form->State().BlinkPhase, 0);
    EXPECT_EQ(TextColour(form->LabelCUR), kBlue);
    EXPECT_EQ(TextColour(form->Labelfile), kBlue);
    for (int tick = 1; tick <= 5; ++tick) {
      SCOPED_TRACE(tick);
      // A tick as the timer delivers it.
      ASSERT_TRUE(QMetaObject::invokeMethod(form->Timer1, "timeout", Qt::DirectConnection));
      const QColor want = tick % 2 == 1 ? kBlue : kRed;
      EXPECT_EQ(TextColour(form->LabelCUR), want);
      EXPECT_EQ(TextColour(form->Labelfile), want);
      EXPECT_EQ(form->State().BlinkPhase, tick % 2);
    }
    // Only these two blink.
    EXPECT_EQ(TextColour(form->Labelx2), kBlue);
    EXPECT_EQ(TextColour(form->LABELpath), QColor(0, 128, 255));
  }
}

// ---- keyboard ------------------------------------------------------------------

TEST_F(WindowTest, WindowOpensWithTheFocusOnTheSlider) {
  auto form = StartStudents();
  Open(*form);
  EXPECT_EQ(QApplication::focusWidget(), form->TrackBar1);
}

TEST_F(WindowTest, EscapeClosesFromEveryControl) {
  for (bool conversion : {false, true}) {
    for (std::size_t i = 0; i < 7; ++i) {
      auto form = conversion ? StartConversion() : StartStudents();
      QWidget* control = TabControls(*form)[i];
      if (control->isHidden()) continue;
      SCOPED_TRACE(control->objectName().toStdString() + (conversion ? " conversion" : " student"));
      int clicks = 0;
      QObject::connect(form->Button1, &QPushButton::clicked, [&] { ++clicks; });
      Open(*form);
      control->setFocus();
      ASSERT_EQ(QApplication::focusWidget(), control);
      QTest::keyClick(control, Qt::Key_Escape);
      EXPECT_EQ(clicks, 1);
      EXPECT_TRUE(form->Closed());
      EXPECT_TRUE(boxes_.shown.empty());
    }
  }
}

TEST_F(WindowTest, EscapeWithShiftCtrlOrAltDoesNothing) {
  auto form = StartStudents();
  Open(*form);
  const int encodes = form->EncodeCount();
  for (QWidget* control :
       {static_cast<QWidget*>(form->TrackBar1), static_cast<QWidget*>(form->Button3),
        static_cast<QWidget*>(form->Button4)}) {
    control->setFocus();
    for (Qt::KeyboardModifier modifier :
         {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
      SCOPED_TRACE(control->objectName().toStdString() + " " +
                   std::to_string(static_cast<int>(modifier)));
      QTest::keyClick(control, Qt::Key_Escape, modifier);
      EXPECT_FALSE(form->Closed());
    }
  }
  EXPECT_EQ(form->EncodeCount(), encodes);
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(WindowTest, EscapeOnTheOpenListOnlyClosesTheList) {
  auto form = StartStudents();
  Open(*form);
  form->ComboBox1->setFocus();
  form->ComboBox1->showPopup();
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  // Keys go where the open list has its focus: its item view.
  ASSERT_EQ(popup->focusWidget(), form->ComboBox1->view());
  QTest::keyClick(form->ComboBox1->view(), Qt::Key_Escape);
  EXPECT_FALSE(form->ComboBox1->view()->isVisible());
  EXPECT_FALSE(form->Closed());
  QTest::keyClick(form->ComboBox1, Qt::Key_Escape);
  EXPECT_TRUE(form->Closed());
}

TEST_F(WindowTest, EnterPressesOnlyTheFocusedButton) {
  auto form = StartStudents();
  std::map<QWidget*, int> clicks;
  for (QPushButton* button :
       {form->Button1, form->Button2, form->Button3, form->Button4, form->Button5}) {
    QObject::connect(button, &QPushButton::clicked, [&clicks, button] { ++clicks[button]; });
  }
  Open(*form);
  // Button1 last: it closes the window.
  const std::vector<QWidget*> order{form->TrackBar1, form->ComboBox1, form->Button2, form->Button3,
                                    form->Button4,   form->Button5,   form->Button1};
  std::map<QWidget*, int> expected;
  for (QWidget* control : order) {
    SCOPED_TRACE(control->objectName().toStdString());
    control->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), control);
    const bool isButton = qobject_cast<QPushButton*>(control) != nullptr;
    QTest::keyClick(control, Qt::Key_Return);
    if (isButton) ++expected[control];
    EXPECT_EQ(clicks, expected);
    if (control == form->Button1) break;
    QTest::keyClick(control, Qt::Key_Enter);
    if (isButton) ++expected[control];
    EXPECT_EQ(clicks, expected);
  }
  EXPECT_TRUE(form->Closed());
  // The closed list took no entry from Enter, and Button5 asked for one twice.
  EXPECT_EQ(form->ComboBox1->currentIndex(), -1);
  EXPECT_EQ(boxes_.Count(QStringLiteral("information")), 2);
}

TEST_F(WindowTest, TabCyclesThroughTheControlsInDesignOrder) {
  for (bool conversion : {false, true}) {
    SCOPED_TRACE(conversion ? "conversion" : "student");
    // A sheet larger than the view, so the scroll bars are there to be skipped.
    sheet_ = MakeTestPicture(600, 700, 2);
    auto form = conversion ? StartConversion() : StartStudents();
    Open(*form);
    std::vector<QWidget*> cycle;
    for (QWidget* control : TabControls(*form)) {
      if (!control->isHidden()) cycle.push_back(control);
    }
    ASSERT_EQ(QApplication::focusWidget(), cycle[0]);
    for (std::size_t step = 1; step <= cycle.size(); ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), cycle[step % cycle.size()]) << "Tab " << step;
    }
    for (std::size_t step = 1; step <= cycle.size(); ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
      EXPECT_EQ(QApplication::focusWidget(), cycle[(cycle.size() - step) % cycle.size()])
          << "Shift+Tab " << step;
    }
    form->close();
  }
}

struct SliderKey {
  const char* name;
  int start;
  Qt::Key key;
  int expected;
};

class SliderKeyTest : public WindowTest, public ::testing::WithParamInterface<SliderKey> {};

TEST_P(SliderKeyTest, KeyReportsAtOnceAndAgainOnRelease) {
  const SliderKey& c = GetParam();
  const QImage sheet = MakeTestPicture(200, 250, 13);
  WriteSheet(sheet);
  WriteSettingsText(QStringLiteral("[compres]\ncomprerate=%1\n").arg(c.start));
  auto form = Start();
  ASSERT_FALSE(form->Refused());
  Open(*form);
  QWidget* focused = QApplication::focusWidget();
  ASSERT_EQ(focused, form->TrackBar1);
  ASSERT_EQ(form->TrackBar1->Position(), c.start);
  const QByteArray expected = CjpegOracle(ExpectedCut(sheet, 0, 0, 144, 192), 100 - c.expected);
  const int encodes = form->EncodeCount();

  QTest::keyPress(focused, c.key);
  EXPECT_EQ(form->TrackBar1->Position(), c.expected);
  EXPECT_EQ(form->EncodeCount(), encodes + 1);
  EXPECT_EQ(form->State().Quality, 100 - c.expected);
  EXPECT_EQ(SettingInt("compres", "comprerate", -1), c.expected);
  EXPECT_EQ(PreviewBytes(), expected);
  EXPECT_EQ(form->Image2->Jpeg()->Data(), expected);

  // The release remakes the preview at the same position: the file comes back.
  ASSERT_TRUE(QFile::remove(WorkFile("tempyy.jpg")));
  QTest::keyRelease(focused, c.key);
  EXPECT_EQ(form->TrackBar1->Position(), c.expected);
  EXPECT_EQ(form->EncodeCount(), encodes + 2);
  EXPECT_EQ(PreviewBytes(), expected);
  EXPECT_EQ(SettingInt("compres", "comprerate", -1), c.expected);
  EXPECT_TRUE(boxes_.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SliderKeyTest,
    ::testing::Values(SliderKey{"down_adds_one", 35, Qt::Key_Down, 36},
                      SliderKey{"up_takes_one", 35, Qt::Key_Up, 34},
                      SliderKey{"page_down_adds_ten", 35, Qt::Key_PageDown, 45},
                      SliderKey{"page_up_takes_ten", 35, Qt::Key_PageUp, 25},
                      SliderKey{"down_from_the_top", 0, Qt::Key_Down, 1},
                      SliderKey{"up_at_the_top", 0, Qt::Key_Up, 0},
                      SliderKey{"page_up_at_the_top", 0, Qt::Key_PageUp, 0},
                      SliderKey{"down_at_the_bottom", 100, Qt::Key_Down, 100},
                      SliderKey{"page_down_stops_at_the_bottom", 95, Qt::Key_PageDown, 100}),
    [](const ::testing::TestParamInfo<SliderKey>& info) { return std::string(info.param.name); });

TEST_F(WindowTest, KeysThatAreNoSliderStepDoNotReport) {
  auto form = StartStudents();
  Open(*form);
  const int encodes = form->EncodeCount();
  for (Qt::Key key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_Shift}) {
    QTest::keyClick(form->TrackBar1, key);
  }
  EXPECT_EQ(form->EncodeCount(), encodes);
  EXPECT_EQ(form->TrackBar1->Position(), 0);
}

}  // namespace
}  // namespace zubrelt::test
