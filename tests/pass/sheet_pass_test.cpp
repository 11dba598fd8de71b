/*
 * Drives RunPass over sheet files on disk and compares what it reports with the photo files it
 * leaves behind. The fixture's finder and reader return photos_ and labels_, matched by index, and
 * a test changes these, the settings or single tools before it calls Run(). The expected bytes
 * come from JpegOf(), which cuts and encodes a photo with the session's own functions and the
 * current settings. Most checks therefore need the settings to be the same for the run and for
 * JpegOf(). Further tests cover dry runs, several sheets in one pass, a write that fails and the
 * progress reports.
 */
#include "pass/sheet_pass.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "imaging/cut_and_turn.h"
#include "imaging/jpeg_codec.h"
#include "pass/pass_settings.h"
#include "platform/error.h"
#include "platform/gbk.h"
#include "session/board/sheet_pairing.h"
#include "session/cut/cut_steps.h"
#include "session/found/found_cut.h"
#include "session/found/found_photo_jpeg.h"
#include "session/found/placed_cut.h"
#include "session/saving/photo_file.h"
#include "support/photo_sheet.h"
#include "support/program_folder.h"
#include "support/test_support.h"

// The pass over whole sheets with a finder and a label reader of the test's
// own on a generated sheet of four photos, each unlike the others, and the
// real disk: which photos are written, under which number, with which bytes,
// and which are left for the clerk and why.

namespace zubrelt::test {
namespace {

const sheets::Sheet& PhotoSheet() {
  static const sheets::Sheet sheet = FourPhotoSheet();
  return sheet;
}

// The sheet's photos as a finder gives them, in reading order.
std::vector<FoundPhoto> TruePhotos() {
  std::vector<FoundPhoto> photos;
  for (const sheets::TruePhoto& truth : PhotoSheet().truth) photos.push_back(FromTruth(truth));
  return photos;
}

LabelRead NoLabel() { return {}; }
// Differs from NoLabel(): here a label is present but gives no text, and the pass reports the two
// with different outcomes.
LabelRead Unreadable() { return {LabelRead::State::Unreadable, {}, 0.0}; }
LabelRead Read(const char* text, double confidence = 93.0) {
  return {LabelRead::State::Read, QString::fromUtf8(text), confidence};
}

QByteArray GbkOf(const char* text) { return ToGbk(QString::fromUtf8(text)); }

// The list in an order of its own: the sheet's labels read 1003, 1001, 1004,
// 1002 in reading order.
const QList<QByteArray> kStudents = {GbkOf("1001 张三"), GbkOf("1002 李四"), GbkOf("1003 王五"),
                                     GbkOf("1004 赵六")};
// The third label carries stray spaces on purpose; it must still match 1004 and appear without
// them in the row.
const std::vector<LabelRead> kShuffledLabels = {Read("1003"), Read("1001"), Read(" 10 04"),
                                                Read("1002")};

class SheetPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Valid());
    ASSERT_TRUE(QDir().mkpath(folder_.PhotoDir()));
    WriteFileBytes(SheetPath(), MakeBmp24(PhotoSheet().image));
    settings_.students = kStudents;
    settings_.numberLength = 4;
    settings_.photoFolder = folder_.PhotoDir().toLocal8Bit();
    settings_.quality = 70;
    tools_ = DiskTools();
    // The size check shows that the pass hands the finder the sheet at full size; any further
    // sheet a test writes must have the same size.
    tools_.findPhotos = [this](const QImage& sheet) {
      EXPECT_EQ(sheet.size(), PhotoSheet().image.size());
      return photos_;
    };
    tools_.readLabels = [this](const QImage&, const std::vector<FoundPhoto>& photos,
                               const QString& alphabet) {
      EXPECT_EQ(photos.size(), photos_.size());
      // One entry is added per call, so the list also tells how often the reader was asked.
      alphabets_.push_back(alphabet);
      return labels_;
    };
  }

  QString SheetPath(const char* name = "sheet.bmp") const { return folder_.WorkFile(name); }
  PassResult Run(std::vector<std::string> sheets = {}, bool dryRun = false) {
    // An empty list stands for the sheet SetUp wrote, so a test names sheets only when it needs
    // more than that one.
    if (sheets.empty()) sheets.push_back(SheetPath().toStdString());
    return RunPass({sheets, dryRun}, settings_, tools_);
  }
  // The photo file of a number, or nothing when there is none.
  std::optional<QByteArray> PhotoOf(const char* number) const {
    // A missing file gives nullopt rather than empty bytes, so comparing the result with expected
    // bytes also fails when no file was written.
    if (!QFile::exists(folder_.PhotoFile(number))) return std::nullopt;
    return ReadFileBytes(folder_.PhotoFile(number));
  }
  // What Ctrl+N on photo `index` and a save write with these settings.
  QByteArray JpegOf(std::size_t index) const {
    // Uses settings_ as they are now, so a test that changes the ratio, the quality or the rules
    // between Run() and this call would compare against other bytes.
    const QImage& sheet = PhotoSheet().image;
    const TurnedCut placed = PlacedCutOfFoundPhoto(photos_[index], std::nullopt, settings_.ratio,
                                                   sheet.size(), settings_.rules)
                                 .cut;
    return FoundPhotoJpeg(sheet, placed, settings_.quality, settings_.rules);
  }
  QStringList PhotoFiles() const { return EntriesOf(folder_.PhotoDir()); }

  ProgramFolder folder_;
  PassSettings settings_;
  PassTools tools_;
  // GoogleTest makes a new fixture object for each test, so changes to the photos and labels do
  // not reach the next one.
  std::vector<FoundPhoto> photos_ = TruePhotos();
  std::vector<LabelRead> labels_ = kShuffledLabels;
  std::vector<QString> alphabets_;
};

