/*
 * Runs BoardReading::Read directly, then the same work through PhotoSession, with test functions
 * linked in place of the label reader, the head measurer and the photo finder. These functions
 * count their calls in file-level variables, and the cases judge from the counts how far a read
 * went and what it reused. The fixtures build on one another: the first links reader and measurer,
 * the second adds a session on a program folder, the third a finder that blocks until released. A
 * session's read starts with ReadBoardLater, may be cancelled, and is ended by TakeBoard, while
 * OpenBoard does it all in one call.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QString>

#include <gtest/gtest.h>

#include "modules/photo_finder/head_finder.h"
#include "modules/photo_finder/photo_finder.h"
#include "platform/error.h"
#include "session/board/board_reading.h"
#include "session/board/sheet_board.h"
#include "session/found/found_photo_jpeg.h"
#include "session/found/placed_cut.h"
#include "session/loaders/label_reader_module.h"
#include "session/loaders/photo_finder_module.h"
#include "session/photo_session.h"
#include "support/photo_sheet.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// Reading the board off the event loop: the labels once for the whole
// sheet, the heads the search left unmeasured, each photo's file; a cancel
// that reaches the work between photos and gives no board; the session's
// read the same board as the one it opens at once.

namespace zubrelt::test {
namespace {

// The linked reader and measurer count their calls and, at the call a case
// names, set the cancel flag the read is checking.
std::atomic<bool>* cancelFlag = nullptr;
// Plain integers, although a session's read may raise them on another thread: the tests look at
// them only once Read or OpenBoard has returned or TakeBoard has ended the read.
int readerCalls = 0;
int measureCalls = 0;
bool cancelInReader = false;
int cancelAtMeasure = 0;  // 0: never
bool readerThrows = false;

std::vector<LabelRead> CountingReader(const QImage&, const std::vector<FoundPhoto>& photos,
                                      const QString&) {
  ++readerCalls;
  // The reader sets the flag and still returns its labels, so the read itself has to look at the
  // flag before it goes on to the heads.
  if (cancelInReader && cancelFlag) cancelFlag->store(true);
  // This is not the program's own Error, yet TakeBoard is expected to throw Error for it, so the
  // type has to change on the way.
  if (readerThrows) throw std::runtime_error("no engine");
  std::vector<LabelRead> reads(photos.size());
  for (std::size_t i = 0; i < photos.size(); ++i) {
    // Numbers run from 1001 in the order of the photos, so the third photo reads 1003 and matches
    // the third student in the session's settings.
    reads[i] = {LabelRead::State::Read, QString::number(1001 + i), 95.0};
  }
  return reads;
}

HeadMeasure CountingMeasure(const QImage&) {
  ++measureCalls;
  // The count is raised before it is compared, so 1 means during the first measurement, and a
  // value of 0 can never match.
  if (measureCalls == cancelAtMeasure && cancelFlag) cancelFlag->store(true);
  HeadMeasure head;
  // A measurement that found no face. The read keeps it as a HeadMeasure with Faces 0, which is
  // not the same as an empty optional.
  head.Faces = 0;
  return head;
}

class BoardReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseLinkedLabelReader(&CountingReader);
    UseLinkedHeadMeasurer(&CountingMeasure);
    // The counters and switches are globals that outlive a test, so each test starts by setting
    // them back.
    readerCalls = measureCalls = 0;
    cancelInReader = readerThrows = false;
    cancelAtMeasure = 0;
    cancelFlag = nullptr;
  }
  void TearDown() override {
    UseLinkedLabelReader(nullptr);
    UseLinkedHeadMeasurer(&MeasureHead);
    // The pointer was aimed at a local variable of the test body, which is gone by now.
    cancelFlag = nullptr;
  }

  // Three photos in a row; the first one's head measured already.
  BoardSource Source() const {
    // The first head is marked as measured with an empty result, and the two default entries are
    // still to be measured. That is why a full read of this source calls the measurer twice for
    // three photos.
    BoardSource source{.sheet = sheet_,
                       .photos = photos_,
                       .heads = {{true, std::nullopt}, {}, {}},
                       .alphabet = QStringLiteral("0123456789"),
                       .ratio = std::nullopt,
                       .quality = 80,
                       .rules = PhotoRules{},
                       .form = std::nullopt,
                       .formNumbers = {}};
    return source;
  }

  const QImage sheet_ = MakeTestPicture(500, 220, 3);
  const std::vector<FoundPhoto> photos_ = {
      Tilted(90, 110, 120, 160, 0), Tilted(250, 110, 120, 160, 0.8), Tilted(410, 110, 120, 160, 0)};
};

// One moment at which to cancel, with the calls that must have been made by then. The counts show
// that the call under way is finished and that no other follows it.
struct CancelCase {
  const char* name;
  bool before;      // cancelled before the read starts
  bool inReader;    // while the labels are read
  int atMeasure;    // at this head measure (0: never)
  int readerCalls;  // what the read still did
  int measureCalls;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one BoardReadingTest already has.
class BoardReadingCancelTest : public BoardReadingTest,
                               public ::testing::WithParamInterface<CancelCase> {};

TEST_P(BoardReadingCancelTest, ACancelStopsAtTheNextPhotoAndGivesNothing) {
  const CancelCase& c = GetParam();
  std::atomic<bool> cancelled = c.before;
  std::atomic<int> done = 0;
  // The linked functions take no flag of their own, so they reach this local one through the
  // global pointer.
  cancelFlag = &cancelled;
  cancelInReader = c.inReader;
  cancelAtMeasure = c.atMeasure;
  EXPECT_FALSE(BoardReading::Read(Source(), cancelled, done));
  // The global counter is compared with the member of the same name, which holds the expected
  // count.
  EXPECT_EQ(readerCalls, c.readerCalls);
  EXPECT_EQ(measureCalls, c.measureCalls);
}

// The source leaves two heads to measure, so 1 and 2 are all the measuring points there are. The
// names become part of the test names, where gtest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Points, BoardReadingCancelTest,
                         ::testing::Values(CancelCase{.name = "before_the_labels",
                                                      .before = true,
                                                      .inReader = false,
                                                      .atMeasure = 0,
                                                      .readerCalls = 0,
                                                      .measureCalls = 0},
                                           CancelCase{.name = "while_the_labels_are_read",
                                                      .before = false,
                                                      .inReader = true,
                                                      .atMeasure = 0,
                                                      .readerCalls = 1,
                                                      .measureCalls = 0},
                                           CancelCase{.name = "at_the_first_head_measured",
                                                      .before = false,
                                                      .inReader = false,
                                                      .atMeasure = 1,
                                                      .readerCalls = 1,
                                                      .measureCalls = 1},
                                           // After the last head, before the first file is made.
                                           CancelCase{.name = "at_the_last_head_measured",
                                                      .before = false,
                                                      .inReader = false,
                                                      .atMeasure = 2,
                                                      .readerCalls = 1,
                                                      .measureCalls = 2}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(BoardReadingTest, AFullReadReadsTheLabelsOnceMeasuresOnlyTheHeadsNotMeasuredAndCountsIt) {
  std::atomic<bool> cancelled = false;
  std::atomic<int> done = 0;
  const BoardSource source = Source();
  const std::optional<BoardRead> read = BoardReading::Read(source, cancelled, done);
  ASSERT_TRUE(read);
  EXPECT_EQ(readerCalls, 1);
  // Three photos less the one whose head came with the source.
  EXPECT_EQ(measureCalls, 2);
  ASSERT_EQ(read->labels.size(), 3u);
  EXPECT_EQ(read->labels[2].text, QStringLiteral("1003"));
  ASSERT_EQ(read->photos.size(), 3u);
  // The head the search gave stands: none; the others as measured.
  EXPECT_FALSE(read->photos[0].head);
  ASSERT_TRUE(read->photos[1].head);
  EXPECT_EQ(read->photos[1].head->Faces, 0);
  // Each file as Ctrl+N and a save write it.
  for (std::size_t i = 0; i < 3; ++i) {
    // The expected file is made again here in two steps: the cut is placed from the head the read
    // gave, then encoded. The quality of 80 and the default rules must stay the same as in
    // Source(), or the bytes differ.
    const FoundPhotoCut placed = PlacedCutOfFoundPhoto(photos_[i], read->photos[i].head,
                                                       std::nullopt, sheet_.size(), PhotoRules{});
    EXPECT_FALSE(read->photos[i].jpeg.isEmpty());
    EXPECT_EQ(read->photos[i].jpeg, FoundPhotoJpeg(sheet_, placed.cut, 80, PhotoRules{})) << i;
  }
  // Eight steps: three labels, two heads still to measure and three files. The total can be told
  // from the source before the read, and done has to arrive at exactly that number.
  EXPECT_EQ(BoardReading::StepsOf(source), 3 + 2 + 3);
  EXPECT_EQ(done.load(), BoardReading::StepsOf(source));
}

// The session's read, on a session with no window.
class SessionBoardReadTest : public BoardReadingTest {
 protected:
  // Called by the tests and not by SetUp, so that the fixture derived from this one can start its
  // session without any photos found. A failed ASSERT leaves only this helper, not the test that
  // called it.
  void Start() {
    ASSERT_TRUE(folder_.Valid());
    folder_.WriteSheet(sheet_);
    folder_.WriteSettingsText(QStringLiteral("[student]\n1001 张三=\n1002 李四=\n1003 王五=\n"
                                             "[xppath]\npathx=") +
                              folder_.PhotoDir() + QStringLiteral("\n"));
    session_.Start();
    ASSERT_FALSE(session_.Refused());
    // Puts the photos in the list directly, so that a read has no search to wait for.
    session_.SetFoundPhotos(photos_);
  }

  ProgramFolder folder_;
  ScriptedPrompts prompts_;
  // Declared after the folder and the prompts because it is built from both: members are
  // constructed in this order and destroyed in reverse.
  PhotoSession session_{prompts_, folder_.ProgDirBytes()};
};

TEST_F(SessionBoardReadTest, ACancelledReadGivesNoBoardKeepsNoHeadAndTheNextReadsAgain) {
  Start();
  const QByteArray settings = folder_.SettingsBytes();
  ASSERT_TRUE(session_.ReadBoardLater(nullptr));
  EXPECT_TRUE(session_.BoardReadUnderway());
  // One read at a time.
  EXPECT_FALSE(session_.ReadBoardLater(nullptr));
  // How far the read has come by now is left to chance, so the checks below have to hold for a
  // cancel at any point.
  session_.CancelBoardRead();
  EXPECT_TRUE(session_.BoardReadCancelled());
  // A cancelled read still has to be taken: this call gives no board and ends the read, after
  // which another can start.
  EXPECT_FALSE(session_.TakeBoard());
  EXPECT_FALSE(session_.BoardReadUnderway());
  for (std::size_t i = 0; i < photos_.size(); ++i) EXPECT_FALSE(session_.Found().HeadMeasured(i));
  EXPECT_EQ(folder_.SettingsBytes(), settings);
  EXPECT_TRUE(EntriesOf(folder_.PhotoDir()).isEmpty());

  // The cancelled read may or may not have reached the label reader, so the next one is counted
  // from here and not from zero.
  const int readsBefore = readerCalls;
  ASSERT_TRUE(session_.ReadBoardLater(nullptr));
  // Starting a read clears the cancel of the one before.
  EXPECT_FALSE(session_.BoardReadCancelled());
  const std::unique_ptr<SheetBoard> board = session_.TakeBoard();
  ASSERT_TRUE(board);
  EXPECT_EQ(readerCalls, readsBefore + 1);
  EXPECT_EQ(board->StudentText(2), QStringLiteral("1003 王五"));
}

TEST_F(SessionBoardReadTest, TheReadBoardIsTheOneOpenedAtOnceAndItsHeadsServeCtrlN) {
  Start();
  const std::unique_ptr<SheetBoard> atOnce = session_.OpenBoard();
  // Three here and not two as with Source(), since SetFoundPhotos was given no heads.
  ASSERT_TRUE(atOnce);
  // Each head measured once, by the read; kept, Ctrl+N measures none again.
  EXPECT_EQ(measureCalls, 3);
  session_.TakeFoundPhoto(1);
  EXPECT_EQ(measureCalls, 3);

  std::atomic<bool> finished = false;
  // The callback writes to a local variable, so it must have run by the time TakeBoard returns;
  // the check below holds it to that.
  ASSERT_TRUE(session_.ReadBoardLater([&] { finished = true; }));
  const std::unique_ptr<SheetBoard> later = session_.TakeBoard();
  ASSERT_TRUE(later);
  EXPECT_TRUE(finished);
  ASSERT_EQ(later->Count(), atOnce->Count());
  for (std::size_t i = 0; i < later->Count(); ++i) {
    EXPECT_EQ(later->Photo(i).jpeg, atOnce->Photo(i).jpeg) << i;
    EXPECT_EQ(later->StudentText(i), atOnce->StudentText(i)) << i;
    EXPECT_EQ(later->Reason(i), atOnce->Reason(i)) << i;
    EXPECT_EQ(later->Flags(i), atOnce->Flags(i)) << i;
  }
}

TEST_F(SessionBoardReadTest, AFailedReadThrowsItsErrorOnceUnlessCancelled) {
  Start();
  readerThrows = true;
  ASSERT_TRUE(session_.ReadBoardLater(nullptr));
  // The error comes out in the call that takes the board, and the read counts as ended all the
  // same.
  EXPECT_THROW(session_.TakeBoard(), Error);
  EXPECT_FALSE(session_.BoardReadUnderway());
  // Labels are read before heads, so a reader that fails leaves no head measured.
  EXPECT_EQ(measureCalls, 0);

  ASSERT_TRUE(session_.ReadBoardLater(nullptr));
  session_.CancelBoardRead();
  // The reader still throws, but after a cancel the result is an empty board and no error.
  EXPECT_NO_THROW(EXPECT_FALSE(session_.TakeBoard()));
}

// A finder the test holds until it lets go, so that a search is under way
// when the clerk presses Ctrl+Enter.
std::shared_future<void> finderHeld;
std::vector<FoundPhoto> heldPhotos;
std::atomic<int> finderCalls = 0;
bool finderFails = false;

std::vector<FoundPhoto> HeldFinder(const QImage&) {
  // A shared future stays ready once its promise is set, so later searches in the same test pass
  // straight through.
  finderHeld.wait();
  // Counted before the failure is thrown, so a failed search counts as well.
  ++finderCalls;
  if (finderFails) throw Error(QStringLiteral("不能载入 finder"));
  return heldPhotos;
}

class SearchUnderwayTest : public SessionBoardReadTest {
 protected:
  void SetUp() override {
    SessionBoardReadTest::SetUp();
    finderCalls = 0;
    finderFails = false;
    heldPhotos = photos_;
    // Each test has its own fixture object and so a fresh promise, and the global takes over a
    // future on it before the finder is linked.
    finderHeld = release_.get_future().share();
    UseLinkedPhotoFinder(&HeldFinder);
  }
  void TearDown() override {
    // Released first, so that a test that stopped early cannot leave the finder waiting. The
    // thread is then joined, because destroying a joinable std::thread ends the program.
    Release();
    if (letGo_.joinable()) letGo_.join();
    UseLinkedPhotoFinder(&FindPhotos);
    SessionBoardReadTest::TearDown();
  }
  void Release() {
    // The timer thread and TearDown both call this. The exchange lets only the first through,
    // since a second set_value would throw.
    if (!released_.exchange(true)) release_.set_value();
  }
  // The search started as the window starts it, the finder let go only a
  // while later, from another thread.
  void StartSearchingAndLetGoLater() {
    ASSERT_TRUE(folder_.Valid());
    folder_.WriteSheet(sheet_);
    folder_.WriteSettingsText(QStringLiteral("[student]\n1001 张三=\n1002 李四=\n1003 王五=\n"
                                             "[xppath]\npathx=") +
                              folder_.PhotoDir() + QStringLiteral("\n"));
    session_.Start();
    ASSERT_FALSE(session_.Refused());
    session_.FindPhotosLater(nullptr);
    letGo_ = std::thread([this] {
      // Half a second is the margin within which ReadBoardLater has to return, as the test looks
      // at released_ right after it.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      Release();
    });
  }

  std::promise<void> release_;
  std::atomic<bool> released_ = false;
  std::thread letGo_;
};

TEST_F(SearchUnderwayTest, CtrlEnterDuringTheSearchWaitsForItOffTheEventLoopAndReadsTheSameBoard) {
  StartSearchingAndLetGoLater();
  ASSERT_TRUE(session_.ReadBoardLater(nullptr));
  // Back before the finder was let go: the event loop did not wait.
  EXPECT_FALSE(released_.load());
  EXPECT_TRUE(session_.BoardReadUnderway());
  // The number of steps depends on the photos, so the total stays 0 while the search is still
  // running.
  EXPECT_EQ(session_.BoardProgress().total, 0);
  const std::unique_ptr<SheetBoard> later = session_.TakeBoard();
  ASSERT_TRUE(later);
  EXPECT_EQ(finderCalls.load(), 1);
  // The search's photos are the list's, and its heads serve Ctrl+N.
  ASSERT_TRUE(session_.Found().List());
  EXPECT_EQ(session_.Found().List()->size(), photos_.size());
  const int measured = measureCalls;
  EXPECT_EQ(measured, 3);

  // The same board as one read with the photos already found.
  const std::unique_ptr<SheetBoard> atOnce = session_.OpenBoard();
  ASSERT_TRUE(atOnce);
  EXPECT_EQ(finderCalls.load(), 1);
  // The board opened at once uses the heads of the first read, so the count has not moved.
  EXPECT_EQ(measureCalls, measured);
  ASSERT_EQ(later->Count(), atOnce->Count());
  for (std::size_t i = 0; i < later->Count(); ++i) {
    EXPECT_EQ(later->Photo(i).jpeg, atOnce->Photo(i).jpeg) << i;
    EXPECT_EQ(later->StudentText(i), atOnce->StudentText(i)) << i;
    EXPECT_EQ(later->Reason(i), atOnce->Reason(i)) << i;
    EXPECT_EQ(later->Flags(i), atOnce->Flags(i)) << i;
  }
}

TEST_F(SearchUnderwayTest, ASearchThatFindsNoPhotoSaysSoWhenTheReadIsTaken) {
  heldPhotos.clear();
  StartSearchingAndLetGoLater();
  ASSERT_TRUE(session_.ReadBoardLater(nullptr));
  // Finding nothing is no error: there is no board, the notice tells the clerk, and the label
  // reader is not called.
  EXPECT_FALSE(session_.TakeBoard());
  EXPECT_EQ(session_.Notice(), QStringLiteral("在扫描的纸上没有找到相片。"));
  EXPECT_EQ(readerCalls, 0);
}

TEST_F(SearchUnderwayTest, AFailedSearchIsToldByTheBoardAndTheNextPressSearchesAgain) {
  finderFails = true;
  StartSearchingAndLetGoLater();
  ASSERT_TRUE(session_.ReadBoardLater(nullptr));
  // The search failed, but its error comes out where the board is taken.
  EXPECT_THROW(session_.TakeBoard(), Error);
  EXPECT_FALSE(session_.BoardReadUnderway());
  finderFails = false;
  // No new promise is needed: the finder has been let go already, so this second search runs
  // straight through.
  const std::unique_ptr<SheetBoard> board = session_.OpenBoard();
  ASSERT_TRUE(board);
  EXPECT_EQ(board->Count(), photos_.size());
  EXPECT_EQ(finderCalls.load(), 2);
}

}  // namespace
}  // namespace zubrelt::test
