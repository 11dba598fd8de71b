/*
 * Starts the real window on a temporary program folder and checks what a user meets: captions,
 * geometry and hidden controls in student and conversion mode, the two blinking labels, and how
 * keys act. Each test picks a mode through the fixture's start helpers; the keyboard tests then
 * call Open, because focus and key delivery need a shown, active window. Results are read from the
 * widgets, from the session's preview with its count of encodes, and from the files in the working
 * directory. The scripted prompts record message boxes, so an empty record is itself a result in
 * several tests.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include "ui/photo_view.h"
#include "ui/quality_slider.h"
#include "ui/window_fixture.h"
#include "ui/window_style.h"

namespace zubrelt::test {
namespace {

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// Reads the palette's WindowText role, so the colour checks hold only while the window colours its
// labels through the palette.
QColor TextColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

class WindowTest : public WindowFixture {
 protected:
  // The extra text goes after the last student line, which ends in a newline, so it can open a
  // section of its own such as [xppath].
  std::unique_ptr<CropWindow> StartStudents(const QString& extra = QString()) {
    return StartStudentMode(sheet_, QStringLiteral("[student]\n0001 张三=\n0002 李四=\n") + extra);
  }

  std::unique_ptr<CropWindow> StartConversion(const QString& name = QStringLiteral("scan.bmp")) {
    // The content is picked by the last three letters alone, without a dot: "abjpg" gets a JPEG of
    // quality 90, while "scan.bmp" gets a 24-bit BMP.
    return StartConversionMode(
        name, name.endsWith(QStringLiteral("jpg")) ? CjpegOracle(sheet_, 90) : MakeBmp24(sheet_));
  }

  // Opens the window as the event loop would and makes it the active one, so
  // that keys reach it as they reach a window the user is typing into.
  static void Open(CropWindow& form) {
    form.ShowCentred();
    QApplication::setActiveWindow(&form);
    // A failed ASSERT leaves only the function it stands in, and that function must return void.
    // The calling test runs on after it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  // The order is the tab order the window must keep, with the slider first. The list is included
  // although conversion mode hides it, so callers have to skip hidden controls.
  static std::vector<QWidget*> TabControls(CropWindow& form) {
    return {form.qualitySlider,    form.quitButton, form.turnButton, form.viewModeButton,
            form.aspectLockButton, form.saveButton, form.studentList};
  }

  // Not const, because the start helpers read it when they are called: a test that needs another
  // size assigns a new picture before it starts the window.
  QImage sheet_ = MakeTestPicture(200, 250, 4);
};

// ---- layouts ------------------------------------------------------------------

struct Place {
  // The widget's objectName, by which findChild looks it up at any depth below the window.
  // Renaming the object in the window breaks the lookup here, not the build.
  const char* name;
  // Relative to the widget's parent, as QWidget::geometry() reports it.
  QRect geometry;
};

void ExpectPlaces(CropWindow& form, const std::vector<Place>& places) {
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

// isHidden() tells whether a widget is itself hidden, not whether it is on the screen. That lets
// the layout tests check a window that was never shown, where isVisible() would be false for every
// child.
void ExpectHidden(CropWindow& form, const std::vector<const char*>& names, bool hidden) {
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
  EXPECT_EQ(form->saveButton->text(), QStringLiteral("确定"));
  EXPECT_EQ(form->quitButton->text(), QStringLiteral("取消"));
  EXPECT_EQ(form->previewCaption->text(), QStringLiteral("转换后的图片"));
  EXPECT_EQ(form->fileNameLabel->text(),
            QStringLiteral("原文件：scan.bmp    转换后的文件：scan.jpg"));
  EXPECT_EQ(form->folderLabel->text(), QStringLiteral("图片文件存放的文件夹：") + SourceDir());
  // These are conversion mode's own places. The slider stands at x 548 here and at 721 in student
  // mode, while turnButton has the same rectangle in both.
  ExpectPlaces(*form, {{"saveButton", QRect(410, 279, 87, 33)},
                       {"quitButton", QRect(410, 473, 87, 33)},
                       {"turnButton", QRect(410, 223, 87, 33)},
                       {"qualitySlider", QRect(548, 17, 33, 177)},
                       {"previewBox", QRect(374, 0, 144, 192)},
                       {"qualityCaption", QRect(538, 197, 0, 0)},
                       {"bestQualityMark", QRect(583, 26, 0, 0)},
                       {"worstQualityMark", QRect(586, 172, 0, 0)},
                       {"fileNameLabel", QRect(383, 346, 0, 0)},
                       {"folderLabel", QRect(383, 326, 0, 0)},
                       {"conversionInstructions", QRect(378, 372, 394, 88)}});
  ExpectHidden(*form,
               {"studentList", "studentQuestion", "existingPhotoCaption", "studentInstructions",
                "existingPhotoView", "existingPhotoBox"},
               true);
  ExpectHidden(*form,
               {"conversionInstructions", "previewCaption", "fileNameLabel", "folderLabel",
                "saveButton", "quitButton"},
               false);
}

TEST_F(WindowTest, ConversionStemLosesFourBytesWhateverTheyAre) {
  auto form = StartConversion(QStringLiteral("abjpg"));
  // The name has five characters and no dot. Dropping the last four leaves "a", and ".jpg" is
  // appended to that, just as "scan.bmp" becomes "scan.jpg".
  EXPECT_EQ(form->fileNameLabel->text(), QStringLiteral("原文件：abjpg    转换后的文件：a.jpg"));
}

struct StudentFolder {
  const char* name;
  const char* folder;  // UTF-8, as stored in the settings file
  bool fits;           // within the window, right of the label's left edge
};

// WindowTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class StudentLayoutTest : public WindowTest, public ::testing::WithParamInterface<StudentFolder> {};

TEST_P(StudentLayoutTest, KeepsTheDesignAndShowsTheFolderAsStored) {
  const QString folder = QString::fromUtf8(GetParam().folder);
  // The folder goes into the settings file unchanged, and the label must show it unchanged too:
  // the backslash case holds one backslash in the file and one on the label. An empty folder
  // leaves the bare caption.
  auto form = StartStudents(QStringLiteral("[xppath]\npathx=%1\n").arg(folder));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Zubrelt"));
  const QString whole = QStringLiteral("当前学生相片存放的文件夹：") + folder;
  if (GetParam().fits) {
    EXPECT_EQ(form->folderLabel->text(), whole);
    EXPECT_TRUE(form->folderLabel->toolTip().isEmpty());
  } else {
    // Cut in the middle to end inside the window, the whole in the tooltip.
    const QString shown = form->folderLabel->text();
    // U+2026 is the single-character ellipsis. What stands before it must begin the whole text and
    // what follows must end it, so the test doesn't depend on how many characters the font leaves
    // room for. The check below also stops on -1, when no ellipsis was found.
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    ASSERT_GT(cut, 0) << shown.toStdString();
    EXPECT_TRUE(whole.startsWith(shown.left(cut)));
    EXPECT_TRUE(whole.endsWith(shown.mid(cut + 1)));
    EXPECT_EQ(form->folderLabel->toolTip(), whole);
    EXPECT_LE(form->folderLabel->x() + form->folderLabel->width(), form->width());
  }
  // Sized to its text on one line.
  EXPECT_FALSE(form->folderLabel->wordWrap());
  // Together with word wrap being off, this ties the label's width to its one line of text, so a
  // change of text without a resize would fail here.
  EXPECT_EQ(form->folderLabel->width(), form->folderLabel->sizeHint().width());
  EXPECT_EQ(form->previewCaption->text(), QStringLiteral("该生当前的相片"));
  EXPECT_EQ(form->fileNameLabel->text(), QStringLiteral("存放的文件名："));
  EXPECT_EQ(form->saveButton->text(), QStringLiteral("相片存盘"));
  EXPECT_EQ(form->quitButton->text(), QStringLiteral("退出"));
  ExpectPlaces(*form, {{"saveButton", QRect(408, 279, 89, 34)},
                       {"quitButton", QRect(404, 473, 85, 34)},
                       {"turnButton", QRect(410, 223, 87, 33)},
                       {"qualitySlider", QRect(721, 17, 33, 177)},
                       {"studentList", QRect(529, 72, 184, 24)},
                       {"existingPhotoBox", QRect(555, 104, 144, 192)},
                       {"studentQuestion", QRect(528, 32, 193, 41)},
                       {"studentInstructions", QRect(378, 372, 376, 87)},
                       {"qualityCaption", QRect(719, 197, 0, 0)},
                       {"bestQualityMark", QRect(754, 26, 0, 0)},
                       {"worstQualityMark", QRect(757, 172, 0, 0)},
                       {"existingPhotoCaption", QRect(581, 301, 0, 0)},
                       {"folderLabel", QRect(383, 326, 0, 0)}});
  ExpectHidden(*form,
               {"studentList", "studentQuestion", "existingPhotoCaption", "studentInstructions",
                "existingPhotoView", "existingPhotoBox"},
               false);
  ExpectHidden(*form, {"conversionInstructions"}, true);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, StudentLayoutTest,
    ::testing::Values(
        StudentFolder{"empty", "", true}, StudentFolder{"backslashes", "D:\\photos", true},
        StudentFolder{"chinese", "/学生/相片/2024级新生/高一/", true},
        StudentFolder{"long_chinese",
                      "/学生/相片/二零二四级/高一年级/第三班/相片存放处/很长的文件夹名字/", false}),
    [](const ::testing::TestParamInfo<StudentFolder>& tested) {
      // GoogleTest accepts only letters, digits and underscores in these names and wants them
      // unique, which is why a case carries a name besides its folder text.
      return std::string(tested.param.name);
    });

// ---- blinking -----------------------------------------------------------------

TEST_F(WindowTest, LabelsStartBlueAndAlternateRedAndBlueFromTheSecondTick) {
  for (bool conversion : {false, true}) {
    SCOPED_TRACE(conversion ? "conversion" : "student");
    auto form = conversion ? StartConversion() : StartStudents();
    EXPECT_TRUE(form->blinkTimer->isActive());
    EXPECT_EQ(form->blinkTimer->interval(), 200);
    // The ticks are driven by hand from here on.
    form->blinkTimer->stop();
    // Read before the first tick, so this is the colour the labels start with.
    EXPECT_EQ(TextColour(form->previewCaption), kBlue);
    EXPECT_EQ(TextColour(form->fileNameLabel), kBlue);
    // The first tick leaves the labels blue, so five ticks show blue, red, blue, red, blue. Odd
    // ticks are blue and even ones red.
    for (int tick = 1; tick <= 5; ++tick) {
      SCOPED_TRACE(tick);
      // A tick as the timer delivers it.
      ASSERT_TRUE(QMetaObject::invokeMethod(form->blinkTimer, "timeout", Qt::DirectConnection));
      const QColor want = tick % 2 == 1 ? kBlue : kRed;
      EXPECT_EQ(TextColour(form->previewCaption), want);
      EXPECT_EQ(TextColour(form->fileNameLabel), want);
    }
    // Only these two blink.
    EXPECT_EQ(TextColour(form->existingPhotoCaption), kBlue);
    // The folder label keeps a blue of its own, different from the one that blinks.
    EXPECT_EQ(TextColour(form->folderLabel), QColor(0, 128, 255));
  }
}

// ---- keyboard ------------------------------------------------------------------

// The controls' face is hinted as the font configuration says of it, which
// Qt itself does not ask: Debian's package of the face configures it
// unhinted. Its text then takes the same room as hinted.
TEST_F(WindowTest, TheControlsFaceIsHintedAsTheFontConfigurationSays) {
  // This follows fontconfig's own matching order: parse the name, apply the configuration's rules,
  // fill in the defaults, then match. Without the two substitutions the match could miss settings
  // that the configuration makes. A null configuration means the current one.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("WenQuanYi Micro Hei-13"));
  ASSERT_NE(pattern, nullptr);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  ASSERT_NE(match, nullptr);
  // Starts as true because FcPatternGetBool leaves the variable alone when the match has no such
  // property, so a configuration that says nothing counts as hinted.
  FcBool hinting = FcTrue;
  FcPatternGetBool(match, FC_HINTING, 0, &hinting);
  // Both patterns belong to the caller. The flag has been copied out by now, so nothing below
  // needs them.
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  EXPECT_EQ(hinting, FcFalse) << "the face's package configures it unhinted";
  for (const int size : {11, 12, 13}) {
    const QFont font = ControlFont(size);
    EXPECT_EQ(font.hintingPreference(),
              hinting ? QFont::PreferDefaultHinting : QFont::PreferNoHinting);
    // A copy that differs only in its hinting preference. Equal advance and height mean that the
    // preference doesn't move the fixed layout or alter where a long folder name is cut.
    QFont hinted = font;
    hinted.setHintingPreference(QFont::PreferDefaultHinting);
    const QString text = QStringLiteral("当前学生相片所在的文件夹：/home/clerk/2026 1001 张伟");
    EXPECT_EQ(QFontMetrics(font).horizontalAdvance(text),
              QFontMetrics(hinted).horizontalAdvance(text));
    EXPECT_EQ(QFontMetrics(font).height(), QFontMetrics(hinted).height());
  }
}

TEST_F(WindowTest, WindowOpensWithTheFocusOnTheSlider) {
  auto form = StartStudents();
  Open(*form);
  EXPECT_EQ(QApplication::focusWidget(), form->qualitySlider);
}

TEST_F(WindowTest, EscapeClosesFromEveryControl) {
  for (bool conversion : {false, true}) {
    // The bound is the length of TabControls(), which can't be asked before a window exists. A
    // control added there needs this number raised, or it goes untested.
    for (std::size_t i = 0; i < 7; ++i) {
      // Each control needs a fresh window, since Escape closes the one it is tried on.
      auto form = conversion ? StartConversion() : StartStudents();
      QWidget* control = TabControls(*form)[i];
      if (control->isHidden()) continue;
      SCOPED_TRACE(control->objectName().toStdString() + (conversion ? " conversion" : " student"));
      int clicks = 0;
      // Escape has to act through quitButton, so its clicked signal is counted: exactly one click,
      // besides the window being closed.
      QObject::connect(form->quitButton, &QPushButton::clicked, [&] { ++clicks; });
      Open(*form);
      control->setFocus();
      ASSERT_EQ(QApplication::focusWidget(), control);
      QTest::keyClick(control, Qt::Key_Escape);
      EXPECT_EQ(clicks, 1);
      EXPECT_TRUE(form->Closed());
      // The streamed text is evaluated only when the check fails, that is, when there is a first
      // prompt to read.
      EXPECT_TRUE(prompts_.shown.empty()) << prompts_.shown.front().text.toStdString();
    }
  }
}

TEST_F(WindowTest, EscapeWithShiftCtrlOrAltDoesNothing) {
  auto form = StartStudents();
  Open(*form);
  // Taken after Open, so the encodes made while starting are not counted. An unchanged count at
  // the end shows that no key remade the preview.
  const int encodes = form->Session().Preview().EncodeCount();
  for (QWidget* control :
       {static_cast<QWidget*>(form->qualitySlider), static_cast<QWidget*>(form->viewModeButton),
        static_cast<QWidget*>(form->aspectLockButton)}) {
    control->setFocus();
    for (Qt::KeyboardModifier modifier :
         {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
      SCOPED_TRACE(control->objectName().toStdString() + " " +
                   std::to_string(static_cast<int>(modifier)));
      QTest::keyClick(control, Qt::Key_Escape, modifier);
      EXPECT_FALSE(form->Closed());
    }
  }
  EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes);
  EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(WindowTest, EscapeOnTheOpenListOnlyClosesTheList) {
  auto form = StartStudents();
  Open(*form);
  form->studentList->setFocus();
  form->studentList->showPopup();
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  // Keys go where the open list has its focus: its item view.
  ASSERT_EQ(popup->focusWidget(), form->studentList->view());
  QTest::keyClick(form->studentList->view(), Qt::Key_Escape);
  EXPECT_FALSE(form->studentList->view()->isVisible());
  EXPECT_FALSE(form->Closed());
  // The first Escape was used up by the open list. With the list closed, the same key on the same
  // control closes the window.
  QTest::keyClick(form->studentList, Qt::Key_Escape);
  EXPECT_TRUE(form->Closed());
}

TEST_F(WindowTest, EnterPressesOnlyTheFocusedButton) {
  auto form = StartStudents();
  std::map<QWidget*, int> clicks;
  for (QPushButton* button : {form->quitButton, form->turnButton, form->viewModeButton,
                              form->aspectLockButton, form->saveButton}) {
    // The button is captured by value because the loop variable changes with each turn, while the
    // map is shared by reference.
    QObject::connect(button, &QPushButton::clicked, [&clicks, button] { ++clicks[button]; });
  }
  Open(*form);
  // quitButton last: it closes the window.
  const std::vector<QWidget*> order{form->qualitySlider,  form->studentList,      form->turnButton,
                                    form->viewModeButton, form->aspectLockButton, form->saveButton,
                                    form->quitButton};
  // Gets an entry only for a control that should have been clicked. Comparing whole maps also
  // catches a click on some other button, which would appear as an extra key; after turnButton,
  // for example, both maps hold turnButton with 2.
  std::map<QWidget*, int> expected;
  for (QWidget* control : order) {
    SCOPED_TRACE(control->objectName().toStdString());
    control->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), control);
    const bool isButton = qobject_cast<QPushButton*>(control) != nullptr;
    // Key_Return is the main key and Key_Enter the one on the keypad. Both must press the button,
    // so each button except quitButton ends with two clicks.
    QTest::keyClick(control, Qt::Key_Return);
    if (isButton) ++expected[control];
    EXPECT_EQ(clicks, expected);
    if (control == form->quitButton) break;
    QTest::keyClick(control, Qt::Key_Enter);
    if (isButton) ++expected[control];
    EXPECT_EQ(clicks, expected);
  }
  EXPECT_TRUE(form->Closed());
  // The closed list took no entry from Enter, and saveButton asked for one twice.
  EXPECT_EQ(form->studentList->currentIndex(), -1);
  EXPECT_EQ(prompts_.Count(QStringLiteral("information")), 2);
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
    // The modulo closes the ring. Student mode has seven controls, so step 7 must land on index 0,
    // the slider; conversion mode hides the list and is back there at step 6.
    for (std::size_t step = 1; step <= cycle.size(); ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), cycle[step % cycle.size()]) << "Tab " << step;
    }
    for (std::size_t step = 1; step <= cycle.size(); ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
      // Counts backwards from the slider: with seven controls, step 1 gives (7 - 1) % 7 = 6, the
      // last one, and step 7 gives 0 again.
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
  // The position after the key, held within 0 to 100. Position 0 is the top of the slider and
  // gives the best quality, since quality is 100 minus the position.
  int expected;
};

class SliderKeyTest : public WindowTest, public ::testing::WithParamInterface<SliderKey> {};

TEST_P(SliderKeyTest, KeyReportsAtOnceAndAgainOnRelease) {
  const SliderKey& c = GetParam();
  const QImage sheet = MakeTestPicture(200, 250, 13);
  WriteSheet(sheet);
  // The slider takes its starting position from this setting, so it must be written before
  // Start().
  WriteSettingsText(QStringLiteral("[compres]\ncomprerate=%1\n").arg(c.start));
  auto form = Start();
  ASSERT_FALSE(form->Session().Refused());
  Open(*form);
  QWidget* focused = QApplication::focusWidget();
  ASSERT_EQ(focused, form->qualitySlider);
  ASSERT_EQ(form->qualitySlider->Position(), c.start);
  // The file the preview should hold, worked out apart from the window: the 144 by 192 cut at the
  // sheet's top-left corner, encoded at 100 minus the position. Going from 35 to 36 gives quality
  // 64.
  const QByteArray expected = CjpegOracle(ExpectedCut(sheet, 0, 0, 144, 192), 100 - c.expected);
  const int encodes = form->Session().Preview().EncodeCount();

  // Press and release are sent separately because each must cause its own report, and the state in
  // between is checked.
  QTest::keyPress(focused, c.key);
  EXPECT_EQ(form->qualitySlider->Position(), c.expected);
  // One more encode is expected even where the position can't change, as with Up at 0 or Down at
  // 100.
  EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes + 1);
  EXPECT_EQ(form->Session().Preview().Quality(), 100 - c.expected);
  // The fallback of -1 lies outside the slider's range, so a setting that was never written fails
  // the check.
  EXPECT_EQ(SettingInt("compres", "comprerate", -1), c.expected);
  EXPECT_EQ(PreviewBytes(), expected);
  EXPECT_EQ(form->previewView->Picture()->Data(), expected);

  // The release remakes the preview at the same position: the file comes back.
  ASSERT_TRUE(QFile::remove(WorkFile("tempyy.jpg")));
  QTest::keyRelease(focused, c.key);
  EXPECT_EQ(form->qualitySlider->Position(), c.expected);
  EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes + 2);
  EXPECT_EQ(PreviewBytes(), expected);
  EXPECT_EQ(SettingInt("compres", "comprerate", -1), c.expected);
  EXPECT_TRUE(prompts_.shown.empty());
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
    [](const ::testing::TestParamInfo<SliderKey>& tested) {
      return std::string(tested.param.name);
    });

TEST_F(WindowTest, KeysThatAreNoSliderStepDoNotReport) {
  auto form = StartStudents();
  Open(*form);
  const int encodes = form->Session().Preview().EncodeCount();
  for (Qt::Key key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_Shift}) {
    // keyClick sends a press and a release, so this also shows that letting go of such a key
    // reports nothing.
    QTest::keyClick(form->qualitySlider, key);
  }
  EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes);
  // StartStudents passes no [compres] section here, and the slider then stands at 0.
  EXPECT_EQ(form->qualitySlider->Position(), 0);
}

}  // namespace
}  // namespace zubrelt::test
