/*
 * Plans, writes and sums up saves of a board with four photos, whose labels run 1003, 1001, 1004,
 * 1002, so that reading order and number order differ and a mix-up shows. The fixture prepares an
 * empty photo folder and four students, and Board() builds a board from them. Scripted prompts and
 * hooks on the write stages let a test watch a save or hold it at a chosen file. A background save
 * runs PlanSave, WriteLater, perhaps StopWriting, then FinishWriting, which fills the outcome and
 * leaves the photos marked as saved.
 */
#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QDir>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "session/board/board_writing.h"
#include "session/board/sheet_board.h"
#include "session/students/roster.h"
#include "support/fault_scope.h"
#include "support/photo_sheet.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// A save of the board in its two halves: every question asked before any
// file is written, then the files written in reading order, off the event
// loop or not, byte for byte what a save in one go writes; a stop ends the
// writing after the file being written, and the board then says what was
// saved and what was not.

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

LabelRead Read(const char* text) { return {LabelRead::State::Read, U(text), 95.0}; }

QStringList Numbers(std::initializer_list<const char*> numbers) {
  QStringList list;
  for (const char* number : numbers) list << QString::fromLatin1(number);
  return list;
}

class BoardSavingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Valid());
    ASSERT_TRUE(QDir().mkpath(folder_.PhotoDir()));
    for (const char* entry : {"1001 张三", "1002 李四", "1003 王五", "1004 赵六"}) {
      settings_.students << ToGbk(U(entry));
    }
    // The students' entries begin with a four-digit number, and Board() passes the same 4 to
    // PhotoPathOf.
    settings_.numberLength = 4;
    settings_.photoFolder = folder_.PhotoDir().toLocal8Bit();
  }

  // Each call gives a new board with no photo marked as saved, built from the fixture as it is at
  // that moment. A test that changes rules_ has to do so before calling this.
  SheetBoard Board() const {
    std::vector<BoardPhoto> photos;
    for (const FoundPhoto& found : photos_) {
      photos.push_back(BoardPhotoOf(sheet_, found, std::nullopt, std::nullopt, 80, rules_));
    }
    return SheetBoard(std::move(photos), labels_, settings_, rules_,
                      [this](const QByteArray& entry) {
                        // Looks at the disk each time it is asked, so the board sees files written
                        // since it was built. It uses the fixture's settings, so the board must
                        // not outlive the fixture.
                        return FileExists(ToFsPath(PhotoPathOf(settings_.photoFolder, entry, 4)));
                      });
  }
  QByteArray FileOf(const char* number) const { return ReadFileBytes(folder_.PhotoFile(number)); }
  // The photo files' targets, in the order their writes began.
  FaultScope RecordWrites(std::vector<std::string>& targets) const {
    // The hook keeps a reference to the list, so the list has to outlive the returned scope.
    // Returning 0 lets the write go on.
    return FaultScope([&targets](WriteStage stage, const std::string& target) {
      // Create comes once for each file, so counting this stage alone gives one entry per file.
      if (stage == WriteStage::Create) targets.push_back(target);
      return 0;
    });
  }

  ProgramFolder folder_;
  StartupSettings settings_;
  PhotoRules rules_;
  ScriptedPrompts prompts_;
  const QImage sheet_ = MakeTestPicture(640, 260, 5);
  const std::vector<FoundPhoto> photos_ = {
      Tilted(80, 120, 120, 160, 0), Tilted(240, 120, 120, 160, 0.8),
      Tilted(400, 120, 120, 160, -1.2), Tilted(560, 120, 120, 160, 0)};
  const std::vector<LabelRead> labels_ = {Read("1003"), Read("1001"), Read("1004"), Read("1002")};
};

