#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QColor>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPolygonF>
#include <QString>

#include <gtest/gtest.h>

#include "imaging/jpeg_codec.h"
#include "modules/form/form_codes.h"
#include "pass/pass_report.h"
#include "pass/sheet_pass.h"
#include "platform/gbk.h"
#include "session/form/form_layout.h"
#include "session/form/form_plan.h"
#include "session/form/form_reading.h"
#include "session/form/form_scans.h"
#include "session/rules/photo_rules.h"
#include "support/photo_sheet.h"
#include "support/program_folder.h"
#include "support/test_support.h"

// The pass over scans of the class form: each print in a box written under
// its box's student and no other, found by a mark of its own colour glued
// on it; an empty box gives nothing; a page scanned twice, or a box whose
// student the list lacks, writes nothing for those prints; and a sheet
// that is no form is passed as ever.

namespace zubrelt::test {
namespace {

constexpr std::size_t kBoxes = 20;
constexpr std::size_t kEmptyBox = 5;      // TypicalGluing's
constexpr std::size_t kOverCodeBox = 12;  // TypicalGluing's: its print hides its code
constexpr double kDotsPerMm = 300 / 25.4;

QByteArray NumberOf(std::size_t box) {
  return QByteArray::number(20240001 + static_cast<int>(box));
}
QByteArray EntryOf(std::size_t box) { return NumberOf(box) + ToGbk(QStringLiteral(" 学生")); }

QList<QByteArray> ClassList() {
  QList<QByteArray> list;
  for (std::size_t box = 0; box < kBoxes; ++box) list << EntryOf(box);
  return list;
}

// Each box's mark: hues 18 degrees apart, so a photo written under another
// box's number shows.
QColor MarkOf(std::size_t box) { return QColor::fromHsv(static_cast<int>(box) * 18, 255, 255); }

// The box whose mark is nearest the colour, by hue.
std::size_t BoxOfMark(const QColor& seen) {
  std::size_t best = kBoxes;
  int bestGap = 360;
  for (std::size_t box = 0; box < kBoxes; ++box) {
    const int gap = std::abs(seen.hsvHue() - MarkOf(box).hsvHue());
    const int around = std::min(gap, 360 - gap);
    if (around < bestGap) {
      bestGap = around;
      best = box;
    }
  }
  return best;
}

struct Scan {
  FormScan made;
  std::vector<GluedPrint> glued;
};

// The class's one page at 300 dpi in colour, as TypicalGluing glues it,
// each print marked in its middle with its box's colour, 8 mm square.
const Scan& ClassScan() {
  static const Scan scan = [] {
    const FormPlan plan =
        MakeFormPlan(FormStudentsOf(ClassList(), 8), PhotoRules{}, QDate(2027, 1, 4), &EncodeCode);
    Scan made{{}, TypicalGluing(kBoxes)};
    made.made = MakeFormScan(plan, 0, made.glued, {.dotsPerInch = 300, .skewDegrees = 1.5});
    QPainter painter(&made.made.scan);
    painter.setPen(Qt::NoPen);
    const double side = 8 * kDotsPerMm;
    for (std::size_t box = 0; box < kBoxes; ++box) {
      const PrintTruth& truth = made.made.prints[box];
      if (!truth.glued) continue;
      painter.setBrush(MarkOf(box));
      painter.drawRect(QRectF(truth.centre - QPointF(side / 2, side / 2), QSizeF(side, side)));
    }
    return made;
  }();
  return scan;
}

std::vector<std::size_t> GluedBoxes() {
  std::vector<std::size_t> boxes;
  for (std::size_t box = 0; box < kBoxes; ++box) {
    if (ClassScan().made.prints[box].glued) boxes.push_back(box);
  }
  return boxes;
}

class FormSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Valid());
    ASSERT_TRUE(QDir().mkpath(folder_.PhotoDir()));
    const QImage& scan = ClassScan().made.scan;
    WriteFileBytes(folder_.WorkFile("form.bmp"), MakeBmp24(scan));
    WriteFileBytes(folder_.WorkFile("form.jpg"), EncodeJpeg(scan, 92));
    WriteFileBytes(folder_.WorkFile("labels.bmp"), MakeBmp24(four_.image));
    settings_.students = ClassList();
    settings_.numberLength = 8;
    settings_.photoFolder = folder_.PhotoDir().toLocal8Bit();
    settings_.quality = 80;
    tools_ = DiskTools();
    tools_.readForm = &ReadFormPageIfAny;
    // Only the sheet that is no form is searched and its labels read.
    tools_.findPhotos = [this](const QImage& sheet) {
      EXPECT_EQ(sheet.size(), four_.image.size());
      std::vector<FoundPhoto> photos;
      for (const sheets::TruePhoto& truth : four_.truth) photos.push_back(FromTruth(truth));
      return photos;
    };
    tools_.readLabels = [](const QImage&, const std::vector<FoundPhoto>&, const QString&) {
      const auto read = [](const char* text) {
        return LabelRead{LabelRead::State::Read, QString::fromLatin1(text), 93.0};
      };
      return std::vector<LabelRead>{read("30000001"), read("30000002"), read("30000003"),
                                    read("30000004")};
    };
  }

  // The students the labelled sheet's labels name, after the form's.
  void AddLabelledStudents() {
    for (const char* number : {"30000001", "30000002", "30000003", "30000004"}) {
      settings_.students << QByteArray(number) + " aa";
    }
  }
  PassResult Run(const std::vector<const char*>& sheets) {
    std::vector<std::string> paths;
    for (const char* name : sheets) paths.push_back(folder_.WorkFile(name).toStdString());
    return RunPass({paths, false, 3}, settings_, tools_);
  }
  QString FileOf(const QByteArray& number) const { return folder_.PhotoFile(number.constData()); }
  QStringList PhotoFiles() const { return EntriesOf(folder_.PhotoDir()); }
  // The box whose mark the middle of a number's photo file shows.
  std::size_t BoxSeenIn(const QByteArray& number) const {
    const QImage photo = DecodeJpeg(ReadFileBytes(FileOf(number)));
    if (photo.isNull()) return kBoxes;
    return BoxOfMark(photo.pixelColor(photo.width() / 2, photo.height() / 2));
  }

  ProgramFolder folder_;
  PassSettings settings_;
  PassTools tools_;
  const sheets::Sheet four_ = FourPhotoSheet();
};