std::vector<PhotoOutcome> OutcomesOf(const PassResult& result) {
  std::vector<PhotoOutcome> outcomes;
  for (const PhotoRow& row : result.rows) outcomes.push_back(row.outcome);
  return outcomes;
}

TEST_F(SheetPassTest, WritesEachPhotoUnderTheNumberItsLabelReadsWithTheSavesBytes) {
  const PassResult result = Run();
  EXPECT_EQ(result.status, PassStatus::AllWritten);
  EXPECT_TRUE(result.errors.empty());
  EXPECT_TRUE(result.notDone.empty());
  // Sheet order 1003, 1001, 1004, 1002; each photo is unlike the others, so
  // a photo under the wrong number shows.
  const char* numbers[] = {"1003", "1001", "1004", "1002"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(numbers[i]);
    // Guards the comparison below: without expected bytes it would prove nothing about the file.
    ASSERT_FALSE(JpegOf(i).isEmpty());
    EXPECT_EQ(PhotoOf(numbers[i]), JpegOf(i));
    const PhotoRow& row = result.rows[i];
    EXPECT_EQ(row.outcome, PhotoOutcome::Written);
    // Positions count from 1 while the rows are indexed from 0.
    EXPECT_EQ(row.position, i + 1);
    EXPECT_EQ(row.count, 4u);
    EXPECT_EQ(row.label, QString::fromLatin1(numbers[i]));
    EXPECT_EQ(row.file, folder_.PhotoFile(numbers[i]));
    EXPECT_EQ(row.sheet, SheetPath());
  }
  EXPECT_EQ(result.rows[0].student, QStringLiteral("1003 王五"));
  EXPECT_EQ(result.rows[3].student, QStringLiteral("1002 李四"));
  // The reader is asked for the digits of the list's numbers only.
  EXPECT_EQ(alphabets_, std::vector<QString>{QStringLiteral("01234")});
  EXPECT_EQ(PhotoFiles().size(), 4);
}

TEST_F(SheetPassTest, ATurnedPrintIsWrittenWholeAndLevel) {
  settings_.quality = 90;
  Run();
  // The second print lies turned back 3 degrees: its file is the whole
  // 360 x 470 print turned level, not the upright rectangle inside it.
  const std::optional<QByteArray> file = PhotoOf("1001");
  // Must stop the test when the file is missing, because the lines below dereference it.
  ASSERT_TRUE(file);
  EXPECT_EQ(DecodeJpeg(*file).size(), QSize(360, 470));
  // The rectangle is given in the print's own coordinates, so starting at 0, 0 with 360 x 470 it
  // covers the whole print, and the cut takes over the print's angle.
  const TurnedCut cut = CutInPrint(photos_[1], RectInPrint{0, 0, 360, 470});
  EXPECT_EQ(cut.angleDegrees, photos_[1].AngleDegrees);
  EXPECT_EQ(*file, EncodeJpeg(CutTurnedRect(PhotoSheet().image, cut), 90));
}

