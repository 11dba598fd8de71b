/*
 * These tests run a real PhotoSession against a temporary program folder: Start writes the sheet
 * and the settings, starts the session and hands it four found photos, and OpenBoard then gives a
 * board. Label texts come from a canned reader and answers from scripted prompts, so each test
 * decides what the board reads and what it is told. Expected files are compared byte for byte with
 * the same cut encoded directly, or with what the session's own save writes. The canned reads and
 * the call count are shared at namespace level, so SetUp sets them anew for each test, and a test
 * that wants other reads replaces them before it opens the board.
 */
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "imaging/cut_and_turn.h"
#include "imaging/jpeg_codec.h"
#include "platform/error.h"
#include "platform/gbk.h"
#include "session/board/sheet_board.h"
#include "session/found/found_photo_jpeg.h"
#include "session/found/placed_cut.h"
#include "session/loaders/label_reader_module.h"
#include "session/photo_session.h"
#include "support/photo_sheet.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// The board on a session with no window: the photos found on a sheet paired
// with the list by their labels, saved at once exactly as Ctrl+N and a save
// would write each, the replace question asked once, a failed write keeping
// what went before; and nothing written while the board is only looked at.

namespace zubrelt::test {
namespace {

// The expected texts hold Chinese characters, so the literals are decoded as UTF-8 and not as
// Latin-1.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// What the linked label reader gives, one read for each photo.
std::vector<LabelRead> cannedReads;
// Counts calls, not photos: a sheet of four photos read in one call adds 1. SetUp puts it back to
// 0.
int readerCalls = 0;

// The image and the last argument are ignored; only the number of photos matters. The canned list
// is copied first, so resizing it leaves the original whole for a later call.
std::vector<LabelRead> CannedReader(const QImage&, const std::vector<FoundPhoto>& photos,
                                    const QString&) {
  ++readerCalls;
  std::vector<LabelRead> reads = cannedReads;
  // Gives exactly one read per photo: surplus reads are cut off, and photos beyond the canned list
  // get a default read, which stands for a photo without a label.
  reads.resize(photos.size());
  return reads;
}

// Builds the list that savedNumbers is compared with. The order counts, since QStringList compares
// element by element.
QStringList Numbers(std::initializer_list<const char*> numbers) {
  QStringList list;
  for (const char* number : numbers) list << QString::fromLatin1(number);
  return list;
}

// The default of 95 is a confident read; a test passes a low number, such as 40, to get an unsure
// one.
LabelRead Read(const char* text, double confidence = 95.0) {
  return {LabelRead::State::Read, QString::fromUtf8(text), confidence};
}

class SheetBoardTest : public ::testing::Test {
 protected:
  // The session is not started here, so a test can still change the reads or write other settings
  // before it calls Start. The reader is linked for the whole process, which is why TearDown has
  // to unlink it.
  void SetUp() override {
    ASSERT_TRUE(folder_.Valid());
    UseLinkedLabelReader(&CannedReader);
    readerCalls = 0;
    // Four photos in one row, in reading order; their labels name the
    // students in an order unlike the list's.
    cannedReads = {Read("1003"), Read("1001"), Read("1004"), Read("1002")};
  }
  void TearDown() override { UseLinkedLabelReader(nullptr); }

  // The text in more lands after the [compres] section, so it has to open a section of its own, as
  // "[photo]\nmaxkb=1\n" does. The students are written out of number order on purpose, so a
  // pairing that follows the sorted list can be told from one that follows the file. The photos
  // are handed over as known places; nothing is searched for in the picture.
  void Start(const QString& more = QString()) {
    folder_.WriteSheet(sheet_);
    folder_.WriteSettingsText(
        QStringLiteral(
            "[student]\n1004 赵六=\n1002 李四=\n1001 张三=\n1003 王五=\n[xppath]\npathx=") +
        folder_.PhotoDir() +
        QStringLiteral("\n[position]\nxhrightlenx=4\nmex1=0\nmey1=0\nmex2=0\nmey2=0\n"
                       "[rotat]\nrotatenum=0\nis3to4=0\niscut=1\n[compres]\ncomprerate=20\n") +
        more);
    session_.Start();
    // A failed ASSERT here leaves only Start, not the test that called it.
    ASSERT_FALSE(session_.Refused());
    session_.SetFoundPhotos(photos_);
  }

  // The tests take an empty result to mean that no photo was written under the number.
  QByteArray FileOf(const char* number) const { return ReadFileBytes(folder_.PhotoFile(number)); }

