/*
 * Drives a crop window with synthesized key and mouse input and compares what results: the
 * session's cut and preview bytes, the pixels on screen, and the texts and icons of the widgets. A
 * test first writes the sheet and the settings text, then starts the window, then shows and
 * activates it, because focus and shortcuts need an active window. The parameterized suite repeats
 * one key from several focused controls; the remaining tests follow single scenarios, mostly
 * through the shared opening helper. Work that finishes after start-up, such as the head
 * measurement, is waited for by running the event loop.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "imaging/jpeg_picture.h"
#include "imaging/outline.h"
#include "modules/photo_finder/head_finder.h"
#include "platform/gbk.h"
#include "session/loaders/photo_finder_module.h"
#include "session/rules/photo_rules.h"
#include "support/drawn_head.h"
#include "support/photo_sheet.h"
#include "ui/photo_view.h"
#include "ui/qt_prompts.h"
#include "ui/quality_slider.h"
#include "ui/shortcut_table.h"
#include "ui/window_fixture.h"

// The clerk's fast path in the window: the shortcuts from every control and
// never from a box, the outline of the cut in both views, the roster's marks
// and count, the size readout and the backdrop's beside it.

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class ShortcutsTest : public WindowFixture {
 protected:
  // Student mode on sheet_, the cut (20, 30)-(170, 230), lock and view as
  // given, `photo` the [photo] section; shown and active.
  std::unique_ptr<WindowUnderTest> Open(const QString& photo = QString(), bool locked = false,
                                        bool actualSize = true) {
    // Takes sheet_ as it stands now, so a test that wants another sheet must assign it before
    // calling Open.
    WriteSheet(sheet_);
    // The arg() calls bind only to the literal right before them, so a percent sign in PhotoDir()
    // or `photo` is never taken for a placeholder. `photo` goes last because it opens a section of
    // its own; put earlier, it would swallow the keys after it.
    WriteSettingsText(
        QStringLiteral("[student]\n1001 张三=\n1002 李四=\n1003 王五=\n[xppath]\npathx=") +
        PhotoDir() +
        QStringLiteral("\n[position]\nmex1=20\nmey1=30\nmex2=170\nmey2=230\n"
                       "[rotat]\nis3to4=%1\niscut=%2\n")
            .arg(locked ? 1 : 0)
            .arg(actualSize ? 1 : 0) +
        photo);
    auto form = Start();
    // EXPECT rather than ASSERT: the fatal form needs a function returning void, and this one
    // returns the window.
    EXPECT_FALSE(form->Session().Refused());
    ShowAndActivate(*form);
    return form;
  }

  // The key test walks this list by index with a fixed bound of 7, so a control added here is only
  // tried once that bound is raised too.
  static std::vector<QWidget*> Controls(CropWindow& form) {
    return {form.qualitySlider,    form.quitButton, form.turnButton, form.viewModeButton,
            form.aspectLockButton, form.saveButton, form.studentList};
  }

  // Picks an entry the way a user does. setCurrentIndex does not emit activated, which Qt keeps
  // for user choices, so the signal is sent by hand. A missing entry ends only this helper; the
  // calling test runs on.
  static void Choose(CropWindow& form, const QString& entry) {
    const int index = form.studentList->findText(entry);
    ASSERT_GE(index, 0);
    form.studentList->setCurrentIndex(index);
    emit form.studentList->activated(index);
  }

  // At 300 by 400 the sheet leaves room around the starting cut: the furthest edges in kKeys are
  // 174 across and 240 down, so no expected cut is limited by the sheet's border.
  QImage sheet_ = MakeTestPicture(300, 400, 31);
};

// ---------------------------------------------------------------------------
// The shortcuts

struct KeyCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  PixelRect cut;  // from (20, 30)-(170, 230), lock off
};

class ShortcutKeyTest : public ShortcutsTest, public ::testing::WithParamInterface<KeyCase> {};

// Opens a new window for each control, because the expected cut is counted from the starting one.
// In a shared window a second Ctrl+Right would give 22, not 21.
TEST_P(ShortcutKeyTest, ActsFromWhicheverControlHasTheFocus) {
  const KeyCase& c = GetParam();
  for (int i = 0; i < 7; ++i) {
    auto form = Open();
    QWidget* control = Controls(*form)[static_cast<std::size_t>(i)];
    SCOPED_TRACE(control->objectName().toStdString());
    control->setFocus(Qt::OtherFocusReason);
    // Without this check a control that refused the focus would let the case pass while proving
    // nothing about it.
    ASSERT_EQ(QApplication::focusWidget(), control);
    // Read after opening, so that encodes made during start-up do not count as the key's.
    const int encodes = form->Session().Preview().EncodeCount();
    QTest::keyClick(control, c.key, c.modifiers);
    EXPECT_EQ(form->Session().CutAfterDecode().Rect(), c.cut);
    // One remake: the slider neither stepped nor took the release as its own.
    EXPECT_EQ(form->Session().Preview().EncodeCount(), encodes + 1);
    EXPECT_EQ(form->qualitySlider->Position(), 0);
    // Nothing is chosen at start, hence -1. An arrow key that leaked through to the list would
    // have selected an entry.
    EXPECT_EQ(form->studentList->currentIndex(), -1);
    EXPECT_EQ(QApplication::focusWidget(), control);
    EXPECT_FALSE(form->Closed());
    EXPECT_TRUE(prompts_.shown.empty());
    // Compares whole files byte for byte: the expected pixels are cut from the sheet and encoded
    // apart from the window, at the quality of 100 that goes with slider position 0.
    EXPECT_EQ(PreviewBytes(), CjpegOracle(ExpectedCut(sheet_, c.cut), 100));
  }
}

// Edges are left, top, right, bottom. Ctrl with an arrow moves the cut by 1 pixel, with Shift as
// well by 10, so the top goes from 30 to 40. Growing and shrinking shift each edge by 4 around the
// same centre: 150 by 200 becomes 158 by 208 or 142 by 192. The keypad rows exist because Qt
// reports those keys with an additional modifier.
const KeyCase kKeys[] = {
    {.name = "ctrl_right",
     .key = Qt::Key_Right,
     .modifiers = Qt::ControlModifier,
     .cut = {21, 30, 171, 230}},
    {.name = "ctrl_left",
     .key = Qt::Key_Left,
     .modifiers = Qt::ControlModifier,
     .cut = {19, 30, 169, 230}},
    {.name = "ctrl_up",
     .key = Qt::Key_Up,
     .modifiers = Qt::ControlModifier,
     .cut = {20, 29, 170, 229}},
    {.name = "ctrl_shift_down",
     .key = Qt::Key_Down,
     .modifiers = Qt::ControlModifier | Qt::ShiftModifier,
     .cut = {20, 40, 170, 240}},
    {.name = "ctrl_equal",
     .key = Qt::Key_Equal,
     .modifiers = Qt::ControlModifier,
     .cut = {16, 26, 174, 234}},
    {.name = "ctrl_keypad_plus",
     .key = Qt::Key_Plus,
     .modifiers = Qt::ControlModifier | Qt::KeypadModifier,
     .cut = {16, 26, 174, 234}},
    {.name = "ctrl_minus",
     .key = Qt::Key_Minus,
     .modifiers = Qt::ControlModifier,
     .cut = {24, 34, 166, 226}},
    {.name = "ctrl_keypad_minus",
     .key = Qt::Key_Minus,
     .modifiers = Qt::ControlModifier | Qt::KeypadModifier,
     .cut = {24, 34, 166, 226}},
};

INSTANTIATE_TEST_SUITE_P(Keys, ShortcutKeyTest, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<KeyCase>& tested) {
                           return std::string(tested.param.name);
                         });

// The last argument of simulateEvent is the auto-repeat flag. One press and three repeats make
// four steps, so the left edge goes from 20 to 24; the release adds none. keyClick would not do
// here, as it sends a release after each press.
TEST_F(ShortcutsTest, AHeldKeyStepsAtEachRepeat) {
  auto form = Open();
  QWidget* slider = form->qualitySlider;
  QTest::simulateEvent(slider, true, Qt::Key_Right, Qt::ControlModifier, QString(), false);
  for (int i = 0; i < 3; ++i) {
    QTest::simulateEvent(slider, true, Qt::Key_Right, Qt::ControlModifier, QString(), true);
  }
  QTest::simulateEvent(slider, false, Qt::Key_Right, Qt::ControlModifier, QString(), false);
  EXPECT_EQ(form->Session().CutAfterDecode().Rect(), (PixelRect{24, 30, 174, 230}));
  EXPECT_EQ(form->qualitySlider->Position(), 0);
}

// The counterpart of the key test: without Ctrl, the two keys take the slider from 0 to 11 and
// Down takes the list from no entry to its first. The cut stays put, and the fast path does not
// count as used.
TEST_F(ShortcutsTest, PlainKeysStayWithTheirControls) {
  auto form = Open();
  QTest::keyClick(form->qualitySlider, Qt::Key_Down);
  QTest::keyClick(form->qualitySlider, Qt::Key_PageDown);
  EXPECT_EQ(form->qualitySlider->Position(), 11);
  form->studentList->setFocus();
  QTest::keyClick(form->studentList, Qt::Key_Down);
  EXPECT_EQ(form->studentList->currentIndex(), 0);
  EXPECT_EQ(form->Session().CutAfterDecode().Rect(), (PixelRect{20, 30, 170, 230}));
  EXPECT_FALSE(form->Session().FastPathShown());
}

TEST_F(ShortcutsTest, NoShortcutActsWhileABoxIsOpen) {
  // Photos on the sheet, so that Ctrl+N would have one to take.
  WriteSheet(FourPhotoSheet().image);
  WriteSettingsText(QStringLiteral("[position]\nmex1=20\nmey1=30\nmex2=170\nmey2=230\n"));
  // Real message boxes in place of the recording prompts_, since only an open modal box can show
  // whether it keeps the keys from the window.
  QtPrompts boxes;
  SessionWindow form(boxes, folder_.ProgDirBytes());
  // The window is built with the prompts and the prompts need the window as owner, so the owner
  // can only be set once both exist.
  boxes.SetOwner(&form);
  form.Start();
  ShowAndActivate(form);
  int boxesSeen = 0;
  QString helpText;
  // F1 opens the help box; while it is open the keys reach the box alone.
  QTimer::singleShot(50, [&] {
    // Runs inside the box's own event loop. It has to be scheduled before F1 is sent, because that
    // keyClick does not return until the box closes. The ASSERT below leaves only this callback,
    // not the test.
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    ++boxesSeen;
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Equal, Qt::Key_S, Qt::Key_N}) {
      QTest::keyClick(box, key, Qt::ControlModifier);
    }
    QTest::keyClick(box, Qt::Key_F1);
    // qt_msgbox_label is the object name Qt gives the text label of a QMessageBox. The text is
    // copied out while the box is still open.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      helpText = label->text();
    }
    // Presses the box's default button, which ends the modal loop and lets the F1 keyClick return.
    QTest::keyClick(box, Qt::Key_Return);
  });
  QTest::keyClick(form.qualitySlider, Qt::Key_F1);
  // Shows that the callback found a box. Without it, the unchanged cut below could simply mean
  // that no key was ever sent.
  EXPECT_EQ(boxesSeen, 1);
  EXPECT_TRUE(helpText.contains(QStringLiteral("Ctrl+S")));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(form.Session().CutAfterDecode().Rect(), (PixelRect{20, 30, 170, 230}));
  EXPECT_FALSE(form.Session().Found().Shown());
  // Back in the window, the keys act again.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(form.qualitySlider, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(form.Session().CutAfterDecode().Rect(), (PixelRect{21, 30, 171, 230}));
}

TEST_F(ShortcutsTest, F1ShowsEveryShortcutOfTheTableAndThePhotoKeysWithTheirValues) {
  auto form = Open(QStringLiteral("[photo]\nwidth=358\nheight=441\nminkb=20\nmaxkb=40\n"));
  QTest::keyClick(form->studentList, Qt::Key_F1);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("information"));
  const QString& text = prompts_.shown[0].text;
  // The section given to Open sets width, height, minkb and maxkb but not dpi, so the text must
  // also contain 未设定, "not set".
  for (const char* part : {"Ctrl+←/→/↑/↓", "Shift", "Ctrl+=", "Ctrl+-", "Ctrl+N", "Ctrl+Shift+N",
                           "Ctrl+S", "Ctrl+F", "Ctrl+P", "F1", "[photo]", "width、height",
                           "358 × 441", "minkb、maxkb", "20–40 KB", "dpi", "未设定"}) {
    EXPECT_TRUE(text.contains(U(part))) << part;
  }
  // The help lines and the bound keys come from one table: every row is
  // listed, in order, under the heading.
  QStringList rows = {U("快捷键（焦点在任何控件上都可用）：")};
  for (const ShortcutRow& row : ShortcutTable()) {
    EXPECT_FALSE(row.keys.empty()) << row.help.toStdString();
    rows << row.help;
  }
  // The newline at the end pins the end of the last row; without it, a longer last line would
  // still match.
  EXPECT_TRUE(text.startsWith(rows.join(QLatin1Char('\n')) + QLatin1Char('\n')));
  EXPECT_TRUE(form->Session().FastPathShown());
}

// Exactly one binding per key: none means the key does nothing, and with two Qt treats the key as
// ambiguous and activates neither. findChildren searches all levels, so shortcuts owned by nested
// widgets count as well.
TEST_F(ShortcutsTest, EveryKeyOfTheTableIsBoundInTheWindow) {
  auto form = Open();
  QList<QKeySequence> bound;
  for (const QShortcut* shortcut : form->findChildren<QShortcut*>()) bound << shortcut->key();
  for (const ShortcutRow& row : ShortcutTable()) {
    for (const ShortcutKey& key : row.keys) {
      EXPECT_EQ(bound.count(key.keys), 1) << key.keys.toString().toStdString();
    }
  }
}

// ---------------------------------------------------------------------------
// The outline of the cut

// Where the outline's pixels must be, from its definition: on the ring just
// outside the cut's view pixels.
void ExpectOutlineOnScreen(CropWindow& form, const QRect& ring, const QImage& under) {
  const QImage screen = OnScreen(form, form.sheetView, QRect(QPoint(0, 0), under.size()));
  // Counts mismatches instead of checking each pixel, so a misplaced outline gives one failure
  // rather than thousands.
  int wrong = 0, drawn = 0;
  for (int y = 0; y < under.height(); ++y) {
    for (int x = 0; x < under.width(); ++x) {
      // Pixels off the dashes, gaps in the ring included, must show the picture underneath
      // unchanged.
      const bool dash = OnOutline(ring, x, y);
      drawn += dash;
      const QRgb expected = dash ? kOutlineColour : under.pixel(x, y);
      // The mask drops the alpha byte, so only red, green and blue are compared.
      wrong += (screen.pixel(x, y) & 0xffffff) != (expected & 0xffffff);
    }
  }
  // Guards against a ring that misses the image altogether, where an undrawn outline would
  // otherwise pass.
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(wrong, 0);
}

// Fitted, sheet pixel `sheet` of a side `size` long is shown from view pixel
// ceil(sheet * shown / size) on, `shown` the fitted side.
int FirstShownPixel(int sheet, int size, int shown) { return (sheet * shown + size - 1) / size; }

// QRect built from two points includes both corners, while the cut's right and bottom are
// exclusive. The cut (20, 30)-(170, 230) covers columns 20 to 169, so the ring just outside it
// runs from column 19 to column 170. Only left and top need the minus one.
TEST_F(ShortcutsTest, TheCutIsOutlinedOverTheSheetInBothViewsAndFollowsIt) {
  auto form = Open();
  const SheetView& view = *form->sheetView;
  // At actual size, just outside the cut's pixels.
  ExpectOutlineOnScreen(*form, QRect(QPoint(19, 29), QPoint(170, 230)), sheet_);
  QTest::keyClick(form->qualitySlider, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
  ExpectOutlineOnScreen(*form, QRect(QPoint(19, 39), QPoint(170, 240)), sheet_);
  // A drag's release outlines its cut; the sheet's pixels never change.
  DragOnSheet(*form, {50, 60}, {{120, 150}}, {150, 190});
  ExpectOutlineOnScreen(*form, QRect(QPoint(49, 59), QPoint(150, 190)), sheet_);
  // The outline belongs to the display only: the view's stored picture must still equal the sheet.
  EXPECT_TRUE(view.Picture() == sheet_);

  // Fitted, the ring runs through the view pixels where the cut's first
  // pixels and the first pixels past it begin.
  form->viewModeButton->click();
  ASSERT_FALSE(view.ActualSize());
  const QImage fitted = view.FittedImage();
  const int w = sheet_.width(), h = sheet_.height(), dw = fitted.width(), dh = fitted.height();
  ExpectOutlineOnScreen(
      *form,
      QRect(QPoint(FirstShownPixel(50, w, dw) - 1, FirstShownPixel(60, h, dh) - 1),
            QPoint(FirstShownPixel(150, w, dw), FirstShownPixel(190, h, dh))),
      fitted);
}

TEST_F(ShortcutsTest, TheOutlineIsThereFromStartUpInTheFitView) {
  // Replaced before Open, which writes the sheet to disk.
  sheet_ = MakeTestPicture(1200, 1600, 8);
  auto form = Open(QString(), false, false);
  const QImage fitted = form->sheetView->FittedImage();
  // Fatal, because the ring below is worked out from exactly these two sides.
  ASSERT_EQ(fitted.size(), QSize(345, 461));
  // Worked through: 20 * 345 / 1200 is 5.75, so the cut starts at view column 6 and the ring at 5;
  // 30 * 461 / 1600 is 8.6, giving row 9 and ring row 8. The far edges, 48.9 and 66.3, round up to
  // 49 and 67. The ring is (5, 8)-(49, 67).
  ExpectOutlineOnScreen(
      *form,
      QRect(QPoint(FirstShownPixel(20, 1200, 345) - 1, FirstShownPixel(30, 1600, 461) - 1),
            QPoint(FirstShownPixel(170, 1200, 345), FirstShownPixel(230, 1600, 461))),
      fitted);
}

// ---------------------------------------------------------------------------
// The roster, the readout, the lock's caption

bool IsMarked(const QIcon& icon) {
  // An entry can carry an icon that is wholly transparent, so a mark means at least one pixel with
  // some alpha. A null icon yields an empty image, the loops do not run, and the answer is false.
  const QImage mark = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < mark.height(); ++y) {
    for (int x = 0; x < mark.width(); ++x) {
      if (qAlpha(mark.pixel(x, y)) != 0) return true;
    }
  }
  return false;
}

std::vector<bool> Marks(const CropWindow& form) {
  std::vector<bool> marks;
  for (int i = 0; i < form.studentList->count(); ++i) {
    marks.push_back(IsMarked(form.studentList->itemIcon(i)));
  }
  return marks;
}

TEST_F(ShortcutsTest, WithoutRulesOrShortcutsTheWindowShowsNothingNew) {
  auto form = Open();
  for (int i = 0; i < form->studentList->count(); ++i) {
    // Stricter than "not marked": there must be no icon at all, not even a transparent one.
    EXPECT_TRUE(form->studentList->itemIcon(i).isNull());
  }
  for (QLabel* label : {form->sizeReadout, form->backdropReadout, form->headReadout,
                        form->photoCountLabel, form->noticeLabel}) {
    EXPECT_FALSE(label->isVisible()) << label->objectName().toStdString();
  }
  // The lock's caption says 任意, "any", when off and 1寸, "1 inch", when on, as long as no photo
  // size is set.
  EXPECT_EQ(form->aspectLockButton->text(), U("当前切取比例：任意"));
  form->aspectLockButton->click();
  EXPECT_EQ(form->aspectLockButton->text(), U("当前切取比例：1寸"));
  // The first shortcut brings them up.
  QTest::keyClick(form->qualitySlider, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_TRUE(form->sizeReadout->isVisible());
  EXPECT_TRUE(form->photoCountLabel->isVisible());
  EXPECT_EQ(Marks(*form), (std::vector<bool>{false, false, false}));
}

TEST_F(ShortcutsTest, CtrlSSavesMovesOnAndMarksTheRoster) {
  // Written before the window opens, so that 1002 is already marked when the roster first appears.
  WriteFileBytes(PhotoFile("1002"), CjpegOracle(MakeTestPicture(30, 40, 5), 60));
  auto form = Open(QStringLiteral("[photo]\nwidth=90\nheight=120\n"), true);
  EXPECT_EQ(form->aspectLockButton->text(), U("当前切取比例：90×120"));
  EXPECT_EQ(Marks(*form), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(form->photoCountLabel->text(), U("已有相片 1 / 3"));
  Choose(*form, U("1001 张三"));
  form->studentList->setFocus();

  QTest::keyClick(form->studentList, Qt::Key_S, Qt::ControlModifier);
  // Moving on to the next student leaves the cut and quality alone, so the preview still equals
  // the file just saved.
  EXPECT_EQ(ReadFileBytes(PhotoFile("1001")), PreviewBytes());
  // On to 1003, past 1002 and its photo, as if chosen from the list.
  EXPECT_EQ(form->studentList->currentText(), U("1003 王五"));
  EXPECT_TRUE(form->fileNameLabel->text().contains(QStringLiteral("1003.jpg")));
  EXPECT_FALSE(form->existingPhotoView->HasPicture());
  EXPECT_EQ(Marks(*form), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(form->photoCountLabel->text(), U("已有相片 2 / 3"));

  // Saves 1003, the last student without a photo. With nobody left to move to, the selection stays
  // and a notice appears instead of a box.
  QTest::keyClick(form->studentList, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(form->photoCountLabel->text(), U("已有相片 3 / 3"));
  EXPECT_EQ(form->studentList->currentText(), U("1003 王五"));
  EXPECT_TRUE(form->noticeLabel->isVisible());
  EXPECT_EQ(form->noticeLabel->text(), U("名单中的学生都已有相片。"));
  EXPECT_TRUE(prompts_.shown.empty());
  // The save button saves and stays, as it always has; the marks follow it.
  QFile::remove(PhotoFile("1001"));
  Choose(*form, U("1001 张三"));
  form->saveButton->click();
  EXPECT_EQ(form->studentList->currentText(), U("1001 张三"));
  EXPECT_EQ(Marks(*form), (std::vector<bool>{true, true, true}));
}

TEST_F(ShortcutsTest, TypingANumberStillFindsAMarkedEntry) {
  WriteFileBytes(PhotoFile("1003"), CjpegOracle(MakeTestPicture(30, 40, 5), 60));
  auto form = Open(QStringLiteral("[photo]\ndpi=300\n"));
  form->studentList->setFocus();
  // The list's keyboard search gathers digits typed in quick succession. All three entries begin
  // with 100, so only the fourth digit singles out 1003.
  QTest::keyClicks(form->studentList, QStringLiteral("1003"));
  EXPECT_EQ(form->studentList->currentText(), U("1003 王五"));
  // The choice must reach the session too, not just the widget; the session holds the entry as GBK
  // bytes, hence the conversion.
  EXPECT_EQ(form->Session().Students().ChosenEntry(), ToGbk(U("1003 王五")));
}

// Lets the event loop run until `done`, for at most ten seconds of waiting.
template <class Done>
bool ProcessEventsUntil(Done done) {
  // The condition is tested before each turn, so one that already holds costs no wait.
  for (int i = 0; i < 1000 && !done(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents returns at once when nothing is pending; without the sleep, the thousand turns
    // could be used up in a moment.
    QThread::msleep(10);
  }
  // Asked once more, so a condition met during the last turn still counts.
  return done();
}

TEST_F(ShortcutsTest, AHeadRuleShowsTheCutsHeadUnderTheInstructions) {
  // The test picture is noise: no face in it, said in red.
  auto form = Open(QStringLiteral("[photo]\nhead=60-75\n"));
  // The readout appears only after the head has been measured, some time after the window opens,
  // so the test waits for it.
  ASSERT_TRUE(ProcessEventsUntil([&] { return form->headReadout->isVisible(); }));
  EXPECT_TRUE(form->headReadout->text().contains(U("没有找到人脸")))
      << form->headReadout->text().toStdString();
  EXPECT_TRUE(form->headReadout->text().contains(QStringLiteral("color:#d00000")));
  EXPECT_EQ(form->Session().HeadReadoutText(), form->headReadout->text());
}

// Works out the head from the photo's size alone and reads no pixels, so the backdrop test does
// not depend on a face being detected in a drawing.
HeadMeasure DrawnHead(const QImage& photo) { return DrawnHeadIn(photo.size()); }

TEST_F(ShortcutsTest, ABackdropRuleShowsTheMeasuredColourRightOfTheSize) {
  UseLinkedHeadMeasurer(&DrawnHead);
  // `photo` is appended right after the [photo] header, so each one must be complete lines ending
  // in a newline. A measured colour that breaks the rule is shown in red markup, a matching one as
  // plain text.
  const struct {
    const char* what;
    QColor backdrop;
    const char* photo;
    QString shown;  // empty: hidden
  } cases[] = {
      {"light blue, as the rule asks", QColor(150, 200, 240), "backdrop=淡蓝\n", U("背景 淡蓝")},
      {"red, which it does not", QColor(200, 30, 40), "backdrop=淡蓝\n",
       QStringLiteral("<span style=\"color:#d00000\">%1</span>").arg(U("背景 红"))},
      {"no backdrop rule", QColor(200, 30, 40), "width=240\nheight=320\n", QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSheet(DrawIdPrint({.backdrop = c.backdrop}));
    WriteSettingsText(QStringLiteral("[student]\n1001 张三=\n[xppath]\npathx=") + PhotoDir() +
                      QStringLiteral("\n[position]\nmex1=0\nmey1=0\nmex2=300\nmey2=400\n"
                                     "[rotat]\nis3to4=1\niscut=1\n[photo]\n") +
                      U(c.photo));
    auto form = Start();
    ShowAndActivate(*form);
    ASSERT_TRUE(form->sizeReadout->isVisible());
    if (c.shown.isEmpty()) {
      // A label that must stay hidden cannot be waited for. The measurement is brought to its end
      // and its events are delivered first; only then does a hidden label mean anything.
      form->Session().FinishHeadMeasure();
      QCoreApplication::processEvents();
      EXPECT_FALSE(form->backdropReadout->isVisible());
      continue;
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return form->backdropReadout->isVisible(); }));
    EXPECT_EQ(form->backdropReadout->text(), c.shown);
    // Same row as the size readout and strictly to the right of its end, so the two cannot
    // overlap.
    EXPECT_EQ(form->backdropReadout->y(), form->sizeReadout->y());
    EXPECT_GT(form->backdropReadout->x(), form->sizeReadout->x() + form->sizeReadout->width());
    // Clear of the slider right of it.
    EXPECT_LT(form->backdropReadout->x() + form->backdropReadout->width(),
              form->qualitySlider->x());
  }
  UseLinkedHeadMeasurer(&MeasureHead);
}

TEST_F(ShortcutsTest, TheReadoutGivesThePreviewsSizeAndTurnsRedOutsideTheRange) {
  auto form = Open(QStringLiteral("[photo]\nwidth=90\nheight=120\nmaxkb=4\n"));
  // Reads the palette anew at each call, since the colour changes during the test.
  const auto colour = [&] { return form->sizeReadout->palette().color(QPalette::WindowText); };
  auto expectReadout = [&] {
    // Asks the session again each time, because each remake changes the preview. A failed ASSERT
    // here leaves only the lambda.
    const std::shared_ptr<JpegPicture>& preview = form->Session().Preview().Picture();
    ASSERT_TRUE(preview);
    // 90 by 120 is the size set by the rule, not the cut's 150 by 200; the preview is scaled down
    // to it.
    EXPECT_EQ(form->sizeReadout->text(), SizeReadout(90, 120, preview->Data().size()));
    EXPECT_EQ(preview->Width(), 90);
  };
  EXPECT_TRUE(form->sizeReadout->isVisible());
  EXPECT_TRUE(form->sizeReadout->toolTip().contains(QStringLiteral("1 KB = 1024")));
  // The test picture's noise at quality 100 is far above 4 KB.
  expectReadout();
  EXPECT_EQ(colour(), QColor(255, 0, 0));
  // Ctrl+F lowers the quality until the file fits under 4 KB: the slider leaves 0, the readout
  // turns black and the notice gives the quality (质量).
  QTest::keyClick(form->qualitySlider, Qt::Key_F, Qt::ControlModifier);
  expectReadout();
  EXPECT_EQ(colour(), QColor(Qt::black));
  EXPECT_EQ(form->qualitySlider->Position(), form->Session().Preview().SliderPosition());
  // Also leaves the Up key below a step to take, since Up moves the slider back towards 0.
  EXPECT_GT(form->qualitySlider->Position(), 0);
  EXPECT_TRUE(form->noticeLabel->text().startsWith(QStringLiteral("质量 ")));
  // A slider step remakes the preview and the readout with it.
  QTest::keyClick(form->qualitySlider, Qt::Key_Up);
  // The colour is left unchecked here, as the better quality may take the file over 4 KB again.
  expectReadout();
}

}  // namespace
}  // namespace zubrelt::test