TEST_F(SheetPassTest, WritesOnlyPhotosPairedByAConfidentLabelThatNothingFlags) {
  using O = PhotoOutcome;
  // The cases also fix the edges of a match: a confidence of exactly kConfidentLabel is accepted
  // and 0.1 less is not, and 1OO1 written with letters is not taken for 1001. When two labels name
  // one student both photos are left, since neither can be preferred.
  const struct {
    const char* what;
    std::vector<LabelRead> labels;
    std::vector<O> expected;
    std::vector<const char*> written;  // numbers with a file afterwards
  } cases[] = {
      {"no label: list order would pair it, the pass does not",
       {NoLabel(), Read("1001"), NoLabel(), Read("1002")},
       {O::NoLabel, O::Written, O::NoLabel, O::Written},
       {"1001", "1002"}},
      {"a label there but unreadable",
       {Unreadable(), Read("1001"), Read("1004"), Read("1002")},
       {O::LabelUnreadable, O::Written, O::Written, O::Written},
       {"1001", "1002", "1004"}},
      {"read just below the confidence threshold",
       {Read("1003", kConfidentLabel - 0.1), Read("1001", kConfidentLabel), Read("1004"),
        Read("1002")},
       {O::LabelUnreadable, O::Written, O::Written, O::Written},
       {"1001", "1002", "1004"}},
      {"a number the list lacks, and a look-alike",
       {Read("1005"), Read("1OO1"), Read("1004"), Read("1002")},
       {O::LabelNotInList, O::LabelNotInList, O::Written, O::Written},
       {"1002", "1004"}},
      {"two photos naming one student: neither",
       {Read("1003"), Read("1003"), Read("1004"), Read("1002")},
       {O::TwoPhotosOneStudent, O::TwoPhotosOneStudent, O::Written, O::Written},
       {"1002", "1004"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A file from an earlier case would turn a photo that should be written into one whose student
    // already has a photo.
    for (const QString& name : PhotoFiles()) QFile::remove(folder_.PhotoDir() + name);
    labels_ = c.labels;
    const PassResult result = Run();
    EXPECT_EQ(OutcomesOf(result), c.expected);
    // One photo left is enough for this status, even when the other three were written.
    EXPECT_EQ(result.status, PassStatus::NeedsClerk);
    EXPECT_EQ(PhotoFiles().size(), static_cast<qsizetype>(c.written.size()));
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
      if (c.expected[i] != O::Written) {
        // A photo left because of its label names no student, so the row cannot suggest a pairing
        // that was not made.
        EXPECT_TRUE(result.rows[i].student.isEmpty()) << i;
        continue;
      }
      // The file is named after the cleaned label text, so the same cleaning is needed to find it.
      // With the count above, this shows that the expected files are there and no others.
      const QString number = LabelTextToMatch(c.labels[i].text);
      EXPECT_EQ(PhotoOf(number.toLatin1().constData()), JpegOf(i)) << i;
    }
  }
}

TEST_F(SheetPassTest, NeverReplacesAPhotoOnTheDisk) {
  WriteFileBytes(folder_.PhotoFile("1001"), "the old photo");
  const PassResult result = Run();
  EXPECT_EQ(result.status, PassStatus::NeedsClerk);
  EXPECT_EQ(result.rows[1].outcome, PhotoOutcome::AlreadyHasPhoto);
  // Unlike a photo with a bad label, this one was paired, so its row still names the student whose
  // photo stands in the way.
  EXPECT_EQ(result.rows[1].student, QStringLiteral("1001 张三"));
  EXPECT_EQ(PhotoOf("1001"), QByteArray("the old photo"));
  EXPECT_EQ(PhotoOf("1003"), JpegOf(0));
}

TEST_F(SheetPassTest, APhotoMadeAfterThePairingIsNotReplacedEither) {
  // Another copy saves 1001 between the pairing's question, once for each
  // student, and the write.
  const auto exists = tools_.photoExists;
  qsizetype asked = 0;
  tools_.photoExists = [&](const QByteArray& path) {
    // The pairing uses up four questions, one for each student. The fifth comes before the first
    // write, that of 1003, and the file for 1001 appears then, after the pairing found none but
    // before the second photo is written.
    if (++asked == kStudents.size() + 1) {
      WriteFileBytes(folder_.PhotoFile("1001"), "saved meanwhile");
    }
    return exists(path);
  };
  const PassResult result = Run();
  EXPECT_EQ(result.rows[1].outcome, PhotoOutcome::AlreadyHasPhoto);
  EXPECT_EQ(PhotoOf("1001"), QByteArray("saved meanwhile"));
}

TEST_F(SheetPassTest, LeavesAnUncertainPhotoAndOneOutsideTheSizeRange) {
  photos_[2].Certainty = Certainty::Uncertain;
  PassResult result = Run();
  EXPECT_EQ(OutcomesOf(result),
            (std::vector<PhotoOutcome>{PhotoOutcome::Written, PhotoOutcome::Written,
                                       PhotoOutcome::Uncertain, PhotoOutcome::Written}));
  EXPECT_FALSE(PhotoOf("1004"));

  // A range the smallest photo misses and the largest fits.
  for (const QString& name : PhotoFiles()) QFile::remove(folder_.PhotoDir() + name);
  // Undoes the first half of the test, so that the size is the one thing that can hold a photo
  // back.
  photos_[2].Certainty = Certainty::Sure;
  std::vector<qsizetype> sizes;
  // Measured before the limit is set, because JpegOf() works with the current rules.
  for (std::size_t i = 0; i < 4; ++i) sizes.push_back(JpegOf(i).size());
  const qsizetype least = *std::min_element(sizes.begin(), sizes.end());
  // One byte above the smallest file, so that photo misses the range by the least possible amount:
  // with a smallest file of 20000 bytes the limit would be 20001.
  settings_.rules.minBytes = least + 1;
  result = Run();
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(result.rows[i].outcome,
              sizes[i] == least ? PhotoOutcome::SizeOutOfRange : PhotoOutcome::Written)
        << i;
  }
  // Three files remain only while a single photo has the least size; the sheet's photos must not
  // tie for smallest.
  EXPECT_EQ(PhotoFiles().size(), 3);
}

