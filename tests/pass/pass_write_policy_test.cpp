/*
 * Runs the pass over a sheet of four photos on disk, while the photo finder, the label reader and
 * the head measurer are small functions whose answers the test chooses. A test changes the
 * settings, the photos or the tools after SetUp and then calls Run(), which takes them as they
 * stand at that moment. The outcome of the rows is checked against the files in the photo folder,
 * so a wrong report and a wrong write both show. The last test needs no sheet: it walks the
 * outcome values and compares their texts with the policy's.
 */
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

#include "pass/pass_errors.h"
#include "pass/pass_report.h"
#include "pass/sheet_pass.h"
#include "platform/error.h"
#include "platform/gbk.h"
#include "session/rules/backdrop_rule.h"
#include "session/saving/write_policy.h"
#include "support/drawn_head.h"
#include "support/photo_sheet.h"
#include "support/program_folder.h"
#include "support/test_support.h"

// The pass as the write policy's caller without a clerk: a print whose head
// cannot meet the office's head rules is left, whatever the head shows; a
// fact is looked for only when the ones before it let the photo through;
// and what the pass reports for a reason is the policy's own word for it.

namespace zubrelt::test {
namespace {

// Built on first use and then shared by the tests, so it must stay unchanged; a test that needs
// other pixels draws its own sheet.
const sheets::Sheet& PhotoSheet() {
  static const sheets::Sheet sheet = FourPhotoSheet();
  return sheet;
}

LabelRead Read(const char* text) { return {LabelRead::State::Read, QString::fromUtf8(text), 93.0}; }

// Sets the number of faces alone; the other measurements keep the defaults of HeadMeasure.
HeadMeasure Faces(int faces) {
  HeadMeasure head;
  head.Faces = faces;
  return head;
}

// One face filling the middle of whatever print it is shown.
HeadMeasure OneFaceIn(const QImage& print) {
  HeadMeasure head = Faces(1);
  // The positions are fractions of the print, so the head scales with it: on a print 100 wide and
  // 200 high the face runs from 30 to 70, the crown is at 40, the eyes at 90 and the chin at 140.
  head.FaceLeft = print.width() * 0.3;
  head.FaceRight = print.width() * 0.7;
  head.Crown = print.height() * 0.2;
  head.Chin = print.height() * 0.7;
  head.EyeLine = print.height() * 0.45;
  return head;
}

class PassWritePolicyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Valid());
    ASSERT_TRUE(QDir().mkpath(folder_.PhotoDir()));
    WriteFileBytes(folder_.WorkFile("sheet.bmp"), MakeBmp24(PhotoSheet().image));
    // The settings hold the list as GBK bytes, each entry a number and a name; numberLength below
    // matches the four digits in front.
    for (const char* entry : {"1001 张三", "1002 李四", "1003 王五", "1004 赵六"}) {
      settings_.students << ToGbk(QString::fromUtf8(entry));
    }
    settings_.numberLength = 4;
    settings_.photoFolder = folder_.PhotoDir().toLocal8Bit();
    settings_.quality = 70;
    tools_ = DiskTools();
    // Reads photos_ when the pass asks, not when SetUp runs, so a test can still change or replace
    // the photos before Run().
    tools_.findPhotos = [this](const QImage&) { return photos_; };
    // Labels belong to photos by index: the first photo is 1003, the second 1001, the third 1004
    // and the fourth 1002. The order differs from the list's, so pairing by position would give
    // other students.
    tools_.readLabels = [](const QImage&, const std::vector<FoundPhoto>&, const QString&) {
      return std::vector<LabelRead>{Read("1003"), Read("1001"), Read("1004"), Read("1002")};
    };
    for (const sheets::TruePhoto& truth : PhotoSheet().truth) photos_.push_back(FromTruth(truth));
  }

  PassResult Run() {
    return RunPass({{folder_.WorkFile("sheet.bmp").toStdString()}, false}, settings_, tools_);
  }
  qsizetype PhotoFiles() const { return EntriesOf(folder_.PhotoDir()).size(); }

  ProgramFolder folder_;
  PassSettings settings_;
  PassTools tools_;
  std::vector<FoundPhoto> photos_;
};

