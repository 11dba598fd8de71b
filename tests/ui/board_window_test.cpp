#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "modules/photo_finder/head_finder.h"
#include "session/board/sheet_board.h"
#include "session/found/found_photo_jpeg.h"
#include "session/found/placed_cut.h"
#include "session/loaders/label_reader_module.h"
#include "session/loaders/photo_finder_module.h"
#include "support/photo_sheet.h"
#include "ui/board_progress.h"
#include "ui/board_window.h"
#include "ui/qt_chinese.h"
#include "ui/quality_slider.h"
#include "ui/window_fixture.h"

// The board's window driven from the keyboard: the arrow keys move between
// the photos while the typing stays in the number field, a number and Enter
// pairs, Delete leaves out, Enter on an empty field saves; Ctrl+Enter in the
// window reading the board off the event loop behind a progress window that
// cancels; and Qt's own texts in Chinese.

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Answers by position and ignores its arguments, so a test needs exactly three prints. The first
// and third photos get 1003 and 1001, out of list order, which leaves 1002 as the one student
// without a photo and the second photo as the one without a student.
std::vector<LabelRead> ThreeLabels(const QImage&, const std::vector<FoundPhoto>&, const QString&) {
  return {{LabelRead::State::Read, QStringLiteral("1003"), 95.0},
          {LabelRead::State::Unreadable, QString(), 0.0},
          {LabelRead::State::Read, QStringLiteral("1001"), 95.0}};
}

class BoardWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    UseLinkedLabelReader(&ThreeLabels);
    form_ = StartStudentMode(
        MakeTestPicture(500, 220, 3),
        QStringLiteral("[student]\n1001 张三=\n1002 李四=\n1003 王五=\n[xppath]\npathx=") +
            PhotoDir() + QStringLiteral("\n"));
    // Centre, then width and height: on the 500 x 220 sheet the prints span x 30 to 150, 190 to
    // 310 and 350 to 470, so none overlap and all lie inside the picture.
    form_->Session().SetFoundPhotos({Tilted(90, 110, 120, 160, 0), Tilted(250, 110, 120, 160, 0),
                                     Tilted(410, 110, 120, 160, 0)});
    board_ = form_->Session().OpenBoard();
    ASSERT_TRUE(board_);
    window_ = std::make_unique<BoardWindow>(*board_, *form_);
    window_->show();
    window_->numberField->setFocus();
  }
  void TearDown() override { UseLinkedLabelReader(nullptr); }

  QString ItemText(int row) const { return window_->photoList->item(row)->text(); }
  // Adds to what already stands in the number field and then presses `key`; a field that may still
  // hold text has to be cleared first.
  void Type(const char* text, Qt::Key key = Qt::Key_Return) {
    QTest::keyClicks(window_->numberField, QString::fromLatin1(text));
    QTest::keyClick(window_->numberField, key);
  }

  // The order of these three matters: the window is built on references to the board and the form,
  // and members are destroyed in reverse, so the window goes first.
  std::unique_ptr<WindowUnderTest> form_;
  std::unique_ptr<SheetBoard> board_;
  std::unique_ptr<BoardWindow> window_;
};

TEST_F(BoardWindowTest, EveryPhotoShowsItsStudentWhyAndItsFlags) {
  ASSERT_EQ(window_->photoList->count(), 3);
  EXPECT_EQ(ItemText(0), U("第 1 张\n1003 王五\n读到 1003"));
  // A label that is there but unreadable leaves its photo unpaired, even though 1002 is the only
  // student left over.
  EXPECT_EQ(ItemText(1), U("第 2 张\n未配对\n标签读不清"));
  EXPECT_FALSE(window_->photoList->item(0)->icon().isNull());
  // Open on the first photo that waits for the clerk.
  EXPECT_EQ(window_->photoList->currentRow(), 1);
}