TEST_F(SheetPassTest, ADryRunWritesNothingAndSaysWhatItWould) {
  WriteFileBytes(folder_.PhotoFile("1002"), "old");
  const PassResult result = Run({}, true);
  EXPECT_EQ(OutcomesOf(result),
            (std::vector<PhotoOutcome>{PhotoOutcome::WouldWrite, PhotoOutcome::WouldWrite,
                                       PhotoOutcome::WouldWrite, PhotoOutcome::AlreadyHasPhoto}));
  // The row names the file the photo would get, though a dry run does not create it.
  EXPECT_EQ(result.rows[0].file, folder_.PhotoFile("1003"));
  EXPECT_EQ(result.status, PassStatus::NeedsClerk);
  EXPECT_EQ(PhotoFiles(), QStringList{QStringLiteral("1002.jpg")});
  EXPECT_EQ(PhotoOf("1002"), QByteArray("old"));

  QFile::remove(folder_.PhotoFile("1002"));
  // In a dry run AllWritten means that every photo could be written; the empty folder checked next
  // shows that none was.
  EXPECT_EQ(Run({}, true).status, PassStatus::AllWritten);
  EXPECT_TRUE(PhotoFiles().isEmpty());
}

TEST_F(SheetPassTest, AStudentWrittenFromOneSheetHasAPhotoForTheNext) {
  // The same photos in the same places, but other pixels: a second write
  // would show.
  WriteFileBytes(SheetPath("again.bmp"), MakeBmp24(PhotoSheet().image.mirrored(true, true)));
  // A dry run leaves no file for the second sheet to find, yet its photos must be reported as in a
  // real run, so the pass has to remember the students it would have written.
  for (const bool dryRun : {false, true}) {
    SCOPED_TRACE(dryRun);
    for (const QString& name : PhotoFiles()) QFile::remove(folder_.PhotoDir() + name);
    const PassResult result =
        Run({SheetPath().toStdString(), SheetPath("again.bmp").toStdString()}, dryRun);
    ASSERT_EQ(result.rows.size(), 8u);
    // Rows follow the order of the sheets: 0 to 3 belong to the first and 4 to 7 to the second.
    for (std::size_t i = 4; i < 8; ++i) {
      EXPECT_EQ(result.rows[i].outcome, PhotoOutcome::AlreadyHasPhoto) << i;
      EXPECT_EQ(result.rows[i].sheet, SheetPath("again.bmp"));
    }
    EXPECT_EQ(result.status, PassStatus::NeedsClerk);
    EXPECT_EQ(PhotoFiles().size(), dryRun ? 0 : 4);
    if (!dryRun) {
      // The bytes are those of the first sheet, so the second did not replace them.
      EXPECT_EQ(PhotoOf("1003"), JpegOf(0));
    }
  }
}

