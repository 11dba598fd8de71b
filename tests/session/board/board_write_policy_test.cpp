/*
 * Runs whole saves through SheetBoard with scripted answers and compares the questions shown with
 * the numbers written. A test first changes rules_, photos_ or the drawn sheet, then builds the
 * board from them, reads its flags, and calls Save with the prompts and an outcome to fill. The
 * plain fixture covers head doubts, replacements and file size; the derived one draws prints on
 * coloured backdrops to reach the backdrop rule. Cases that share a photo folder clear up the
 * files they wrote, because a file left behind would raise a replacement question or spoil a count
 * in the next case.
 */
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "session/board/sheet_board.h"
#include "session/rules/backdrop_rule.h"
#include "session/saving/write_policy.h"
#include "session/students/roster.h"
#include "support/drawn_head.h"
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

// The other fields keep their defaults, which is enough where the number of faces alone decides
// the flag, as with 0 or 2.
HeadMeasure Faces(int faces) {
  HeadMeasure head;
  head.Faces = faces;
  return head;
}

// The labels pair photos 0, 1 and 2 with 1003, 1001 and 1004, which leaves 1002 for photo 3 by
// list order. Questions and saved numbers follow the order of the photos, so a full save reads
// 1003, 1001, 1004, 1002 and not the roster's order.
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

  // The list of heads may be shorter than photos_: a photo beyond its end counts as one whose head
  // was not measured. Changes to rules_ and photos_ have to come before this call, as the board is
  // put together from them here.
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

// Four photos bring up one head doubt each, and the first an uncertain find as well. The save must
// still write all four without a single prompt, since the flags have already told the clerk.
TEST_F(BoardWritePolicyTest, DoubtsShownOnTheBoardInThePolicysWordsAreNotAskedAgain) {
  rules_.head.crown = RuleRange{9000.0, 10000.0};  // no print can meet it
  photos_[0].Certainty = Certainty::Uncertain;
  // 1002 by list order, for the photo without a label.
  HeadMeasure one = Faces(1);
  // One face with its edges, crown and chin filled in gets past the doubts about a missing or
  // ambiguous head, so the range set above is what this print fails.
  one.FaceLeft = 40;
  one.FaceRight = 80;
  one.Crown = 30;
  one.Chin = 110;
  SheetBoard board = Board({std::nullopt, Faces(0), Faces(2), one});
  // The order matches the heads given to Board: none, no face, two faces, one face out of range.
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

// The answers are used in the order of the questions, replacement first and size second. A No to
// replacing drops 1001 alone, so the size question then names three photos; a No to the size drops
// all four, since each is over 1024 bytes.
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
    // The board is built anew for each case, after the files of the case before are gone, so that
    // pairings and saved marks start fresh.
    SheetBoard board = Board();
    // Guards the premise of the test: a print of 1024 bytes or less would not bring up the size
    // question.
    ASSERT_GT(board.Photo(1).jpeg.size(), 1024);
    BoardSaveOutcome outcome;
    board.Save(prompts, nullptr, outcome);
    ASSERT_EQ(prompts.shown.size(), 2u);
    // The full stop right after 1001 shows that no other student is named.
    EXPECT_TRUE(prompts.shown[0].text.startsWith(U("这些学生原来已有相片：1001。")))
        << prompts.shown[0].text.toStdString();
    // With the bracket and colon before the names and the full stop after them, an extra name at
    // either end fails the match.
    EXPECT_TRUE(prompts.shown[1].text.contains(U("）：") + c.sizeQuestionNames + U("。")))
        << prompts.shown[1].text.toStdString();
    EXPECT_EQ(outcome.savedNumbers, c.saved);
    for (const QString& number : c.saved) {
      // Removing the file also proves that a number reported as saved has a file on the disk.
      ASSERT_TRUE(QFile::remove(folder_.PhotoFile(number.toLatin1().constData())));
    }
    // Puts back the one earlier photo, which a Yes replaced and the loop above then removed, so
    // the next case again asks about 1001 alone.
    WriteFileBytes(folder_.PhotoFile("1001"), QByteArray("old 1001"));
  }
}

// Four drawn ID prints in a row where photos_ lies, on the backdrops given,
// each print's head where the head finder would see it.
class BoardBackdropTest : public BoardWritePolicyTest {
 protected:
  // Call this before DrawnBoard, which reads both the sheet and the backdrop rule set here.
  void Draw(const std::vector<QColor>& backdrops) {
    QImage sheet(640, 260, QImage::Format_RGB888);
    sheet.fill(QColor(246, 246, 242));
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < backdrops.size(); ++i) {
      // Corners at x 20, 180, 340 and 500 and y 40 put the centres of 120 by 160 prints at x 80,
      // 240, 400 and 560 and y 120, just where photos_ has them. Move one and the other must
      // follow.
      painter.drawImage(QPoint(20 + 160 * static_cast<int>(i), 40),
                        DrawIdPrint({.backdrop = backdrops[i],
                                     .size = QSize(120, 160),
                                     .falloff = 0.08,
                                     .shadow = 0.25}));
    }
    painter.end();
    drawn_ = sheet;
    rules_.backdrop = *ParseBackdropRule(ToGbk(U("淡蓝")));
  }
  // Needs an entry in headFound for each of photos_, as it is indexed without a check. The board
  // is told that no student has a photo yet, so no replacement question mixes with those about
  // backdrops.
  SheetBoard DrawnBoard(const std::vector<bool>& headFound) const {
    std::vector<BoardPhoto> photos;
    for (std::size_t i = 0; i < photos_.size(); ++i) {
      const std::optional<HeadMeasure> head =
          headFound[i] ? std::optional(DrawnHeadIn(QSize(120, 160))) : std::nullopt;
      photos.push_back(BoardPhotoOf(drawn_, photos_[i], head, std::nullopt, 80, rules_));
    }
    return SheetBoard(std::move(photos), labels_, settings_, rules_,
                      [](const QByteArray&) { return false; });
  }

  QImage drawn_;
};

