#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/files.h"
#include "session/board/sheet_board.h"
#include "session/loaders/label_reader_module.h"
#include "settings/profile_writer.h"
#include "support/fault_scope.h"
#include "support/photo_sheet.h"
#include "ui/board_progress.h"
#include "ui/board_window.h"
#include "ui/qt_prompts.h"
#include "ui/session_window.h"
#include "ui/window_fixture.h"

// A save on the board's window: its questions asked with nothing over them,
// however long the clerk reads, and only then the files written behind a
// progress window whose Esc stops after the file being written; and typing
// the last digits of a number.

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

std::vector<LabelRead> ThreeLabels(const QImage&, const std::vector<FoundPhoto>&, const QString&) {
  return {{LabelRead::State::Read, QStringLiteral("1003"), 95.0},
          {LabelRead::State::Unreadable, QString(), 0.0},
          {LabelRead::State::Read, QStringLiteral("1001"), 95.0}};
}

// Which of the windows concerned showed and hid, in order.
class WindowLog : public QObject {
 public:
  WindowLog() { qApp->installEventFilter(this); }
  QStringList events;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    const char* what = qobject_cast<BoardProgress*>(watched)     ? "progress"
                       : qobject_cast<QProgressDialog*>(watched) ? "progress"
                       : qobject_cast<QMessageBox*>(watched)     ? "box"
                                                                 : nullptr;
    if (what) {
      events << QString::fromLatin1(what) +
                    QString::fromLatin1(event->type() == QEvent::Show ? " shown" : " hidden");
    }
    return false;
  }
};

// The box open, whatever window may lie over it.
QMessageBox* OpenBox() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(window);
    if (box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

bool IsPhotoFile(const std::string& target) {
  return target.size() > 4 && target.compare(target.size() - 4, 4, ".jpg") == 0;
}

class BoardSaveTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    UseLinkedLabelReader(&ThreeLabels);
  }
  void TearDown() override {
    window_.reset();
    UseLinkedLabelReader(nullptr);
  }

  // The board over a window whose boxes are `prompts`: three photos, the
  // first read as 1003, the second unread, the third read as 1001.
  void Open(Prompts& prompts) {
    WriteSheet(MakeTestPicture(500, 220, 3));
    WriteSettingsText(
        QStringLiteral("[student]\n1001 张三=\n1002 李四=\n1003 王五=\n[xppath]\npathx=") +
        PhotoDir() + QStringLiteral("\n"));
    form_ = std::make_unique<SessionWindow>(prompts, folder_.ProgDirBytes());
    form_->Start();
    ProfileWriter::WaitForAll();
    form_->Session().SetFoundPhotos({Tilted(90, 110, 120, 160, 0), Tilted(250, 110, 120, 160, 0),
                                     Tilted(410, 110, 120, 160, 0)});
    board_ = form_->Session().OpenBoard();
    ASSERT_TRUE(board_);
    window_ = std::make_unique<BoardWindow>(*board_, *form_);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    window_->numberField->setFocus();
    // The board opens on the unread second photo; each test starts from the first.
    QTest::keyClick(window_->numberField, Qt::Key_Home);
  }
  void Type(const char* text) {
    QTest::keyClicks(window_->numberField, QString::fromUtf8(text));
    QTest::keyClick(window_->numberField, Qt::Key_Return);
  }
  QString ItemText(int row) const { return window_->photoList->item(row)->text(); }
  bool WaitForTheWriting() const {
    return QTest::qWaitFor([&] { return !window_->Board().Writing(); }, 10000);
  }

  std::unique_ptr<WindowUnderTest> form_;
  std::unique_ptr<SheetBoard> board_;
  std::unique_ptr<BoardWindow> window_;
};