TEST_F(SheetPassTest, AFailingWriteStopsThePassKeepsWhatWasWrittenAndNamesWhatWasNot) {
  int writes = 0;
  // The third call throws before it touches the disk; the calls before it write real files, which
  // must survive the failure.
  tools_.writePhoto = [&](const QByteArray& jpeg, const QByteArray& path) {
    if (++writes == 3) throw Error(QStringLiteral("不能创建文件 x。"));
    WritePhotoFile(jpeg, path);
  };
  WriteFileBytes(SheetPath("later.bmp"), MakeBmp24(PhotoSheet().image));
  const PassResult result = Run({SheetPath().toStdString(), SheetPath("later.bmp").toStdString()});
  EXPECT_EQ(result.status, PassStatus::Failed);
  // The fourth photo gets no row at all, because the pass stops at the third.
  EXPECT_EQ(OutcomesOf(result),
            (std::vector<PhotoOutcome>{PhotoOutcome::Written, PhotoOutcome::Written,
                                       PhotoOutcome::WriteFailed}));
  EXPECT_EQ(result.rows[2].error, QStringLiteral("不能创建文件 x。"));
  EXPECT_EQ(result.errors,
            std::vector<QString>{SheetPath() + QStringLiteral("：不能创建文件 x。")});
  // The sheet from the photo whose write failed, and the sheet after it.
  EXPECT_TRUE(result.stopped);
  // The number beside a sheet is the position of the first photo not done, counted from 1: photos
  // 1 and 2 were written, so it is 3. A sheet that was never started has 0.
  EXPECT_EQ(result.notDone,
            (std::vector<SheetLeft>{{SheetPath(), 3}, {SheetPath("later.bmp"), 0}}));
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(PhotoOf("1003"), JpegOf(0));
  EXPECT_EQ(PhotoOf("1001"), JpegOf(1));
  EXPECT_EQ(PhotoFiles().size(), 2);
}

TEST_F(SheetPassTest, ASheetWithoutPhotosIsForTheClerk) {
  photos_.clear();
  // The reader gives one label per photo, so the labels must go together with the photos.
  labels_.clear();
  const PassResult result = Run();
  // The single row stands for the sheet itself, so a sheet without photos is still reported
  // instead of vanishing from the result.
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(result.rows[0].outcome, PhotoOutcome::NoPhotos);
  EXPECT_EQ(result.status, PassStatus::NeedsClerk);
}

TEST_F(SheetPassTest, ReportsProgressThroughEverySheetAndPhoto) {
  std::vector<std::string> reports;
  // Calls RunPass directly because Run() passes no progress function.
  const PassResult result =
      RunPass({{SheetPath().toStdString()}, false}, settings_, tools_, [&](const PassProgress& p) {
        reports.push_back(std::to_string(p.sheet) + "/" + std::to_string(p.sheets) + " " +
                          std::to_string(p.photo) + "/" + std::to_string(p.photos));
      });
  EXPECT_EQ(result.status, PassStatus::AllWritten);
  // The first report comes before the photos are found, hence 0/0; the second gives their number,
  // and one more follows each photo. The sheet counts from 0 and stays there, even in the last
  // report.
  EXPECT_EQ(reports, (std::vector<std::string>{"0/1 0/0", "0/1 0/4", "0/1 1/4", "0/1 2/4",
                                               "0/1 3/4", "0/1 4/4"}));
}

}  // namespace
}  // namespace zubrelt::test