TEST_F(BoardWindowTest, ArrowsMoveBetweenPhotosANumberAndEnterPairsDeleteLeavesOut) {
  // The board opens on the second photo, so Home comes first to give Right a known start. Both are
  // also cursor keys of a line edit, and the window has to pass them to the list although the
  // field receives them.
  QTest::keyClick(window_->numberField, Qt::Key_Home);
  EXPECT_EQ(window_->photoList->currentRow(), 0);
  QTest::keyClick(window_->numberField, Qt::Key_Right);
  EXPECT_EQ(window_->photoList->currentRow(), 1);
  EXPECT_TRUE(window_->numberField->text().isEmpty());

  Type("9");
  EXPECT_EQ(window_->statusLabel->text(), U("名单中没有学号 9。"));
  // Without this, a 9 still in the field would make the next entry 91002.
  window_->numberField->clear();
  Type("1002", Qt::Key_Enter);  // the keypad's Enter
  // What was read stays told: the clerk paired it, the label did not.
  EXPECT_EQ(ItemText(1), U("第 2 张\n1002 李四\n手工配对\n标签读不清"));
  // The empty field is also what turns the Enter further down into a save and not another pairing.
  EXPECT_TRUE(window_->numberField->text().isEmpty());

  // Pairing leaves the second photo current, so a single Left reaches the first; Delete then keeps
  // 1003 out of the save.
  QTest::keyClick(window_->numberField, Qt::Key_Left);
  QTest::keyClick(window_->numberField, Qt::Key_Delete);
  EXPECT_TRUE(ItemText(0).startsWith(U("第 1 张\n不存")));

  // Enter on the empty field saves every pair that is in, off the event loop.
  QTest::keyClick(window_->numberField, Qt::Key_Return);
  // The files and the status text can be checked only once the writing has ended, and the wait
  // keeps events running until then.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->Board().Writing(); }, 5000));
  EXPECT_TRUE(window_->Wrote());
  EXPECT_FALSE(ReadFileBytes(PhotoFile("1002")).isEmpty());
  EXPECT_FALSE(ReadFileBytes(PhotoFile("1001")).isEmpty());
  EXPECT_TRUE(ReadFileBytes(PhotoFile("1003")).isEmpty());
  // Saved numbers are told in the order of the photos, not of the numbers: 1002 is the second
  // photo and 1001 the third. 1003 is named as still without a photo because its only one was left
  // out.
  EXPECT_EQ(window_->statusLabel->text(),
            U("已存盘 2 张相片：1002、1001。名单中还没有相片的学生：1003 王五。"));
  EXPECT_TRUE(ItemText(1).contains(U("\n已存盘\n")));
}

TEST_F(BoardWindowTest, EscClosesTheBoardAndWritesNothing) {
  const QByteArray settings = SettingsBytes();
  QTest::keyClick(window_->numberField, Qt::Key_Escape);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->Wrote());
  EXPECT_TRUE(EntriesOf(PhotoDir()).isEmpty());
  EXPECT_EQ(SettingsBytes(), settings);
}

// --- Ctrl+Enter in the window: the board read off the event loop ----------

// The slow reader: while `readerHeld` it waits (10 s at most) before it
// reads, as Tesseract on a big sheet would.
std::atomic<bool> readerHeld = false;
// Written on the reader's thread and read on the test's, hence atomic. It is true from the
// reader's entry until its wait is over, which tells a test that the read has begun and is still
// held.
std::atomic<bool> readerInside = false;
std::atomic<bool> readerFails = false;
std::atomic<int> reads = 0;
std::atomic<int> measures = 0;

std::vector<LabelRead> SlowLabels(const QImage& sheet, const std::vector<FoundPhoto>& photos,
                                  const QString& alphabet) {
  ++reads;
  readerInside = true;
  // 1000 turns of 10 ms make the 10 s limit, so a test that stops before releasing the reader
  // cannot hang the run.
  for (int waited = 0; readerHeld && waited < 1000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  readerInside = false;
  // Thrown only after the wait and after `readerInside` is lowered, so a failing read can be held
  // like any other and does not look as if it were still running.
  if (readerFails) throw std::runtime_error("no engine");
  return ThreeLabels(sheet, photos, alphabet);
}

// Counts the heads measured in the prints (120 × 160), not in the cut the
// window's own readout measures.
HeadMeasure CountingMeasure(const QImage& photo) {
  if (photo.size() == QSize(120, 160)) ++measures;
  return HeadMeasure{};
}

// Which of the windows concerned showed and hid, in order.
class WindowLog : public QObject {
 public:
  // Installed on the application, the filter sees the events of every widget, including windows
  // that do not exist yet. It has to be created before the action whose windows are to be logged.
  WindowLog() { qApp->installEventFilter(this); }
  int Count(const char* what) const {
    return static_cast<int>(std::count(events.begin(), events.end(), QString::fromLatin1(what)));
  }
  QStringList events;

 protected:
  // Returns false on every path, so events are only noted and still reach their widgets. Windows
  // of other kinds give a null name and are left out of the log.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    const char* what = qobject_cast<BoardProgress*>(watched) ? "progress"
                       : qobject_cast<BoardWindow*>(watched) ? "board"
                       : qobject_cast<QMessageBox*>(watched) ? "box"
                                                             : nullptr;
    if (what) {
      events << QString::fromLatin1(what) +
                    QString::fromLatin1(event->type() == QEvent::Show ? " shown" : " hidden");
    }
    return false;
  }
};

