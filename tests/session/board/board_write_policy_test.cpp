#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "session/board/sheet_board.h"
#include "session/saving/write_policy.h"
#include "session/students/roster.h"
#include "support/photo_sheet.h"
#include "support/program_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_support.h"

// The board as the write policy's caller with a clerk who has looked at it:
// every doubt about a print or its pairing is shown beside it in the
// policy's words and needs no question more; a replacement and a size
// outside the range are each asked once for all, a photo concerned by both
// named in both.

namespace zubrelt::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

LabelRead Read(const char* text) { return {LabelRead::State::Read, U(text), 95.0}; }

HeadMeasure Faces(int faces) {
  HeadMeasure head;
  head.Faces = faces;
  return head;
}

class BoardWritePolicyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Valid());
    ASSERT_TRUE(QDir().mkpath(folder_.PhotoDir()));
    for (const char* entry : {"1001 张三", "1002 李四", "1003 王五", "1004 赵六"}) {
      settings_.students << ToGbk(U(entry));
    }
    settings_.numberLength = 4;
    settings_.photoFolder = folder_.PhotoDir().toLocal8Bit();
  }

  SheetBoard Board(const std::vector<std::optional<HeadMeasure>>& heads = {}) const {
    std::vector<BoardPhoto> photos;
    for (std::size_t i = 0; i < photos_.size(); ++i) {
      photos.push_back(BoardPhotoOf(sheet_, photos_[i], i < heads.size() ? heads[i] : std::nullopt,
                                    std::nullopt, 80, rules_));
    }
    return SheetBoard(std::move(photos), labels_, settings_, rules_,
                      [this](const QByteArray& entry) {
                        return FileExists(ToFsPath(PhotoPathOf(settings_.photoFolder, entry, 4)));
                      });
  }

  ProgramFolder folder_;
  StartupSettings settings_;
  PhotoRules rules_;
  const QImage sheet_ = MakeTestPicture(640, 260, 5);
  std::vector<FoundPhoto> photos_ = {Tilted(80, 120, 120, 160, 0), Tilted(240, 120, 120, 160, 0),
                                     Tilted(400, 120, 120, 160, 0), Tilted(560, 120, 120, 160, 0)};
  std::vector<LabelRead> labels_ = {Read("1003"), Read("1001"), Read("1004"), LabelRead{}};
};

TEST_F(BoardWritePolicyTest, DoubtsShownOnTheBoardInThePolicysWordsAreNotAskedAgain) {
  rules_.head.crown = RuleRange{9000.0, 10000.0};  // no print can meet it
  photos_[0].Certainty = Certainty::Uncertain;
  // 1002 by list order, for the photo without a label.
  HeadMeasure one = Faces(1);
  one.FaceLeft = 40;
  one.FaceRight = 80;
  one.Crown = 30;
  one.Chin = 110;
  SheetBoard board = Board({std::nullopt, Faces(0), Faces(2), one});
  const WriteReason heads[] = {WriteReason::HeadNotMeasured, WriteReason::NoFace,
                               WriteReason::SeveralFaces, WriteReason::HeadOutsideRules};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(board.Flags(i).contains(WriteReasonText(heads[i]))) << i;
  }
  EXPECT_TRUE(board.Flags(0).contains(WriteReasonText(WriteReason::UncertainFind)));
  EXPECT_EQ(board.Reason(3), U("按顺序"));

  ScriptedPrompts prompts;
  BoardSaveOutcome outcome;
  board.Save(prompts, nullptr, outcome);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(outcome.savedNumbers, (QStringList{U("1003"), U("1001"), U("1004"), U("1002")}));
}

TEST_F(BoardWritePolicyTest, APhotoConcernedByBothQuestionsIsNamedInBothUnlessTheFirstDropsIt) {
  rules_.maxBytes = 1024;  // every photo is larger
  WriteFileBytes(folder_.PhotoFile("1001"), QByteArray("old 1001"));
  const struct {
    const char* what;
    std::vector<Answer> answers;
    QString sizeQuestionNames;
    QStringList saved;
  } cases[] = {
      {"yes to replacing: asked about its size too",
       {Answer::Yes, Answer::Yes},
       U("1003、1001、1004、1002"),
       {U("1003"), U("1001"), U("1004"), U("1002")}},
      {"no to replacing: left out of the size question",
       {Answer::No, Answer::Yes},
       U("1003、1004、1002"),
       {U("1003"), U("1004"), U("1002")}},
      {"no to the size: nothing written",
       {Answer::Yes, Answer::No},
       U("1003、1001、1004、1002"),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompts prompts;
    prompts.confirmAnswers = c.answers;
    SheetBoard board = Board();
    ASSERT_GT(board.Photo(1).jpeg.size(), 1024);
    BoardSaveOutcome outcome;
    board.Save(prompts, nullptr, outcome);
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_TRUE(prompts.shown[0].text.startsWith(U("这些学生原来已有相片：1001。")))
        << prompts.shown[0].text.toStdString();
    EXPECT_TRUE(prompts.shown[1].text.contains(U("）：") + c.sizeQuestionNames + U("。")))
        << prompts.shown[1].text.toStdString();
    EXPECT_EQ(outcome.savedNumbers, c.saved);
    for (const QString& number : c.saved) {
      ASSERT_TRUE(QFile::remove(folder_.PhotoFile(number.toLatin1().constData())));
    }
    WriteFileBytes(folder_.PhotoFile("1001"), QByteArray("old 1001"));
  }
}

}  // namespace
}  // namespace zubrelt::test
