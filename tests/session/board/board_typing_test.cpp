/*
 * Builds a SheetBoard over a four-photo sheet and a roster of five students, then drives it as the
 * clerk would: typed digits go to CompleteNumber, the number it returns goes to PairWith, and
 * StudentText, Reason and Flags show the outcome. Board() reads the settings and the photo folder
 * that SetUp fills. The parameterised cases look at completion alone; the later tests chain
 * pairings on one board, so there each step depends on the ones before it.
 */
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "session/board/sheet_board.h"
#include "session/students/roster.h"
#include "support/photo_sheet.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// The clerk's typing on the board: what it completes to, each choice saying
// what holds its student, and a student taken from another photo leaving
// that photo unpaired and saying where they went.

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

LabelRead Read(const char* text) { return {LabelRead::State::Read, U(text), 95.0}; }
LabelRead Unreadable() { return {LabelRead::State::Unreadable, QString(), 0.0}; }

QStringList Texts(const std::vector<const char*>& texts) {
  QStringList list;
  for (const char* text : texts) list << U(text);
  return list;
}

// Calls count photos from 0 and the board's texts from 1, so index 1 is 第 2 张. At the start photo
// 0 holds 20230720 and photo 2 holds 20230714; 20230725 and 20230831 are free.
class BoardTypingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Valid());
    ASSERT_TRUE(QDir().mkpath(folder_.PhotoDir()));
    for (const char* entry : {"20230720 孙乐军", "20230725 雷可", "20230714 罗一丽",
                              "20230730 王芳", "20230831 周强"}) {
      settings_.students << ToGbk(U(entry));
    }
    settings_.numberLength = 8;
    settings_.photoFolder = folder_.PhotoDir().toLocal8Bit();
    // The board's check looks at the disk, so this file is what makes 20230730 a student who
    // already has a photo.
    WriteFileBytes(folder_.PhotoFile("20230730"), "old");
  }

  // The lambda captures this and reads settings_, so it is valid only while the fixture lives.
  SheetBoard Board() const {
    std::vector<BoardPhoto> photos;
    for (const FoundPhoto& found : photos_) {
      photos.push_back(BoardPhotoOf(sheet_, found, std::nullopt, std::nullopt, 80, rules_));
    }
    return SheetBoard(std::move(photos), labels_, settings_, rules_,
                      [this](const QByteArray& entry) {
                        // The 8 has to agree with settings_.numberLength, so that the path looked
                        // up is that of the file SetUp wrote.
                        return FileExists(ToFsPath(PhotoPathOf(settings_.photoFolder, entry, 8)));
                      });
  }

  ProgramFolder folder_;
  StartupSettings settings_;
  PhotoRules rules_;
  const QImage sheet_ = MakeTestPicture(640, 260, 5);
  // Prints 120 wide at centres 160 apart leave 40 pixels between neighbours. An entry here goes
  // with the label at the same index in labels_.
  const std::vector<FoundPhoto> photos_ = {
      Tilted(80, 120, 120, 160, 0), Tilted(240, 120, 120, 160, 0), Tilted(400, 120, 120, 160, 0),
      Tilted(560, 120, 120, 160, 0)};
  // The first and third read; the second and fourth need the clerk.
  const std::vector<LabelRead> labels_ = {Read("20230720"), Unreadable(), Read("20230714"),
                                          Unreadable()};
};

// Photo 1 is the default because its label is unreadable, so it starts with no student of its own.
struct TypingCase {
  const char* name;
  std::size_t photo = 1;
  const char* typed = "";
  const char* chosen = "";
  std::vector<const char*> offered{};
};

class BoardTypingCaseTest : public BoardTypingTest,
                            public ::testing::WithParamInterface<TypingCase> {};

TEST_P(BoardTypingCaseTest, CompletesToTheOneFreeStudentAndSaysWhatHoldsAnyOther) {
  const SheetBoard board = Board();
  const BoardTyping typing = board.CompleteNumber(GetParam().photo, U(GetParam().typed));
  EXPECT_EQ(typing.chosen, U(GetParam().chosen));
  // The note about a holder follows the name, so the first word is the bare number PairWith takes:
  // 20230720 孙乐军（第 1 张的学生） gives 20230720.
  EXPECT_EQ(typing.number, typing.chosen.section(QLatin1Char(' '), 0, 0));
  EXPECT_EQ(typing.offered, Texts(GetParam().offered));
}