// Counts the paints a control gets.
class PaintCount : public QObject {
 public:
  // The control must outlive this object, since the destructor reaches back into it to remove the
  // filter.
  explicit PaintCount(QWidget* control) : control_(control) { control->installEventFilter(this); }
  ~PaintCount() override { control_->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }

 private:
  QWidget* control_;
};

// Runs `act` on the board once it is open (its own loop runs the events
// then), and closes it.
void WhenBoardOpens(QObject* context, std::function<void(BoardWindow&)> act) {
  // Polls every 10 ms because the board runs a loop of its own, during which the code that opened
  // it does not go on. While no modal window is active, or a different one such as a message box,
  // the timer simply tries again.
  auto* poll = new QTimer(context);
  QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
    auto* board = qobject_cast<BoardWindow*>(QApplication::activeModalWidget());
    if (board == nullptr) return;
    // Stopped before `act`, so that events run inside it cannot fire the timer a second time. It
    // is deleted later and not at once because this code runs inside the timer's own signal.
    poll->stop();
    poll->deleteLater();
    act(*board);
    board->reject();
  });
  poll->start(10);
}

class BoardReadTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    UseLinkedLabelReader(&SlowLabels);
    UseLinkedHeadMeasurer(&CountingMeasure);
    // These are globals that outlast a test, so each test starts with the reader free, not
    // failing, and both counts at 0.
    readerHeld = readerInside = readerFails = false;
    reads = measures = 0;
  }
  void TearDown() override {
    // Lets go of a reader that is still waiting, for instance after a failed assertion.
    readerHeld = false;
    UseLinkedLabelReader(nullptr);
    UseLinkedHeadMeasurer(&MeasureHead);
  }

  // Opens the crop window with the three prints already found; the board is not made until a test
  // asks for it.
  std::unique_ptr<WindowUnderTest> Open() {
    auto form = StartStudentMode(
        MakeTestPicture(500, 220, 3),
        QStringLiteral("[student]\n1001 张三=\n1002 李四=\n1003 王五=\n[xppath]\npathx=") +
            PhotoDir() + QStringLiteral("\n"));
    form->Session().SetFoundPhotos(photos_);
    ShowAndActivate(*form);
    return form;
  }
  static void PressCtrlEnter(CropWindow& form) {
    QTest::keyClick(form.qualitySlider, Qt::Key_Return, Qt::ControlModifier);
  }
  // Holds the reader and presses Ctrl+Enter: back once the labels are being read.
  void StartSlowRead(CropWindow& form) {
    // Held before the key is pressed; otherwise the reader could be through before the wait below
    // ever saw it inside.
    readerHeld = true;
    PressCtrlEnter(form);
    ASSERT_TRUE(QTest::qWaitFor([] { return readerInside.load(); }, 5000));
  }

  const std::vector<FoundPhoto> photos_ = {
      Tilted(90, 110, 120, 160, 0), Tilted(250, 110, 120, 160, 0), Tilted(410, 110, 120, 160, 0)};
};

TEST_F(BoardReadTest, CtrlEnterOpensTheBoardOfBeforeAndAQuickReadShowsNoProgress) {
  auto form = Open();
  WindowLog log;
  QStringList texts;
  std::vector<QByteArray> files;
  bool progressGone = false;
  // Armed before the key press. `texts` is filled only here, so the wait below ends once the board
  // has really been open.
  WhenBoardOpens(form.get(), [&](BoardWindow& board) {
    progressGone = form->findChild<BoardProgress*>() == nullptr;
    for (int row = 0; row < board.photoList->count(); ++row) {
      texts << board.photoList->item(row)->text();
    }
    for (std::size_t i = 0; i < board.Board().Count(); ++i) {
      const BoardPhoto& photo = board.Board().Photo(i);
      files.push_back(photo.jpeg);
      // The file Ctrl+N and a save write of the photo.
      const FoundPhotoCut placed = PlacedCutOfFoundPhoto(photos_[i], photo.head, std::nullopt,
                                                         QSize(500, 220), form->Session().Rules());
      // Each photo is cut anew from its print and the head the board measured, at the window's
      // present quality, and must match the board's JPEG byte for byte.
      EXPECT_EQ(photo.jpeg,
                FoundPhotoJpeg(form->Session().SheetAfterDecode(), placed.cut,
                               form->Session().Preview().Quality(), form->Session().Rules()))
          << i;
    }
  });
  PressCtrlEnter(*form);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !texts.isEmpty(); }, 5000));
  EXPECT_TRUE(progressGone);
  EXPECT_EQ(log.Count("progress shown"), 0);
  EXPECT_EQ(reads, 1);
  ASSERT_EQ(texts.size(), 3);
  EXPECT_EQ(texts[0], U("第 1 张\n1003 王五\n读到 1003"));
  EXPECT_EQ(texts[1], U("第 2 张\n未配对\n标签读不清"));

  // The same as the board made at once, text for text and byte for byte.
  const std::unique_ptr<SheetBoard> atOnce = form->Session().OpenBoard();
  ASSERT_TRUE(atOnce);
  BoardWindow shown(*atOnce, *form);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(shown.photoList->item(row)->text(), texts[row]);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(atOnce->Photo(i).jpeg, files[i]) << i;
}