TEST_F(BoardSaveTest, TheReplaceQuestionTakesItsAnswerHoweverLateAndThenEveryPhotoIsSaved) {
  QtPrompts boxes;
  ASSERT_TRUE(QDir().mkpath(PhotoDir()));
  WriteFileBytes(PhotoFile("1001"), "old 1001");
  Open(boxes);
  boxes.SetOwner(form_.get());
  QTest::keyClick(window_->numberField, Qt::Key_Right);
  Type("1002");
  WindowLog log;
  QElapsedTimer since;
  QString question;
  bool nothingOver = false;
  bool answered = false;
  // The clerk reads the question for longer than any progress window waits
  // before it shows (Qt's own waits 4 s unless told otherwise: the trial's
  // freeze came then), and answers with a real key through the window
  // system: a window over the box would take it instead.
  constexpr int kReadingMs = 4500;
  QTimer answer;
  answer.setSingleShot(true);
  answer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QMessageBox* box = OpenBox();
    if (box == nullptr) return;
    question = box->text();
    nothingOver = QApplication::activeModalWidget() == box &&
                  window_->findChild<BoardProgress*>() == nullptr &&
                  window_->findChild<QProgressDialog*>() == nullptr;
    QTest::keyClick(box->windowHandle(), Qt::Key_Y);
    answered = !box->isVisible();
  });
  // Should the box take no key, it is closed a little later so the test ends.
  QTimer rescue;
  rescue.setSingleShot(true);
  QObject::connect(&rescue, &QTimer::timeout, [&] {
    if (QMessageBox* box = OpenBox()) box->reject();
  });
  since.start();
  answer.start(kReadingMs);
  rescue.start(kReadingMs + 1000);
  QTest::keyClick(window_->numberField, Qt::Key_Return);
  EXPECT_GE(since.elapsed(), kReadingMs);
  EXPECT_EQ(question, U("这些学生原来已有相片：1001。是否用新的相片覆盖？"
                        "（是：覆盖；否：只存其他相片；取消：都不存）"));
  EXPECT_TRUE(nothingOver);
  EXPECT_TRUE(answered);
  ASSERT_TRUE(WaitForTheWriting());
  // Any progress window came after the answer.
  ASSERT_GE(log.events.size(), 2);
  EXPECT_EQ(log.events.mid(0, 2), QStringList({U("box shown"), U("box hidden")}));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(window_->Board().Photo(i).saved) << i;
  }
  EXPECT_EQ(ReadFileBytes(PhotoFile("1003")), window_->Board().Photo(0).jpeg);
  EXPECT_EQ(ReadFileBytes(PhotoFile("1002")), window_->Board().Photo(1).jpeg);
  EXPECT_EQ(ReadFileBytes(PhotoFile("1001")), window_->Board().Photo(2).jpeg);
  EXPECT_EQ(window_->statusLabel->text(),
            U("已存盘 3 张相片：1003、1002、1001。名单中的学生都已有相片。"));
  EXPECT_TRUE(window_->Wrote());
}

enum class StopBy { kEscOnTheProgress, kItsButton, kEscBeforeItShows, kClosingTheBoard };

struct StopCase {
  const char* name;
  StopBy by;
};