TEST_F(PassWritePolicyTest, APrintWhoseHeadCannotMeetTheHeadRulesIsLeftWhateverTheHeadShows) {
  // Wide enough for the head of OneFaceIn, while the next range starts too high for it. The same
  // face thus passes one rule and fails the other.
  const RuleRange anyCrown{0.0, 10000.0};
  const RuleRange unreachableCrown{9000.0, 10000.0};
  // An absent crownRule means no head rule, and a null measure means the pass has no head finder
  // at all, which differs from a finder that sees no face.
  const struct {
    const char* what;
    std::optional<RuleRange> crownRule;
    std::function<HeadMeasure(const QImage&)> measure;
    PhotoOutcome expected;
  } cases[] = {
      {"no head rules: a print need show no face", std::nullopt,
       [](const QImage&) { return Faces(0); }, PhotoOutcome::Written},
      {"head rules met by one face", anyCrown, &OneFaceIn, PhotoOutcome::Written},
      {"head rules, no face", anyCrown, [](const QImage&) { return Faces(0); },
       PhotoOutcome::HeadOutsideRules},
      {"head rules, two faces", anyCrown, [](const QImage&) { return Faces(2); },
       PhotoOutcome::HeadOutsideRules},
      {"head rules, no head finder", anyCrown, nullptr, PhotoOutcome::HeadOutsideRules},
      {"head rules one face cannot meet", unreachableCrown, &OneFaceIn,
       PhotoOutcome::HeadOutsideRules},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Photos left by the case before would make these students count as already having one, and
    // the outcome would no longer depend on the head.
    for (const QString& name : EntriesOf(folder_.PhotoDir()))
      QFile::remove(folder_.PhotoDir() + name);
    // The settings outlive a case, so the rule is set on every round; a default RuleRange takes
    // the place of an absent one.
    settings_.rules.head.crown = c.crownRule.value_or(RuleRange{});
    tools_.measureHead = c.measure;
    const PassResult result = Run();
    // Stops here on a wrong count, because the loop below would pass without checking anything if
    // there were no rows.
    ASSERT_EQ(result.rows.size(), 4u) << ErrorsOf(result);
    for (const PhotoRow& row : result.rows) {
      EXPECT_EQ(row.outcome, c.expected) << row.position;
      if (row.outcome == PhotoOutcome::HeadOutsideRules) {
        // The pass has one word for the head, whichever of its reasons holds.
        EXPECT_EQ(OutcomeText(row), WriteReasonText(WriteReason::HeadOutsideRules));
        EXPECT_TRUE(row.file.isEmpty());
      }
    }
    // Counts the files themselves, so a photo reported as left but written anyway still fails the
    // test.
    EXPECT_EQ(PhotoFiles(), c.expected == PhotoOutcome::Written ? 4 : 0);
  }
}

TEST_F(PassWritePolicyTest, APrintLeftForItsPairingIsNeitherMeasuredNorCutNorLookedUp) {
  // A head rule is set so that measuring matters: the count of one below then shows that the other
  // three prints were dropped before their heads were looked at.
  settings_.rules.head.crown = RuleRange{0.0, 10000.0};
  // Each print after the first is stopped by a different cause: the second by its certainty, the
  // third by the number 9999 that the list lacks, the fourth by having no label.
  photos_[1].Certainty = Certainty::Uncertain;
  tools_.readLabels = [](const QImage&, const std::vector<FoundPhoto>&, const QString&) {
    return std::vector<LabelRead>{Read("1003"), Read("1001"), Read("9999"), LabelRead{}};
  };
  int measured = 0;
  tools_.measureHead = [&](const QImage& print) {
    ++measured;
    return OneFaceIn(print);
  };
  int lookedUp = 0;
  // The original function is copied before it is replaced; the counting function calls this copy,
  // since calling the tool itself would recurse without end.
  const auto exists = tools_.photoExists;
  tools_.photoExists = [&](const QByteArray& path) {
    ++lookedUp;
    return exists(path);
  };
  const PassResult result = Run();
  ASSERT_EQ(result.rows.size(), 4u) << ErrorsOf(result);
  EXPECT_EQ(result.rows[0].outcome, PhotoOutcome::Written);
  EXPECT_EQ(result.rows[1].outcome, PhotoOutcome::Uncertain);
  EXPECT_EQ(result.rows[2].outcome, PhotoOutcome::LabelNotInList);
  EXPECT_EQ(result.rows[3].outcome, PhotoOutcome::NoLabel);
  // Only the photo written had its head measured.
  EXPECT_EQ(measured, 1);
  EXPECT_TRUE(result.rows[1].file.isEmpty());
  // The pairing asks after each student's file once, and the write once
  // more for the photo it writes; nobody asks after the others' files again.
  EXPECT_EQ(lookedUp, 4 + 1);
  EXPECT_EQ(PhotoFiles(), 1);
}