// The last way sends Esc to the crop window's slider while the progress window exists but is still
// hidden; the other two act on the visible progress window.
enum class CancelBy { kEscOnTheProgress, kItsButton, kEscBeforeItShows };

struct CancelCase {
  const char* name;
  CancelBy by;
};

class BoardReadCancelTest : public BoardReadTest,
                            public ::testing::WithParamInterface<CancelCase> {};

TEST_P(BoardReadCancelTest, TheWindowPaintsMeanwhileAndACancelOpensAndChangesNothing) {
  auto form = Open();
  const QByteArray settings = SettingsBytes();
  WindowLog log;
  QElapsedTimer since;
  // Started before the key press, so the time measured includes the whole delay of the progress
  // window and can be compared with kShowAfterMs as a lower limit.
  since.start();
  StartSlowRead(*form);
  BoardProgress* progress = form->findChild<BoardProgress*>();
  ASSERT_NE(progress, nullptr);
  if (GetParam().by == CancelBy::kEscBeforeItShows) {
    QTest::keyClick(form->qualitySlider, Qt::Key_Escape);
  } else {
    // While the labels are read, timers fire and the window paints.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    PaintCount paints(form->sheetView);
    // Only asks for a repaint; the paint event itself arrives through the event loop. One paint
    // and three ticks of the 10 ms timer therefore show that the loop keeps turning.
    form->sheetView->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > 0 && ticks >= 3; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->isVisible(); }, 5000));
    // The reader is still held here, so the paint and the ticks above happened during the read and
    // not after it.
    EXPECT_TRUE(readerInside);
    EXPECT_GE(since.elapsed(), BoardProgress::kShowAfterMs);
    EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
    EXPECT_EQ(progress->parentWidget(), form.get());
    if (GetParam().by == CancelBy::kEscOnTheProgress) {
      QTest::keyClick(progress, Qt::Key_Escape);
    } else {
      QTest::mouseClick(progress->cancelButton, Qt::LeftButton);
    }
  }
  // Both hold while the reader is still waiting: the progress window closes at once and does not
  // wait for the work to end.
  EXPECT_TRUE(progress->Cancelled());
  EXPECT_FALSE(progress->isVisible());
  readerHeld = false;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Session().BoardReadUnderway(); }, 5000));
  EXPECT_EQ(form->findChild<BoardProgress*>(), nullptr);
  EXPECT_EQ(log.Count("board shown"), 0);
  // The cancel reached the work: no head was measured after the labels.
  EXPECT_EQ(measures, 0);
  EXPECT_FALSE(form->Closed());
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_EQ(SettingsBytes(), settings);
  EXPECT_TRUE(EntriesOf(PhotoDir()).isEmpty());
}