class BoardSaveStopTest : public BoardSaveTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(BoardSaveStopTest, TheWritingStopsAfterTheFileBeingWrittenAndTheBoardSaysSo) {
  Open(prompts_);
  QTest::keyClick(window_->numberField, Qt::Key_Right);
  Type("1002");
  // The second photo's file is held in its flush (10 s at most) as a slow
  // disk would hold it.
  std::atomic<bool> held = true;
  std::atomic<bool> inside = false;
  std::atomic<int> flushes = 0;
  const FaultScope slowDisk([&](WriteStage stage, const std::string& target) {
    if (stage == WriteStage::Flush && IsPhotoFile(target) && ++flushes == 2) {
      inside = true;
      for (int waited = 0; held && waited < 1000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      inside = false;
    }
    return 0;
  });
  QElapsedTimer since;
  since.start();
  QTest::keyClick(window_->numberField, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return inside.load(); }, 5000));
  BoardProgress* progress = window_->findChild<BoardProgress*>();
  ASSERT_NE(progress, nullptr);
  std::thread release;
  switch (GetParam().by) {
    case StopBy::kEscOnTheProgress:
    case StopBy::kItsButton:
      ASSERT_TRUE(QTest::qWaitFor([&] { return progress->isVisible(); }, 5000));
      EXPECT_GE(since.elapsed(), BoardProgress::kShowAfterMs);
      EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
      if (GetParam().by == StopBy::kItsButton) {
        QTest::mouseClick(progress->cancelButton, Qt::LeftButton);
      } else {
        QTest::keyClick(progress, Qt::Key_Escape);
      }
      break;
    case StopBy::kEscBeforeItShows:
      QTest::keyClick(window_->numberField, Qt::Key_Escape);
      EXPECT_TRUE(window_->isVisible()) << "the Esc stops the save, not the board";
      break;
    case StopBy::kClosingTheBoard:
      // The board waits for the file being written before it goes.
      release = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        held = false;
      });
      window_->close();
      EXPECT_FALSE(window_->isVisible());
      break;
  }
  const bool closed = GetParam().by == StopBy::kClosingTheBoard;
  if (!closed) {
    EXPECT_TRUE(progress->Cancelled());
    EXPECT_FALSE(progress->isVisible());
    // Until the file is written the board takes no key: no photo is left
    // out, and no second save starts.
    QTest::keyClick(window_->numberField, Qt::Key_Delete);
    QTest::keyClick(window_->numberField, Qt::Key_Return);
    EXPECT_FALSE(window_->Board().Pairing(1).leftOut);
    EXPECT_TRUE(inside);
    held = false;
  }
  ASSERT_TRUE(WaitForTheWriting());
  if (release.joinable()) release.join();
  EXPECT_EQ(window_->findChild<BoardProgress*>(), nullptr);
  EXPECT_EQ(ReadFileBytes(PhotoFile("1003")), window_->Board().Photo(0).jpeg);
  EXPECT_EQ(ReadFileBytes(PhotoFile("1002")), window_->Board().Photo(1).jpeg)
      << "the file being written stays written";
  EXPECT_FALSE(QFile::exists(PhotoFile("1001")));
  EXPECT_EQ(EntriesOf(PhotoDir()), QStringList({U("1002.jpg"), U("1003.jpg")}));
  EXPECT_TRUE(window_->Wrote());
  EXPECT_EQ(window_->statusLabel->text(),
            U("已存盘 2 张相片：1003、1002。已停止存盘，其余 1 张相片没有存盘：1001。"
              "名单中还没有相片的学生：1001 张三。"));
  EXPECT_TRUE(ItemText(1).contains(U("\n已存盘")));
  EXPECT_FALSE(ItemText(2).contains(U("已存盘")));
  EXPECT_TRUE(prompts_.shown.empty());
  if (closed) return;
  // The board takes its keys again: Enter saves what the stop left.
  QTest::keyClick(window_->numberField, Qt::Key_Return);
  ASSERT_TRUE(WaitForTheWriting());
  EXPECT_EQ(ReadFileBytes(PhotoFile("1001")), window_->Board().Photo(2).jpeg);
  EXPECT_EQ(window_->statusLabel->text(), U("已存盘 1 张相片：1001。名单中的学生都已有相片。"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BoardSaveStopTest,
    ::testing::Values(StopCase{.name = "esc_on_the_progress", .by = StopBy::kEscOnTheProgress},
                      StopCase{.name = "its_button", .by = StopBy::kItsButton},
                      StopCase{.name = "esc_before_it_shows", .by = StopBy::kEscBeforeItShows},
                      StopCase{.name = "closing_the_board", .by = StopBy::kClosingTheBoard}),
    [](const auto& param) { return std::string(param.param.name); });

// --- Typing a number ---------------------------------------------------------

std::vector<LabelRead> ClassLabels(const QImage&, const std::vector<FoundPhoto>&, const QString&) {
  return {{LabelRead::State::Read, QStringLiteral("20230720"), 95.0},
          {LabelRead::State::Unreadable, QString(), 0.0},
          {LabelRead::State::Read, QStringLiteral("20230714"), 95.0}};
}

class BoardTypingWindowTest : public BoardSaveTest {
 protected:
  void SetUp() override {
    BoardSaveTest::SetUp();
    UseLinkedLabelReader(&ClassLabels);
    WriteSheet(MakeTestPicture(500, 220, 3));
    WriteSettingsText(
        QStringLiteral("[student]\n20230720 孙乐军=\n20230725 雷可=\n20230714 罗一丽=\n"
                       "20231026 李娜=\n[xppath]\npathx=") +
        PhotoDir() + QStringLiteral("\n[position]\nxhrightlenx=8\n"));
    form_ = StartWithoutBox();
    form_->Session().SetFoundPhotos({Tilted(90, 110, 120, 160, 0), Tilted(250, 110, 120, 160, 0),
                                     Tilted(410, 110, 120, 160, 0)});
    board_ = form_->Session().OpenBoard();
    ASSERT_TRUE(board_);
    window_ = std::make_unique<BoardWindow>(*board_, *form_);
    window_->show();
    window_->numberField->setFocus();
    // The second photo, whose label was not read (the board opens on it,
    // the first that waits for the clerk).
    ASSERT_EQ(window_->photoList->currentRow(), 1);
  }
};

TEST_F(BoardTypingWindowTest, TheLastDigitsOfTheOneFreeStudentAndEnterPairThem) {
  // Two free students begin with 2023: nobody is picked, and Enter pairs
  // nothing. The list is in the order of its numbers.
  QTest::keyClicks(window_->numberField, QStringLiteral("2023"));
  EXPECT_EQ(window_->statusLabel->text(),
            U("可指 4 个学生，请再输入几位：20230725 雷可、20231026 李娜、"
              "20230714 罗一丽（第 3 张的学生）、20230720 孙乐军（第 1 张的学生）"));
  QTest::keyClick(window_->numberField, Qt::Key_Return);
  EXPECT_EQ(window_->Board().StudentText(1), U("未配对"));
  EXPECT_EQ(window_->numberField->text(), U("2023"));

  window_->numberField->clear();
  QTest::keyClicks(window_->numberField, QStringLiteral("25"));
  EXPECT_EQ(window_->statusLabel->text(), U("按 Enter 与这个学生配对：20230725 雷可"));
  QTest::keyClick(window_->numberField, Qt::Key_Return);
  EXPECT_EQ(ItemText(1), U("第 2 张\n20230725 雷可\n手工配对\n标签读不清"));
  EXPECT_TRUE(window_->numberField->text().isEmpty());
  EXPECT_TRUE(window_->statusLabel->text().isEmpty());
  // The others as they were.
  EXPECT_EQ(ItemText(0), U("第 1 张\n20230720 孙乐军\n读到 20230720"));
}

TEST_F(BoardTypingWindowTest, AStudentOfAnotherPhotoIsTakenOnlyWithThatSaidAndThatPhotoShowsIt) {
  QTest::keyClicks(window_->numberField, QStringLiteral("2023072"));
  // The one free student of 2023072…; the first photo's only named.
  EXPECT_EQ(window_->statusLabel->text(), U("按 Enter 与这个学生配对：20230725 雷可"));
  window_->numberField->clear();
  QTest::keyClicks(window_->numberField, QStringLiteral("0720"));
  EXPECT_EQ(window_->statusLabel->text(),
            U("按 Enter 与这个学生配对：20230720 孙乐军（第 1 张的学生）"));
  QTest::keyClick(window_->numberField, Qt::Key_Return);
  EXPECT_EQ(ItemText(0), U("第 1 张\n未配对\n读到 20230720\n学生已配给第 2 张"));
  EXPECT_EQ(ItemText(1), U("第 2 张\n20230720 孙乐军\n手工配对\n标签读不清"));
  // Moved to the first photo, the same digits name the student as the
  // second photo's.
  QTest::keyClick(window_->numberField, Qt::Key_Left);
  QTest::keyClicks(window_->numberField, QStringLiteral("0720"));
  EXPECT_EQ(window_->statusLabel->text(),
            U("按 Enter 与这个学生配对：20230720 孙乐军（第 2 张的学生）"));
  QTest::keyClick(window_->numberField, Qt::Key_Right);
  EXPECT_EQ(window_->statusLabel->text(), U("按 Enter 与这个学生配对：20230720 孙乐军"));
}

}  // namespace
}  // namespace zubrelt::test