const QColor kLightBlue(150, 200, 240);
const QColor kRed(200, 30, 40);

// One question names both red prints, so the single answer decides for the two together.
TEST_F(BoardBackdropTest, APrintOnAnotherColourIsFlaggedAndWrittenOnlyOnTheClerksYes) {
  // 1003 on red, 1001 on light blue, 1004 on red, and the unlabelled one
  // (1002 by order) on light blue.
  Draw({kRed, kLightBlue, kRed, kLightBlue});
  const QString question =
      U("这些相片的背景不符合规定的颜色（淡蓝）：1003、1004。是否仍然存盘？（是：存盘；否：只存其他"
        "相片；"
        "取消：都不存）");
  const struct {
    const char* what;
    Answer answer;
    QStringList saved;
  } cases[] = {
      {"no: the others only", Answer::No, {U("1001"), U("1002")}},
      {"yes: all of them", Answer::Yes, {U("1003"), U("1001"), U("1004"), U("1002")}},
      {"cancel: none", Answer::Cancel, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SheetBoard board = DrawnBoard({true, true, true, true});
    EXPECT_EQ(board.Flags(0), QStringList{U("背景不符（红）")});
    EXPECT_EQ(board.Flags(1), QStringList{});
    EXPECT_EQ(board.Flags(2), QStringList{U("背景不符（红）")});
    EXPECT_EQ(board.Photo(1).backdrop->seen, U("淡蓝"));
    ScriptedPrompts prompts;
    prompts.confirmAnswers = {c.answer};
    BoardSaveOutcome outcome;
    board.Save(prompts, nullptr, outcome);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, question);
    EXPECT_EQ(outcome.savedNumbers, c.saved);
    // Counting the files catches a photo that was written but not reported.
    EXPECT_EQ(static_cast<qsizetype>(c.saved.size()), EntriesOf(folder_.PhotoDir()).size());
    // Empties the folder for the next case, whose count would otherwise include these files.
    for (const QString& name : EntriesOf(folder_.PhotoDir()))
      QFile::remove(folder_.PhotoDir() + name);
  }
}

// The print of 1003 is in fact light blue, so its doubt comes from the missing head alone and not
// from its colour.
TEST_F(BoardBackdropTest, ABackdropNotMeasuredIsAskedAboutApartAndNeverTakenAsMeetingTheRule) {
  Draw({kLightBlue, kRed, kLightBlue, kLightBlue});
  // No head found in 1003's print: nothing to measure its backdrop round.
  SheetBoard board = DrawnBoard({false, true, true, true});
  EXPECT_EQ(board.Flags(0), QStringList{U("背景量不准")});
  EXPECT_EQ(board.Flags(1), QStringList{U("背景不符（红）")});
  ScriptedPrompts prompts;
  // The wrong colour is asked about first, although the photo not measured comes earlier on the
  // sheet: No drops 1001 and Yes keeps 1003.
  prompts.confirmAnswers = {Answer::No, Answer::Yes};
  BoardSaveOutcome outcome;
  board.Save(prompts, nullptr, outcome);
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_TRUE(
      prompts.shown[0].text.startsWith(U("这些相片的背景不符合规定的颜色（淡蓝）：1001。")));
  EXPECT_TRUE(prompts.shown[1].text.startsWith(
      U("这些相片的背景量不准，不能确定是否符合规定的颜色（淡蓝）：1003。")));
  EXPECT_EQ(outcome.savedNumbers, (QStringList{U("1003"), U("1004"), U("1002")}));
}

TEST_F(BoardBackdropTest, WithoutTheRuleNothingIsMeasuredFlaggedOrAsked) {
  Draw({kRed, kLightBlue, kRed, kLightBlue});
  // Draw has just set the rule, so it can be cleared only after that call and before the board is
  // built.
  rules_.backdrop = {};
  // The last print has no head found, which with the rule in force would be flagged as 背景量不准; here
  // it must stay without a flag too.
  SheetBoard board = DrawnBoard({true, true, true, false});
  for (std::size_t i = 0; i < board.Count(); ++i) {
    EXPECT_FALSE(board.Photo(i).backdrop.has_value());
    EXPECT_EQ(board.Flags(i), QStringList{});
  }
  ScriptedPrompts prompts;
  BoardSaveOutcome outcome;
  board.Save(prompts, nullptr, outcome);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(outcome.savedNumbers.size(), 4);
}

}  // namespace
}  // namespace zubrelt::test