  // The order of these members matters: session_ is built from prompts_ and folder_, and members
  // are initialised in the order they are declared.
  ProgramFolder folder_;
  ScriptedPrompts prompts_;
  PhotoSession session_{prompts_, folder_.ProgDirBytes()};
  const QImage sheet_ = MakeTestPicture(640, 260, 5);
  // Each photo is given by its centre, width, height and turn in degrees. The first, centred on
  // (80, 120) and 120 by 160, covers x 20 to 140 and y 40 to 200; the next begins at about x 180,
  // so they do not touch.
  const std::vector<FoundPhoto> photos_ = {
      Tilted(80, 120, 120, 160, 0), Tilted(240, 120, 120, 160, 0.8),
      Tilted(400, 120, 120, 160, -1.2), Tilted(560, 120, 120, 160, 0)};
};

// Saves the sheet through the board, then writes one of its photos again through the session, and
// expects the same bytes both times and from a direct encoding.
TEST_F(SheetBoardTest, EachPhotoGoesToTheStudentItsLabelNamesWithTheBytesCtrlNAndASaveWrite) {
  Start();
  const QByteArray settingsBefore = folder_.SettingsBytes();
  std::unique_ptr<SheetBoard> board = session_.OpenBoard();
  ASSERT_TRUE(board);
  ASSERT_EQ(board->Count(), 4u);
  EXPECT_EQ(readerCalls, 1);
  EXPECT_EQ(board->StudentText(0), U("1003 王五"));
  EXPECT_EQ(board->Reason(0), U("读到 1003"));
  // Looking at the board writes nothing.
  EXPECT_EQ(folder_.SettingsBytes(), settingsBefore);
  EXPECT_TRUE(EntriesOf(folder_.PhotoDir()).isEmpty());

  BoardSaveOutcome outcome;
  board->Save(prompts_, nullptr, outcome);
  // The numbers come in the order of the photos on the sheet, not in the order of the list.
  EXPECT_EQ(outcome.savedNumbers, Numbers({"1003", "1001", "1004", "1002"}));
  EXPECT_TRUE(prompts_.shown.empty());
  const QByteArray boardFile = FileOf("1004");

  // The third photo taken with Ctrl+N and saved under 1004 the usual way.
  ASSERT_TRUE(QFile::remove(folder_.PhotoFile("1004")));
  // No photo has been taken yet, so three steps of one arrive at the third photo, index 2, whose
  // label reads 1004.
  for (int step = 0; step < 3; ++step) session_.TakeFoundPhoto(1);
  session_.ChooseStudent(ToGbk(U("1004 赵六")));
  session_.Save();
  EXPECT_EQ(FileOf("1004"), boardFile);
  const TurnedCut placed =
      PlacedCutOfFoundPhoto(photos_[2], std::nullopt, std::nullopt, sheet_.size(), session_.Rules())
          .cut;
  EXPECT_EQ(FileOf("1004"), FoundPhotoJpeg(sheet_, placed, 80, session_.Rules()));
}

// Pins the two ways of cutting. The third photo is centred on (400, 120), so its rectangle runs
// from 340 to 460 and 40 to 200 and is cut with its turn of -1.2; the first has turn 0 and must
// equal a plain CutRect, with no resampling in between.
TEST_F(SheetBoardTest, ATurnedPhotoIsSavedLevelAndALevelOneAsBefore) {
  Start();
  std::unique_ptr<SheetBoard> board = session_.OpenBoard();
  ASSERT_TRUE(board);
  BoardSaveOutcome outcome;
  board->Save(prompts_, nullptr, outcome);
  // 1004 is the third photo, turned back 1.2 degrees: the whole of it,
  // turned level. 1003 is the first, lying level: the upright cut.
  EXPECT_EQ(FileOf("1004"),
            EncodeJpeg(CutTurnedRect(sheet_, TurnedCut{PixelRect{340, 40, 460, 200}, -1.2}), 80));
  EXPECT_EQ(FileOf("1003"), EncodeJpeg(CutRect(sheet_, PixelRect{20, 40, 140, 200}), 80));
}

TEST_F(SheetBoardTest, OnlyUnlabelledPhotosTakeStudentsByListOrderAndAnUnsureReadPairsNobody) {
  cannedReads = {Read("1003"), LabelRead{}, Read("1001", 40.0), Read("9999")};
  Start();
  std::unique_ptr<SheetBoard> board = session_.OpenBoard();
  ASSERT_TRUE(board);
  // The list sorted: 1001, 1002, 1003, 1004. 1001 is read (unsurely) on the
  // sheet, so order gives the unlabelled photo 1002.
  EXPECT_EQ(board->StudentText(1), U("1002 李四"));
  EXPECT_EQ(board->Reason(1), U("按顺序"));
  EXPECT_EQ(board->StudentText(2), U("未配对"));
  EXPECT_TRUE(board->Flags(2).contains(U("标签读不清")));
  EXPECT_EQ(board->StudentText(3), U("未配对"));
  EXPECT_TRUE(board->Flags(3).contains(U("标签不在名单中")));
  EXPECT_EQ(board->Reason(3), U("读到 9999"));

  // The clerk pairs the unsure one and leaves the first out.
  EXPECT_FALSE(board->PairWith(2, U("1005")));
  EXPECT_TRUE(board->PairWith(2, U("1001 张三")));
  EXPECT_EQ(board->Reason(2), U("手工配对"));
  board->LeaveOut(0);
  BoardSaveOutcome outcome;
  board->Save(prompts_, nullptr, outcome);
  // Photo 0 was left out and photo 3 never had a student, so only photos 1 and 2 are saved. 1003
  // therefore turns up again in the summary among the students without a photo.
  EXPECT_EQ(outcome.savedNumbers, Numbers({"1002", "1001"}));
  EXPECT_TRUE(FileOf("1003").isEmpty());
  EXPECT_EQ(board->Summary(outcome),
            U("已存盘 2 张相片：1002、1001。名单中还没有相片的学生：1003 王五、1004 赵六。"));
}

// One answer to the replace question and what must follow from it: saved lists the numbers in
// photo order, and replaced tells whether the old files of 1001 and 1004 are overwritten. The name
// becomes part of a test name, so it keeps to letters, digits and underscores.
struct ReplaceCase {
  const char* name;
  Answer answer;
  QStringList saved;
  bool replaced;
};

class SheetBoardReplaceTest : public SheetBoardTest,
                              public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(SheetBoardReplaceTest, ReplacingIsAskedOnceForAllTheirNumbers) {
  Start();
  ASSERT_TRUE(QDir().mkpath(folder_.PhotoDir()));
  // The old files have to be there before the board opens, because its flags are checked before
  // anything is saved.
  WriteFileBytes(folder_.PhotoFile("1001"), QByteArray("old 1001"));
  WriteFileBytes(folder_.PhotoFile("1004"), QByteArray("old 1004"));
  std::unique_ptr<SheetBoard> board = session_.OpenBoard();
  ASSERT_TRUE(board);
  EXPECT_TRUE(board->Flags(1).contains(U("已有相片，存盘将覆盖")));
  prompts_.confirmAnswers = {GetParam().answer};
  BoardSaveOutcome outcome;
  board->Save(prompts_, nullptr, outcome);
  // Two photos would be overwritten, yet one question names both.
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].kind, U("ask"));
  EXPECT_TRUE(prompts_.shown[0].text.contains(U("1001、1004")));
  EXPECT_EQ(outcome.savedNumbers, GetParam().saved);
  EXPECT_EQ(FileOf("1001") != "old 1001", GetParam().replaced);
  EXPECT_EQ(FileOf("1004") != "old 1004", GetParam().replaced);
  // 1003 has no old file, so No still writes it; only Cancel, the case with an empty saved list,
  // leaves it out.
  EXPECT_EQ(!FileOf("1003").isEmpty(), !GetParam().saved.isEmpty());
}