TEST_F(BoardSavingTest, EveryQuestionIsAskedBeforeAnyFileIsWrittenAndNoneAfter) {
  WriteFileBytes(folder_.PhotoFile("1001"), "old 1001");
  rules_.maxBytes = 1024;  // every photo is outside the range
  SheetBoard board = Board();
  // One answer for each question: replacing the old photo, then the file sizes.
  prompts_.confirmAnswers = {Answer::Yes, Answer::Yes};
  QStringList onDiskWhileAsked;
  // Lists the folder at the moment of each question, so a file written between the two would show
  // in the second entry.
  prompts_.onShow = [&](const ScriptedPrompts::Shown&) {
    onDiskWhileAsked << EntriesOf(folder_.PhotoDir()).join(QLatin1Char(','));
  };
  const BoardSavePlan plan = board.PlanSave(prompts_);
  ASSERT_EQ(prompts_.shown.size(), 2u);
  EXPECT_TRUE(prompts_.shown[0].text.startsWith(U("这些学生原来已有相片：1001。")));
  EXPECT_TRUE(prompts_.shown[1].text.startsWith(U("这些相片文件不符合规定的大小（至多 1 KB）：")));
  EXPECT_EQ(onDiskWhileAsked, QStringList({U("1001.jpg"), U("1001.jpg")}));
  // Planned, not written: the writing asks nothing.
  EXPECT_EQ(EntriesOf(folder_.PhotoDir()), QStringList({U("1001.jpg")}));
  ASSERT_EQ(plan.files.size(), 4u);
  for (std::size_t k = 0; k < plan.files.size(); ++k) {
    // The plan refers to a photo by its index on the board, not by its number. All four are to be
    // written, so the indexes run without gaps.
    EXPECT_EQ(plan.files[k].photo, k);
    EXPECT_EQ(plan.files[k].jpeg, board.Photo(k).jpeg);
  }
  std::atomic<bool> finished = false;
  board.WriteLater(plan, [&] { finished = true; });
  EXPECT_TRUE(board.Writing());
  BoardSaveOutcome outcome;
  // Waits for the writer, so the callback's reference to the local flag is still good when it
  // runs.
  board.FinishWriting(outcome);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(board.Writing());
  EXPECT_EQ(prompts_.shown.size(), 2u);
  EXPECT_EQ(outcome.savedNumbers, Numbers({"1003", "1001", "1004", "1002"}));
  EXPECT_TRUE(outcome.unsavedNumbers.isEmpty());
  // Photo 1 carries the label 1001, so the old bytes have been replaced.
  EXPECT_EQ(FileOf("1001"), board.Photo(1).jpeg);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(board.Photo(k).saved) << k;
}