TEST_F(FormSheetTest, EveryPrintInABoxIsWrittenUnderItsOwnStudentFromABmpAndAJpg) {
  // The print over its code hides it: only its place can pair it.
  const FormScanRead read = ReadFormScan(ClassScan().made.scan);
  ASSERT_EQ(read.boxes.size(), kBoxes);
  EXPECT_FALSE(read.boxes[kOverCodeBox].codeText.has_value());
  for (const char* sheet : {"form.bmp", "form.jpg"}) {
    SCOPED_TRACE(sheet);
    for (const QString& name : PhotoFiles()) QFile::remove(folder_.PhotoDir() + name);
    const PassResult result = Run({sheet});
    EXPECT_EQ(result.status, PassStatus::AllWritten);
    const std::vector<std::size_t> glued = GluedBoxes();
    ASSERT_EQ(result.rows.size(), glued.size());
    ASSERT_EQ(PhotoFiles().size(), static_cast<qsizetype>(glued.size()));
    for (std::size_t i = 0; i < glued.size(); ++i) {
      const std::size_t box = glued[i];
      SCOPED_TRACE(box);
      const PhotoRow& row = result.rows[i];
      EXPECT_EQ(row.outcome, PhotoOutcome::Written);
      EXPECT_EQ(row.label, QStringLiteral("按表格"));
      EXPECT_EQ(row.student, FromGbk(NumberOf(box)) + QStringLiteral(" 学生"));
      EXPECT_EQ(row.file, FileOf(NumberOf(box)));
      // Its own print, the one over its code (paired by its place) too.
      EXPECT_EQ(BoxSeenIn(NumberOf(box)), box);
    }
    EXPECT_FALSE(QFile::exists(FileOf(NumberOf(kEmptyBox))));
    ASSERT_TRUE(result.studentsOnNoPage.has_value());
    EXPECT_TRUE(result.studentsOnNoPage->empty());
    EXPECT_EQ(PassSummary(result, false),
              QStringLiteral("已写入 %1 张相片，0 张要在窗口中处理。").arg(glued.size()));
  }
}