// Typing 2023 matches all five students: the two free ones come first in roster order, then the
// three held ones, again in roster order, and two free matches mean no choice. The names become
// part of the test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardTypingCaseTest,
    ::testing::Values(
        TypingCase{.name = "last_two_digits",
                   .typed = "25",
                   .chosen = "20230725 雷可",
                   .offered = {"20230725 雷可"}},
        TypingCase{.name = "first_digits_pass_over_the_student_of_the_first_photo",
                   .typed = "2023072",
                   .chosen = "20230725 雷可",
                   .offered = {"20230725 雷可", "20230720 孙乐军（第 1 张的学生）"}},
        TypingCase{.name = "only_another_photos_student_matches",
                   .typed = "0720",
                   .chosen = "20230720 孙乐军（第 1 张的学生）",
                   .offered = {"20230720 孙乐军（第 1 张的学生）"}},
        TypingCase{.name = "on_its_own_photo_a_student_is_said_to_be_nobody_elses",
                   .photo = 0,
                   .typed = "20230720",
                   .chosen = "20230720 孙乐军",
                   .offered = {"20230720 孙乐军"}},
        TypingCase{.name = "a_student_with_a_photo_file",
                   .typed = "0730",
                   .chosen = "20230730 王芳（已有相片）",
                   .offered = {"20230730 王芳（已有相片）"}},
        TypingCase{.name = "several_free_ones_complete_to_nobody",
                   .typed = "2023",
                   .offered = {"20230725 雷可", "20230831 周强", "20230720 孙乐军（第 1 张的学生）",
                               "20230714 罗一丽（第 3 张的学生）", "20230730 王芳（已有相片）"}},
        TypingCase{.name = "nobody", .typed = "99"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(BoardTypingTest, TakingAnotherPhotosStudentUnpairsItAndItSaysWhereTheyWent) {
  SheetBoard board = Board();
  ASSERT_EQ(board.StudentText(0), U("20230720 孙乐军"));
  ASSERT_TRUE(board.PairWith(1, board.CompleteNumber(1, U("0720")).number));
  EXPECT_EQ(board.StudentText(1), U("20230720 孙乐军"));
  EXPECT_EQ(board.Reason(1), U("手工配对"));
  EXPECT_EQ(board.StudentText(0), U("未配对"));
  EXPECT_EQ(board.Reason(0), U("读到 20230720")) << "what was read stays told";
  EXPECT_EQ(board.Flags(0), Texts({"学生已配给第 2 张"}));
  // Seen from photo 0 the student is now another photo's, so the note names the second photo.
  EXPECT_EQ(board.CompleteNumber(0, U("0720")).chosen, U("20230720 孙乐军（第 2 张的学生）"));

  // Left out, a photo that took a student frees them, and the photo they
  // came from stops telling of it.
  ASSERT_TRUE(board.PairWith(3, U("20230714")));
  EXPECT_EQ(board.Flags(2), Texts({"学生已配给第 4 张"}));
  board.LeaveOut(3);
  EXPECT_TRUE(board.Flags(2).isEmpty());
  EXPECT_EQ(board.StudentText(2), U("未配对")) << "never paired again without the clerk";
  EXPECT_EQ(board.CompleteNumber(2, U("0714")).chosen, U("20230714 罗一丽"));

  // A save writes the student once, from the photo the clerk gave them.
  ScriptedPrompts prompts;
  BoardSaveOutcome outcome;
  // Photos 0 and 2 are unpaired and photo 3 is left out, which leaves photo 1 to write. No answer
  // is scripted, as 20230720 has no earlier file to replace.
  board.Save(prompts, nullptr, outcome);
  EXPECT_EQ(outcome.savedNumbers, Texts({"20230720"}));
  EXPECT_EQ(ReadFileBytes(folder_.PhotoFile("20230720")), board.Photo(1).jpeg);
}

// The flag on photo 0 follows the current holder: it survives the same pairing made twice and goes
// once photo 1 moves on to 20230725.
TEST_F(BoardTypingTest, APhotoGivenAnotherStudentSinceNoLongerSaysItHoldsTheTakenOne) {
  SheetBoard board = Board();
  ASSERT_TRUE(board.PairWith(1, U("20230720")));
  ASSERT_EQ(board.Flags(0), Texts({"学生已配给第 2 张"}));
  ASSERT_TRUE(board.PairWith(1, U("20230720"))) << "typed again on the same photo";
  EXPECT_EQ(board.Flags(0), Texts({"学生已配给第 2 张"}));
  ASSERT_TRUE(board.PairWith(1, board.CompleteNumber(1, U("25")).number));
  EXPECT_EQ(board.StudentText(1), U("20230725 雷可"));
  EXPECT_TRUE(board.Flags(0).isEmpty());
  EXPECT_EQ(board.StudentText(0), U("未配对"));
  // 20230720 is free again, so the choice carries no note, although photo 0 does not get its
  // student back.
  EXPECT_EQ(board.CompleteNumber(1, U("0720")).chosen, U("20230720 孙乐军"));
}

}  // namespace
}  // namespace zubrelt::test