TEST_F(BoardSavingTest, WrittenInTheBackgroundEveryFileIsWhatASaveInOneGoWritesInItsOrder) {
  std::vector<std::string> inOneGo;
  {
    SheetBoard board = Board();
    // The scope ends with this block, so the first list holds only the writes of the save in one
    // go.
    const FaultScope record = RecordWrites(inOneGo);
    BoardSaveOutcome outcome;
    board.Save(prompts_, nullptr, outcome);
  }
  std::vector<QByteArray> files;
  for (const char* number : {"1001", "1002", "1003", "1004"}) {
    files.push_back(FileOf(number));
    // With the files gone the second save finds nothing to replace, which is why no question is
    // expected at the end.
    ASSERT_TRUE(QFile::remove(folder_.PhotoFile(number)));
  }
  std::vector<std::string> inBackground;
  SheetBoard board = Board();
  const FaultScope record = RecordWrites(inBackground);
  board.WriteLater(board.PlanSave(prompts_), nullptr);
  BoardSaveOutcome outcome;
  board.FinishWriting(outcome);
  EXPECT_EQ(inBackground, inOneGo);
  ASSERT_EQ(inBackground.size(), 4u);
  // The first label read is 1003, so its file comes first although 1001 is the lowest number.
  EXPECT_EQ(inBackground[0], ToFsPath(ToGbk(folder_.PhotoFile("1003"))));
  std::size_t k = 0;
  for (const char* number : {"1001", "1002", "1003", "1004"}) {
    EXPECT_EQ(FileOf(number), files[k++]) << number;
  }
  EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(BoardSavingTest, AStopEndsTheWritingAfterTheFileBeingWrittenAndTheBoardSaysSo) {
  SheetBoard board = Board();
  // The clerk stops while the second file is being flushed: it waits there
  // (10 s at most) until the stop is in.
  std::atomic<int> flushes = 0;
  std::atomic<bool> stopped = false;
  const FaultScope holdSecond([&](WriteStage stage, const std::string&) {
    // The count goes up only at the Flush stage, because && stops before it at any other. At 2 the
    // second file has been begun but not finished.
    if (stage == WriteStage::Flush && ++flushes == 2) {
      for (int waited = 0; !stopped && waited < 1000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return 0;
  });
  board.WriteLater(board.PlanSave(prompts_), nullptr);
  // Waits until the writer is inside the second file. A stop given earlier could take hold before
  // that file and leave only one saved.
  for (int waited = 0; flushes < 2 && waited < 1000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(flushes, 2);
  // One file is complete; the one held in its flush does not count yet.
  EXPECT_EQ(board.WriteProgress().done, 1);
  EXPECT_EQ(board.WriteProgress().total, 4);
  board.StopWriting();
  // Set only after StopWriting. The other way round, the writer could be let go and begin the
  // third file before the stop was in.
  stopped = true;
  BoardSaveOutcome outcome;
  board.FinishWriting(outcome);
  EXPECT_EQ(outcome.savedNumbers, Numbers({"1003", "1001"}));
  EXPECT_EQ(outcome.unsavedNumbers, Numbers({"1004", "1002"}));
  EXPECT_EQ(FileOf("1001"), board.Photo(1).jpeg) << "the file being written stays written";
  EXPECT_TRUE(FileOf("1004").isEmpty());
  EXPECT_TRUE(FileOf("1002").isEmpty());
  EXPECT_EQ(EntriesOf(folder_.PhotoDir()), QStringList({U("1001.jpg"), U("1003.jpg")}))
      << "no temporary file left";
  // The unsaved photos are named in reading order, 1004 before 1002, but the students without a
  // photo in the order of the roster.
  EXPECT_EQ(board.Summary(outcome),
            U("已存盘 2 张相片：1003、1001。已停止存盘，其余 2 张相片没有存盘：1004、1002。"
              "名单中还没有相片的学生：1002 李四、1004 赵六。"));
  EXPECT_TRUE(board.Flags(1).contains(U("已存盘")));
  EXPECT_FALSE(board.Flags(2).contains(U("已存盘")));

  // The next save writes what is left, and the first files not again.
  std::vector<std::string> again;
  const FaultScope record = RecordWrites(again);
  // The outcome is new but the board is the same one: its saved marks are what keeps 1003 and 1001
  // out of this save.
  BoardSaveOutcome rest;
  board.Save(prompts_, nullptr, rest);
  EXPECT_EQ(rest.savedNumbers, Numbers({"1004", "1002"}));
  EXPECT_EQ(again.size(), 2u);
}

TEST_F(BoardSavingTest, AFailedWriteInTheBackgroundMarksWhatWentBeforeAndThrowsItsError) {
  // A folder where the second photo's file would go: its write cannot land.
  ASSERT_TRUE(QDir().mkpath(folder_.PhotoFile("1001")));
  SheetBoard board = Board();
  prompts_.confirmAnswers = {Answer::Yes};
  board.WriteLater(board.PlanSave(prompts_), nullptr);
  BoardSaveOutcome outcome;
  EXPECT_THROW(board.FinishWriting(outcome), Error);
  EXPECT_FALSE(board.Writing());
  // The outcome is filled before the error is thrown, so the caller can still tell what was saved.
  EXPECT_EQ(outcome.savedNumbers, Numbers({"1003"}));
  EXPECT_TRUE(outcome.unsavedNumbers.isEmpty()) << "the error box tells the rest";
  EXPECT_TRUE(board.Photo(0).saved);
  EXPECT_FALSE(board.Photo(1).saved);
  // The failure ends the writing: the files after the second are not written.
  EXPECT_TRUE(FileOf("1004").isEmpty());
}

TEST_F(BoardSavingTest, TheStopIsLookedAtBeforeEachFileAndProgressCountsTheFilesWritten) {
  SheetBoard board = Board();
  const BoardSavePlan plan = board.PlanSave(prompts_);
  std::atomic<bool> stop = false;
  std::vector<int> progress;
  // Stopped as the third file begins: it is written, the fourth is not.
  const BoardWritten written = WriteBoardPlan(plan, stop, [&](int done, int total) {
    EXPECT_EQ(total, 4);
    progress.push_back(done);
    if (done == 2) stop = true;
  });
  EXPECT_EQ(written.written, 3u);
  EXPECT_TRUE(written.stopped);
  EXPECT_FALSE(written.error);
  EXPECT_EQ(progress, std::vector<int>({0, 1, 2}));
  EXPECT_EQ(EntriesOf(folder_.PhotoDir()),
            QStringList({U("1001.jpg"), U("1003.jpg"), U("1004.jpg")}));

  // The flag is still set from above, so the writing ends before its first file. The progress
  // callback may be left out.
  const BoardWritten none = WriteBoardPlan(plan, stop, nullptr);
  EXPECT_EQ(none.written, 0u);
  EXPECT_TRUE(none.stopped);
  stop = false;
  progress.clear();
  const BoardWritten all =
      WriteBoardPlan(plan, stop, [&](int done, int) { progress.push_back(done); });
  // Four and not one: the plan is written again in full, over the three files already on disk.
  EXPECT_EQ(all.written, 4u);
  EXPECT_FALSE(all.stopped);
  EXPECT_EQ(progress, std::vector<int>({0, 1, 2, 3, 4}));
}

// The defaults let a row name only the lists it is about; text is the part of the summary before
// the sentence on missing students.
struct SummaryCase {
  const char* name;
  QStringList saved{};
  QStringList unsaved{};
  const char* text = "";
};

class BoardSummaryTest : public BoardSavingTest,
                         public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(BoardSummaryTest, SaysWhatWasSavedWhatAStopLeftAndWhoStillHasNoPhoto) {
  const SheetBoard board = Board();
  // The outcome is made by hand and no file is written, so the closing sentence names all four
  // students in each row, even those listed as saved.
  const BoardSaveOutcome outcome{.savedNumbers = GetParam().saved,
                                 .unsavedNumbers = GetParam().unsaved};
  EXPECT_EQ(board.Summary(outcome),
            U(GetParam().text) +
                U("名单中还没有相片的学生：1001 张三、1002 李四、1003 王五、1004 赵六。"));
}

// The rows take both lists filled, each one alone, and neither, since a stop before any file has
// its own wording.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, BoardSummaryTest,
    ::testing::Values(
        SummaryCase{.name = "all_saved",
                    .saved = Numbers({"1003", "1001"}),
                    .text = "已存盘 2 张相片：1003、1001。"},
        SummaryCase{
            .name = "stopped_after_some",
            .saved = Numbers({"1003"}),
            .unsaved = Numbers({"1001", "1004"}),
            .text = "已存盘 1 张相片：1003。已停止存盘，其余 2 张相片没有存盘：1001、1004。"},
        SummaryCase{.name = "stopped_before_any",
                    .unsaved = Numbers({"1003", "1001"}),
                    .text = "已停止存盘，2 张相片都没有存盘：1003、1001。"},
        SummaryCase{.name = "nothing", .text = "没有存盘。"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zubrelt::test