TEST_F(FormSheetTest, TheOfficesRulesAndADryRunHoldForAPrintInABoxAsForAnyPhoto) {
  const struct {
    const char* what;
    std::optional<std::int64_t> maxBytes;
    bool dryRun;
    PhotoOutcome expected;
  } cases[] = {
      {"every file over the office's size", 1000, false, PhotoOutcome::SizeOutOfRange},
      {"a dry run", std::nullopt, true, PhotoOutcome::WouldWrite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings_.rules.maxBytes = c.maxBytes;
    const PassResult result =
        RunPass({{folder_.WorkFile("form.bmp").toStdString()}, c.dryRun, 2}, settings_, tools_);
    ASSERT_EQ(result.rows.size(), GluedBoxes().size());
    for (const PhotoRow& row : result.rows) EXPECT_EQ(row.outcome, c.expected);
    EXPECT_TRUE(PhotoFiles().isEmpty());
  }
}

TEST_F(FormSheetTest, APageScannedTwiceWritesNoneOfItsPrintsAndTheSheetBetweenAsEver) {
  AddLabelledStudents();
  const PassResult result = Run({"form.bmp", "labels.bmp", "form.jpg"});
  EXPECT_EQ(result.status, PassStatus::NeedsClerk);
  const std::size_t prints = GluedBoxes().size();
  ASSERT_EQ(result.rows.size(), 2 * prints + 4);
  for (std::size_t i = 0; i < result.rows.size(); ++i) {
    const PhotoRow& row = result.rows[i];
    const bool labelled = i >= prints && i < prints + 4;
    EXPECT_EQ(row.outcome, labelled ? PhotoOutcome::Written : PhotoOutcome::TwoPhotosOneStudent)
        << i;
    if (!labelled) {
      EXPECT_TRUE(row.student.isEmpty()) << i;
    }
  }
  // Only the labelled sheet's photos: no print of the page under anybody.
  EXPECT_EQ(PhotoFiles(),
            QStringList({QStringLiteral("30000001.jpg"), QStringLiteral("30000002.jpg"),
                         QStringLiteral("30000003.jpg"), QStringLiteral("30000004.jpg")}));
  EXPECT_EQ(PassSummary(result, false).section(QLatin1Char('\n'), 0, 0),
            QStringLiteral("已写入 4 张相片，%1 张要在窗口中处理。").arg(2 * prints));
}

TEST_F(FormSheetTest, ABoxWhoseStudentTheListLacksIsRefusedAndItsPageNoLongerPlacesABox) {
  // The list lost the third student since the form was printed, and the
  // first has a photo already.
  settings_.students.removeAt(2);
  WriteFileBytes(FileOf(NumberOf(0)), "the old photo");
  const PassResult result = Run({"form.bmp"});
  EXPECT_EQ(result.status, PassStatus::NeedsClerk);
  const std::vector<std::size_t> glued = GluedBoxes();
  ASSERT_EQ(result.rows.size(), glued.size());
  std::size_t written = 0;
  for (std::size_t i = 0; i < glued.size(); ++i) {
    const std::size_t box = glued[i];
    SCOPED_TRACE(box);
    const PhotoRow& row = result.rows[i];
    if (box == 2) {
      EXPECT_EQ(row.outcome, PhotoOutcome::FormNumberNotInList);
      EXPECT_EQ(OutcomeText(row), QStringLiteral("不在名单中"));
      EXPECT_TRUE(row.student.isEmpty());
    } else if (box == kOverCodeBox) {
      // Its page's digest is not today's list's: its place names nobody.
      EXPECT_EQ(row.outcome, PhotoOutcome::FormBoxUnread);
      EXPECT_EQ(OutcomeText(row), QStringLiteral("框上的号码读不出"));
    } else if (box == 0) {
      EXPECT_EQ(row.outcome, PhotoOutcome::AlreadyHasPhoto);
    } else {
      EXPECT_EQ(row.outcome, PhotoOutcome::Written);
      EXPECT_EQ(BoxSeenIn(NumberOf(box)), box);
      ++written;
    }
  }
  EXPECT_EQ(ReadFileBytes(FileOf(NumberOf(0))), QByteArray("the old photo"));
  EXPECT_FALSE(QFile::exists(FileOf(NumberOf(2))));
  EXPECT_FALSE(QFile::exists(FileOf(NumberOf(kOverCodeBox))));
  EXPECT_EQ(PhotoFiles().size(), static_cast<qsizetype>(written + 1));
}

TEST_F(FormSheetTest, ABoxWhoseCodeIsLostOnAPageOfAnotherListIsPairedByItsPrintedNumber) {
  // Box 3's code blotted out, and a student put at the head of the list
  // since the form was printed: no place on the page can be trusted.
  FormScan blotted = ClassScan().made;
  const FormScanRead read = ReadFormScan(blotted.scan);
  ASSERT_TRUE(read.pageCode.has_value());
  const MmRect code = PageLayout(read.pageCode->shape, read.pageCode->boxes).boxes[3].code;
  QPainter painter(&blotted.scan);
  painter.setBrush(QColor(70, 60, 50));
  painter.setPen(Qt::NoPen);
  painter.drawPolygon(
      blotted.toScan.map(QPolygonF(QRectF(code.left, code.top, code.width, code.height))));
  painter.end();
  WriteFileBytes(folder_.WorkFile("blotted.bmp"), MakeBmp24(blotted.scan));
  settings_.students.prepend(ToGbk(QStringLiteral("20239999 新生")));
  // The reader is asked of the boxes without a code only, in their order:
  // box 3 reads its number, the print over box 12's code hides its own.
  int asked = 0;
  tools_.readLabels = [&asked](const QImage&, const std::vector<FoundPhoto>& photos,
                               const QString& alphabet) {
    EXPECT_EQ(photos.size(), 1u);
    EXPECT_EQ(alphabet, QStringLiteral("0123456789"));
    ++asked;
    if (asked == 1) {
      return std::vector<LabelRead>{{LabelRead::State::Read, QStringLiteral("20240004"), 95.0}};
    }
    return std::vector<LabelRead>{{LabelRead::State::Unreadable, {}, 0.0}};
  };
  const PassResult result = Run({"blotted.bmp"});
  EXPECT_EQ(asked, 2);
  const std::vector<std::size_t> glued = GluedBoxes();
  ASSERT_EQ(result.rows.size(), glued.size());
  for (std::size_t i = 0; i < glued.size(); ++i) {
    const std::size_t box = glued[i];
    SCOPED_TRACE(box);
    if (box == kOverCodeBox) {
      EXPECT_EQ(result.rows[i].outcome, PhotoOutcome::FormBoxUnread);
      continue;
    }
    EXPECT_EQ(result.rows[i].outcome, PhotoOutcome::Written);
    EXPECT_EQ(BoxSeenIn(NumberOf(box)), box);
  }
}

TEST_F(FormSheetTest, TheSummaryNamesTheStudentsOfTheListOnNoPage) {
  // Two joined the class after the form was printed: its page is still
  // today's first twenty.
  settings_.students << ToGbk(QStringLiteral("20240021 新生甲"))
                     << ToGbk(QStringLiteral("20240022 新生乙"));
  const PassResult result = Run({"form.bmp"});
  EXPECT_EQ(result.status, PassStatus::AllWritten);
  EXPECT_EQ(PhotoFiles().size(), static_cast<qsizetype>(GluedBoxes().size()));
  ASSERT_TRUE(result.studentsOnNoPage.has_value());
  EXPECT_EQ(*result.studentsOnNoPage, (std::vector<QString>{QStringLiteral("20240021 新生甲"),
                                                            QStringLiteral("20240022 新生乙")}));
  EXPECT_EQ(
      PassSummary(result, false).section(QLatin1Char('\n'), 1),
      QStringLiteral("名单上有 2 名学生不在扫描的表格上：20240021 新生甲、20240022 新生乙。"));
}

TEST_F(FormSheetTest, AFormPageWhosePageCodeCannotBeReadIsNamedAndNothingOfItWritten) {
  FormScan covered = ClassScan().made;
  QPainter painter(&covered.scan);
  painter.setBrush(Qt::white);
  painter.setPen(Qt::NoPen);
  painter.drawPolygon(covered.toScan.map(QPolygonF(QRectF(172, 9, 15, 15))));
  painter.end();
  WriteFileBytes(folder_.WorkFile("covered.bmp"), MakeBmp24(covered.scan));
  AddLabelledStudents();
  const PassResult result = Run({"covered.bmp", "labels.bmp"});
  EXPECT_EQ(result.status, PassStatus::Failed);
  ASSERT_EQ(result.rows.size(), 5u);
  EXPECT_EQ(result.rows[0].outcome, PhotoOutcome::SheetFailed);
  EXPECT_EQ(result.rows[0].error, QStringLiteral("认出是相片表格，但读不出它的页码。"));
  ASSERT_EQ(result.notDone.size(), 1u);
  EXPECT_EQ(result.notDone[0].sheet, folder_.WorkFile("covered.bmp"));
  EXPECT_EQ(PhotoFiles().size(), 4);
}

TEST_F(FormSheetTest, ASheetThatIsNoFormIsPassedAsWithoutTheFormCheck) {
  const auto pass = [&](bool lookForForms) {
    tools_.readForm = nullptr;
    if (lookForForms) tools_.readForm = &ReadFormPageIfAny;
    const PassResult result = Run({"labels.bmp", "labels.bmp"});
    QByteArray files;
    for (const QString& name : PhotoFiles()) {
      files += name.toUtf8() + ':' + ReadFileBytes(folder_.PhotoDir() + name) + '\n';
      QFile::remove(folder_.PhotoDir() + name);
    }
    EXPECT_FALSE(result.studentsOnNoPage.has_value());
    return std::make_tuple(PassTable(result.rows), PassSummary(result, false), result.status,
                           result.errors, files);
  };
  AddLabelledStudents();
  const auto without = pass(false);
  EXPECT_FALSE(std::get<4>(without).isEmpty());
  EXPECT_EQ(pass(true), without);
}

}  // namespace
}  // namespace zubrelt::test