TEST_F(PassWritePolicyTest, APrintWhoseBackdropIsNotOfTheRulesColoursOrNotMeasuredIsNeverWritten) {
  // Four drawn ID prints in a row, labelled 1003, 1001, 1004, 1002: on red,
  // light blue, light blue and light blue.
  QImage sheet(800, 300, QImage::Format_RGB888);
  sheet.fill(QColor(246, 246, 242));
  const QColor backdrops[] = {QColor(200, 30, 40), QColor(150, 200, 240), QColor(170, 205, 235),
                              QColor(160, 210, 245)};
  {
    // The painter lives in a block of its own so that it has finished with the image before the
    // sheet is encoded.
    QPainter painter(&sheet);
    // Prints are 150 wide and start every 190 pixels, so they cover 25 to 175, 215 to 365, 405 to
    // 555 and 595 to 745, with 40 between them.
    for (int i = 0; i < 4; ++i) {
      painter.drawImage(
          QPoint(25 + 190 * i, 50),
          DrawIdPrint(
              {.backdrop = backdrops[i], .size = QSize(150, 200), .falloff = 0.1, .shadow = 0.3}));
    }
  }
  WriteFileBytes(folder_.WorkFile("sheet.bmp"), MakeBmp24(sheet));
  photos_.clear();
  // These are the centres of the drawn prints: 25 + 75 = 100 across for the first, 50 + 100 = 150
  // down, with no tilt. Moving the drawing means moving these numbers too.
  for (int i = 0; i < 4; ++i) photos_.push_back(Tilted(100 + 190 * i, 150, 150, 200, 0));
  settings_.rules.backdrop = *ParseBackdropRule(ToGbk(QStringLiteral("淡蓝")));
  const struct {
    const char* what;
    std::function<HeadMeasure(const QImage&)> measure;
    std::vector<PhotoOutcome> expected;
  } cases[] = {
      {"the red one left, the light blue ones written",
       [](const QImage& print) { return DrawnHeadIn(print.size()); },
       {PhotoOutcome::BackdropOutsideRule, PhotoOutcome::Written, PhotoOutcome::Written,
        PhotoOutcome::Written}},
      {"no face to measure round: none written", [](const QImage&) { return Faces(0); },
       std::vector<PhotoOutcome>(4, PhotoOutcome::BackdropNotMeasured)},
      {"no head finder: none written", nullptr,
       std::vector<PhotoOutcome>(4, PhotoOutcome::BackdropNotMeasured)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : EntriesOf(folder_.PhotoDir()))
      QFile::remove(folder_.PhotoDir() + name);
    tools_.measureHead = c.measure;
    const PassResult result = Run();
    ASSERT_EQ(result.rows.size(), 4u) << ErrorsOf(result);
    qsizetype written = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(result.rows[i].outcome, c.expected[i]) << i;
      written += c.expected[i] == PhotoOutcome::Written ? 1 : 0;
    }
    // The first print is the red one and is left in every case, so its row has a reason to
    // compare: the wrong colour when the head was measured, otherwise the missing measurement.
    EXPECT_EQ(OutcomeText(result.rows[0]),
              WriteReasonText(c.expected[0] == PhotoOutcome::BackdropOutsideRule
                                  ? WriteReason::BackdropOutsideRule
                                  : WriteReason::BackdropNotMeasured));
    EXPECT_EQ(PhotoFiles(), written);
    EXPECT_EQ(result.status, PassStatus::NeedsClerk);
  }
}

TEST(PassReportOfThePolicy, EveryReasonThePassReportsReadsInThePolicysWords) {
  std::set<WriteReason> reported;
  // The walk relies on the outcomes being numbered from 0 without gaps and on SheetFailed being
  // the last; an outcome added after it would not be visited.
  for (int o = 0; o <= static_cast<int>(PhotoOutcome::SheetFailed); ++o) {
    const auto outcome = static_cast<PhotoOutcome>(o);
    const std::optional<WriteReason> reason = ReasonOf(outcome);
    if (!reason) continue;
    SCOPED_TRACE(o);
    EXPECT_TRUE(reported.insert(*reason).second) << "two outcomes report one reason";
    PhotoRow row;
    row.outcome = outcome;
    EXPECT_EQ(OutcomeText(row), WriteReasonText(*reason));
  }
  // What the pass does not report on its own: the head's finer reasons read
  // as the head rule, and a number that is no file name is never paired.
  EXPECT_EQ(reported.size(), static_cast<std::size_t>(kWriteReasonCount) - 5);
  // Together with the size check above this pins down which reasons are missing, not just how
  // many: a new reason fails the count until an outcome reports it or it is listed here.
  for (const WriteReason unreported :
       {WriteReason::HeadNotMeasured, WriteReason::NoFace, WriteReason::SeveralFaces,
        WriteReason::HeadUnsure, WriteReason::NumberNotAFileName}) {
    EXPECT_EQ(reported.count(unreported), 0u);
  }
  for (const PhotoOutcome own :
       {PhotoOutcome::Written, PhotoOutcome::WouldWrite, PhotoOutcome::WriteFailed,
        PhotoOutcome::NoPhotos, PhotoOutcome::SheetFailed}) {
    EXPECT_EQ(ReasonOf(own), std::nullopt);
  }
}

}  // namespace
}  // namespace zubrelt::test