// The last argument names each case, giving for example
// Answers/SheetBoardReplaceTest.ReplacingIsAskedOnceForAllTheirNumbers/no_saves_the_others.
INSTANTIATE_TEST_SUITE_P(
    Answers, SheetBoardReplaceTest,
    ::testing::Values(ReplaceCase{"yes_replaces_them", Answer::Yes,
                                  Numbers({"1003", "1001", "1004", "1002"}), true},
                      ReplaceCase{"no_saves_the_others", Answer::No, Numbers({"1003", "1002"}),
                                  false},
                      ReplaceCase{"cancel_saves_nothing", Answer::Cancel, QStringList(), false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SheetBoardTest, AFailedWriteStopsThereAndWhatWentBeforeStaysWritten) {
  Start();
  // A folder where the second photo's file would go: its write cannot land.
  ASSERT_TRUE(QDir().mkpath(folder_.PhotoFile("1001")));
  std::unique_ptr<SheetBoard> board = session_.OpenBoard();
  ASSERT_TRUE(board);
  // Yes lets the save go on to the write if it asks about what already stands at that path.
  prompts_.confirmAnswers = {Answer::Yes};
  BoardSaveOutcome outcome;
  std::vector<int> progress;
  EXPECT_THROW(board->Save(
                   prompts_, [&](int done, int) { progress.push_back(done); }, outcome),
               Error);
  // The outcome is filled through a reference while the save runs, so it still tells what was
  // written after the exception has left Save.
  EXPECT_EQ(outcome.savedNumbers, Numbers({"1003"}));
  EXPECT_FALSE(FileOf("1003").isEmpty());
  EXPECT_TRUE(FileOf("1004").isEmpty());
  // The callback hears 0 and then 1. The second photo is never counted as done, and the third and
  // fourth are not reached.
  EXPECT_EQ(progress, std::vector<int>({0, 1}));
  EXPECT_TRUE(board->Photo(0).saved);
  // A second Enter writes the rest, not the first again.
  ASSERT_TRUE(QDir(folder_.PhotoFile("1001")).removeRecursively());
  BoardSaveOutcome rest;
  board->Save(prompts_, nullptr, rest);
  EXPECT_EQ(rest.savedNumbers, Numbers({"1001", "1004", "1002"}));
}

TEST_F(SheetBoardTest, PhotosOutsideTheSizeRangeAreAskedAboutOnce) {
  Start(QStringLiteral("[photo]\nmaxkb=1\n"));
  std::unique_ptr<SheetBoard> board = session_.OpenBoard();
  ASSERT_TRUE(board);
  // Makes sure the limit of 1 KB is really exceeded; otherwise the flag and the question below
  // would not be expected.
  ASSERT_GT(board->Photo(0).jpeg.size(), 1024);
  EXPECT_TRUE(board->Flags(0).filter(U("大小不符")).size() == 1);
  prompts_.confirmAnswers = {Answer::No};
  BoardSaveOutcome outcome;
  board->Save(prompts_, nullptr, outcome);
  // One question covers the sheet, and No leaves every photo unwritten.
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_TRUE(prompts_.shown[0].text.contains(U("至多 1 KB")));
  EXPECT_TRUE(outcome.savedNumbers.isEmpty());
  EXPECT_TRUE(EntriesOf(folder_.PhotoDir()).isEmpty());
}

// Start is not used, because the conversion source has to be in place before the session starts.
// The refusal must come before any label is read, so the call count stays 0.
TEST_F(SheetBoardTest, NoBoardInConversionModeOrWithoutPhotos) {
  folder_.WriteConversionSource(folder_.WorkDir() + QStringLiteral("src"), QStringLiteral("a.bmp"),
                                MakeBmp24(MakeTestPicture(60, 80)));
  session_.Start();
  ASSERT_EQ(session_.Mode(), SessionMode::Conversion);
  EXPECT_FALSE(session_.OpenBoard());
  EXPECT_EQ(session_.Notice(), U("整张纸配对只用于学生相片。"));
  EXPECT_EQ(readerCalls, 0);
}

TEST_F(SheetBoardTest, ASheetWithoutPhotosSaysSo) {
  Start();
  // Replaces the four photos Start handed over with an empty list.
  session_.SetFoundPhotos({});
  EXPECT_FALSE(session_.OpenBoard());
  EXPECT_EQ(session_.Notice(), U("在扫描的纸上没有找到相片。"));
  EXPECT_EQ(readerCalls, 0);
}

TEST_F(SheetBoardTest, APrintRunningOffTheScanAndAnUncertainOneAreFlagged) {
  Start();
  std::vector<FoundPhoto> photos = photos_;
  // Centred on x 50 with a width of 120, the photo runs from -10 to 110.
  photos[0] = Tilted(50, 120, 120, 160, 0);  // its left side off the sheet
  photos[3].Certainty = Certainty::Uncertain;
  session_.SetFoundPhotos(photos);
  std::unique_ptr<SheetBoard> board = session_.OpenBoard();
  ASSERT_TRUE(board);
  EXPECT_TRUE(board->Flags(0).contains(U("碰到纸边")));
  EXPECT_FALSE(board->Flags(1).contains(U("碰到纸边")));
  EXPECT_TRUE(board->Flags(3).contains(U("找到的不确定")));
  // Photo 1 is turned 0.8 degrees and carries a confident label, so a small turn alone raises no
  // flag.
  EXPECT_TRUE(board->Flags(1).isEmpty());
}

}  // namespace
}  // namespace zubrelt::test