// The names become part of the test names, where googletest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, BoardReadCancelTest,
    ::testing::Values(CancelCase{.name = "esc_on_the_progress", .by = CancelBy::kEscOnTheProgress},
                      CancelCase{.name = "its_button", .by = CancelBy::kItsButton},
                      CancelCase{.name = "esc_before_it_shows", .by = CancelBy::kEscBeforeItShows}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(BoardReadTest, WhileItReadsTheWindowTakesNoInputAndASecondCtrlEnterStartsNoSecondRead) {
  auto form = Open();
  WindowLog log;
  const int position = form->qualitySlider->Position();
  StartSlowRead(*form);
  // Asks for the board twice more, by key and by direct call, to show that neither route starts
  // another read.
  PressCtrlEnter(*form);
  form->OnBoardPressed();
  QTest::keyClick(form->qualitySlider, Qt::Key_Down);
  EXPECT_EQ(form->qualitySlider->Position(), position);
  int boards = 0;
  WhenBoardOpens(form.get(), [&](BoardWindow&) { ++boards; });
  readerHeld = false;
  ASSERT_TRUE(QTest::qWaitFor([&] { return boards == 1; }, 5000));
  // Gives a second board, had one been queued, time to show before the counts are checked.
  QTest::qWait(50);
  EXPECT_EQ(log.Count("board shown"), 1);
  EXPECT_EQ(reads, 1);
  // The board closed, the window takes its keys again.
  QTest::keyClick(form->qualitySlider, Qt::Key_Down);
  // The same key that did nothing during the read now moves the slider by one, so it was the read
  // that held it back.
  EXPECT_EQ(form->qualitySlider->Position(), position + 1);
}

TEST_F(BoardReadTest, ClosingTheWindowWhileItReadsCancelsAndWaitsForTheRead) {
  auto form = Open();
  WindowLog log;
  StartSlowRead(*form);
  // With the reader still held, the window already counts as closed and its progress window is
  // gone.
  form->close();
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(form->findChild<BoardProgress*>(), nullptr);
  // The reader goes on a little after the window is gone: its end is waited for.
  std::thread release([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    readerHeld = false;
  });
  // Destroying the window blocks this thread until the read ends, so the release has to come from
  // another thread; a timer here could not fire. Joining first would release the reader beforehand
  // and leave no wait to test.
  form.reset();
  release.join();
  EXPECT_FALSE(readerInside);
  EXPECT_EQ(measures, 0);
  EXPECT_EQ(log.Count("board shown"), 0);
  QTest::qWait(50);
  EXPECT_TRUE(EntriesOf(PhotoDir()).isEmpty());
}

TEST_F(BoardReadTest, ABoxOpenMeanwhileIsNeverCoveredTheBoardWaitsForItsAnswer) {
  auto form = Open();
  WindowLog log;
  readerHeld = true;
  // Both flags start at the value that fails the test, so it cannot pass if the timer that sets
  // them never fires.
  bool readWhileBoxOpen = false;
  bool boardWhileBoxOpen = true;
  // A box over the window (a settings write that failed late, say) while
  // the board is read, answered after the read has ended.
  QTimer::singleShot(0, form.get(), [&] {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Zubrelt"), QStringLiteral("写失败"),
                    QMessageBox::Ok, form.get());
    // These timers run inside the box's own loop. The board is asked for at once, the reader is
    // released 300 ms after the progress window would be due, and the box is answered 400 ms after
    // that, so the read ends while the box is open.
    QTimer::singleShot(0, &box, [&] { form->OnBoardPressed(); });
    QTimer::singleShot(BoardProgress::kShowAfterMs + 300, &box, [&] { readerHeld = false; });
    QTimer::singleShot(BoardProgress::kShowAfterMs + 700, &box, [&] {
      readWhileBoxOpen = reads == 1 && !readerInside;
      boardWhileBoxOpen = log.Count("board shown") > 0;
      box.accept();
    });
    box.exec();
  });
  int boards = 0;
  WhenBoardOpens(form.get(), [&](BoardWindow&) { ++boards; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return boards == 1; }, 10000));
  EXPECT_TRUE(readWhileBoxOpen);
  EXPECT_FALSE(boardWhileBoxOpen);
  // The exact list also shows that no progress window appeared, although the read outlasted its
  // delay: it too stays away while the box is open.
  EXPECT_EQ(log.events,
            QStringList({QStringLiteral("box shown"), QStringLiteral("box hidden"),
                         QStringLiteral("board shown"), QStringLiteral("board hidden")}));
}

TEST_F(BoardReadTest, AFailedReadIsToldOnceTheProgressHasClosed) {
  auto form = Open();
  readerFails = true;
  StartSlowRead(*form);
  BoardProgress* progress = form->findChild<BoardProgress*>();
  // Waits until the progress window is visible, so that there is one to close before the error is
  // told.
  ASSERT_TRUE(QTest::qWaitFor([&] { return progress->isVisible(); }, 5000));
  bool progressGone = false;
  // Runs as the prompt comes up and records whether the progress window still existed at that
  // moment; looking after the wait could not tell the order.
  prompts_.onShow = [&](const ScriptedPrompts::Shown&) {
    progressGone = form->findChild<BoardProgress*>() == nullptr;
  };
  readerHeld = false;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts_.shown.empty(); }, 5000));
  EXPECT_TRUE(progressGone);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].kind, QStringLiteral("error"));
  EXPECT_TRUE(prompts_.shown[0].text.startsWith(U("不能读标签：no engine")));
  EXPECT_FALSE(form->Session().BoardReadUnderway());
}

TEST(QtChineseTest, QtsOwnButtonsSpeakChineseOnceLoaded) {
  UseQtChinese();
  // QPlatformTheme is the context under which Qt looks up the texts of its standard buttons.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), U("确定"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), U("取消"));
}

}  // namespace
}  // namespace zubrelt::test
