#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include "imaging/jpeg_codec.h"
#include "pass/pass_errors.h"
#include "pass/pass_report.h"
#include "pass/sheet_pass.h"
#include "platform/error.h"
#include "platform/gbk.h"
#include "session/saving/photo_file.h"
#include "support/fault_scope.h"
#include "support/photo_sheet.h"
#include "support/program_folder.h"
#include "support/test_support.h"

// The pass over many sheets at once: whatever the number of jobs and
// whichever sheet is done first, the rows, the files and the students taken
// from one sheet for the next are those of one sheet after another; a sheet
// that fails is named and the others are still done; a module that cannot be
// loaded, a failing write and a full disk stop the pass and name what was
// not done.

namespace zubrelt::test {
namespace {

const sheets::Sheet& PhotoSheet() {
  static const sheets::Sheet sheet = FourPhotoSheet();
  return sheet;
}

std::vector<FoundPhoto> TruePhotos() {
  std::vector<FoundPhoto> photos;
  for (const sheets::TruePhoto& truth : PhotoSheet().truth) photos.push_back(FromTruth(truth));
  return photos;
}

LabelRead Read(const char* text) { return {LabelRead::State::Read, QString::fromUtf8(text), 93.0}; }

// Sheet `k` of a run: the four photos, mirrored on every other sheet so that
// a photo written from the wrong sheet shows, and `k` in the red of the
// corner pixel, which lies outside every photo, for the tools to tell the
// sheets apart by.
QImage SheetImage(int k) {
  QImage image = k % 2 == 0 ? PhotoSheet().image.copy() : PhotoSheet().image.mirrored(true, true);
  image.setPixel(0, 0, qRgb(10 * k, 0, 0));
  return image;
}
int SheetOf(const QImage& image) { return qRed(image.pixel(0, 0)) / 10; }

// What the reader reads on each sheet, in reading order. Sheet 3 names the
// students of sheet 0 again, two of its photos the same student; sheet 4
// has no photos; sheet 5 is left unreadable.
const std::map<int, std::vector<LabelRead>> kLabels = {
    {0, {Read("1003"), Read("1001"), Read("1004"), Read("1002")}},
    {1, {Read("2003"), Read("2001"), Read("2004"), Read("2002")}},
    {2, {Read("3001"), LabelRead{}, Read("3002"), Read("9999")}},
    {3, {Read("1001"), Read("4001"), Read("4001"), Read("1002")}},
    {4, {}},
    {5,
     {LabelRead{LabelRead::State::Unreadable, {}, 0.0}, Read("5001"), Read("5002"), Read("5003")}},
};

class PassAtScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Valid());
    ASSERT_TRUE(QDir().mkpath(folder_.PhotoDir()));
    for (const char* number : {"1001", "1002", "1003", "1004", "2001", "2002", "2003", "2004",
                               "3001", "3002", "4001", "5001", "5002", "5003"}) {
      settings_.students << ToGbk(QString::fromLatin1(number) + QStringLiteral(" 学生"));
    }
    settings_.numberLength = 4;
    settings_.photoFolder = folder_.PhotoDir().toLocal8Bit();
    settings_.quality = 70;
    tools_ = DiskTools();
    // Thread-safe, as the pass needs: each sheet is told by its own pixels.
    tools_.findPhotos = [](const QImage& sheet) {
      // The first sheet is the slowest, so later sheets are done first.
      if (SheetOf(sheet) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(40));
      return kLabels.at(SheetOf(sheet)).empty() ? std::vector<FoundPhoto>{} : TruePhotos();
    };
    tools_.readLabels = [](const QImage& sheet, const std::vector<FoundPhoto>&, const QString&) {
      return kLabels.at(SheetOf(sheet));
    };
  }

  std::string WriteSheet(int k) const {
    const QString path = folder_.WorkFile("sheet") + QString::number(k) + QStringLiteral(".bmp");
    WriteFileBytes(path, MakeBmp24(SheetImage(k)));
    return path.toStdString();
  }
  std::vector<std::string> WriteSheets(int count) const {
    std::vector<std::string> paths;
    for (int k = 0; k < count; ++k) paths.push_back(WriteSheet(k));
    return paths;
  }
  PassResult Run(const std::vector<std::string>& sheets, std::size_t jobs, bool dryRun = false) {
    return RunPass({sheets, dryRun, jobs}, settings_, tools_);
  }
  // Every file in the photo folder, by name, and then none.
  std::map<QString, QByteArray> TakePhotoFiles() const {
    std::map<QString, QByteArray> files;
    for (const QString& name : EntriesOf(folder_.PhotoDir())) {
      files[name] = ReadFileBytes(folder_.PhotoDir() + name);
      QFile::remove(folder_.PhotoDir() + name);
    }
    return files;
  }
  QString Name(const std::string& path) const { return QString::fromStdString(path); }

  ProgramFolder folder_;
  PassSettings settings_;
  PassTools tools_;
};

// Everything the clerk reads of a pass: the table, the summary and the errors.
QString Printed(const PassResult& result, bool dryRun = false) {
  QString text = PassTable(result.rows) + PassSummary(result, dryRun) + QLatin1Char('\n');
  for (const QString& error : result.errors) text += error + QLatin1Char('\n');
  return text + QString::number(static_cast<int>(result.status));
}

TEST_F(PassAtScaleTest, ManyJobsGiveTheRowsAndFilesOfOneSheetAfterAnother) {
  std::vector<std::string> sheets = WriteSheets(6);
  // A sheet that cannot be read, among them.
  sheets.insert(sheets.begin() + 2, folder_.WorkFile("missing.bmp").toStdString());
  for (const bool dryRun : {false, true}) {
    SCOPED_TRACE(dryRun);
    const PassResult alone = Run(sheets, 1, dryRun);
    const std::map<QString, QByteArray> aloneFiles = TakePhotoFiles();
    // What one sheet after another gives: the second sheet 0 names are
    // already written, two photos name 4001, sheet 4 has none.
    ASSERT_EQ(alone.rows.size(), 4u * 5 + 2) << ErrorsOf(alone);
    EXPECT_EQ(aloneFiles.size(), dryRun ? 0u : 4u + 4 + 2 + 3);
    EXPECT_EQ(alone.rows[13].outcome, PhotoOutcome::AlreadyHasPhoto);
    EXPECT_EQ(alone.rows[14].outcome, PhotoOutcome::TwoPhotosOneStudent);
    EXPECT_EQ(alone.rows[8].outcome, PhotoOutcome::SheetFailed);
    for (const std::size_t jobs : {2u, 4u, 7u, 16u}) {
      SCOPED_TRACE(jobs);
      const PassResult many = Run(sheets, jobs, dryRun);
      EXPECT_EQ(Printed(many, dryRun), Printed(alone, dryRun));
      EXPECT_EQ(many.notDone, alone.notDone);
      EXPECT_EQ(TakePhotoFiles(), aloneFiles);
    }
    // Jobs told ahead that every student has a photo make none: each photo
    // the decision lets through is made then, from the sheet read again.
    tools_.photoExistsAhead = [](const QByteArray&) { return true; };
    const PassResult late = Run(sheets, 3, dryRun);
    tools_.photoExistsAhead = DiskTools().photoExistsAhead;
    EXPECT_EQ(Printed(late, dryRun), Printed(alone, dryRun));
    EXPECT_EQ(TakePhotoFiles(), aloneFiles);
  }
}

TEST_F(PassAtScaleTest, ASheetThatFailsIsNamedAndTheOthersAreStillDone) {
  const std::string first = WriteSheet(0);
  const std::string last = WriteSheet(1);
  const std::string middle = WriteSheet(2);  // read, but a tool may fail on it
  WriteFileBytes(folder_.WorkFile("bad.bmp"), "BM not a bitmap");
  WriteFileBytes(folder_.WorkFile("scan.png"), MakeBmp24(SheetImage(2)));
  WriteFileBytes(folder_.WorkFile("scan"), MakeBmp24(SheetImage(2)));
  ASSERT_TRUE(QDir().mkpath(folder_.WorkFile("scans.bmp")));
  const auto onMiddle = [](const QImage& sheet) { return SheetOf(sheet) == 2; };
  const auto findPhotos = tools_.findPhotos;
  const auto readLabels = tools_.readLabels;
  const struct {
    const char* what;
    std::string sheet;
    std::function<void(PassTools&)> spoil = {};
    QString says = {};  // what its row and its error say; empty: the loader's own words
  } cases[] = {
      {.what = "a sheet that is not there", .sheet = folder_.WorkFile("gone.bmp").toStdString()},
      {.what = "a sheet that is no picture", .sheet = folder_.WorkFile("bad.bmp").toStdString()},
      {.what = "a PNG",
       .sheet = folder_.WorkFile("scan.png").toStdString(),
       .says = QStringLiteral("PNG 文件不是扫描的纸，只收 BMP 和 JPG 文件。")},
      {.what = "no extension",
       .sheet = folder_.WorkFile("scan").toStdString(),
       .says = QStringLiteral("没有扩展名的文件不是扫描的纸，只收 BMP 和 JPG 文件。")},
      {.what = "a folder, even named as a sheet",
       .sheet = folder_.WorkFile("scans.bmp").toStdString(),
       .says = QStringLiteral("文件夹不是扫描的纸，只收 BMP 和 JPG 文件。")},
      {.what = "the finder fails on it",
       .sheet = middle,
       .spoil =
           [&](PassTools& t) {
             t.findPhotos = [&](const QImage& sheet) {
               if (onMiddle(sheet)) throw Error(QStringLiteral("这张纸找不出相片"));
               return findPhotos(sheet);
             };
           },
       .says = QStringLiteral("这张纸找不出相片")},
      {.what = "the finder runs out of memory on it",
       .sheet = middle,
       .spoil =
           [&](PassTools& t) {
             t.findPhotos = [&](const QImage& sheet) {
               if (onMiddle(sheet)) throw std::runtime_error("out of memory");
               return findPhotos(sheet);
             };
           },
       .says = QStringLiteral("out of memory")},
      {.what = "the reader fails on it",
       .sheet = middle,
       .spoil =
           [&](PassTools& t) {
             t.readLabels = [&](const QImage& sheet, const std::vector<FoundPhoto>& photos,
                                const QString& alphabet) {
               if (onMiddle(sheet)) throw Error(QStringLiteral("不能读标签：x"));
               return readLabels(sheet, photos, alphabet);
             };
           },
       .says = QStringLiteral("不能读标签：x")},
      {.what = "the reader answers for fewer photos",
       .sheet = middle,
       .spoil =
           [&](PassTools& t) {
             t.readLabels = [&](const QImage& sheet, const std::vector<FoundPhoto>& photos,
                                const QString& alphabet) {
               if (onMiddle(sheet)) return std::vector<LabelRead>{Read("3001")};
               return readLabels(sheet, photos, alphabet);
             };
           },
       .says = QStringLiteral("标签读取模块给的结果数目不对。")},
  };
  for (const auto& c : cases) {
    for (const std::size_t jobs : {1u, 3u}) {
      SCOPED_TRACE(std::string(c.what) + ", jobs " + std::to_string(jobs));
      const PassTools saved = tools_;
      if (c.spoil) c.spoil(tools_);
      const PassResult result = Run({first, c.sheet, last}, jobs);
      tools_ = saved;
      EXPECT_EQ(result.status, PassStatus::Failed);
      EXPECT_FALSE(result.stopped);
      ASSERT_EQ(result.rows.size(), 9u) << ErrorsOf(result);
      const PhotoRow& failed = result.rows[4];
      EXPECT_EQ(failed.outcome, PhotoOutcome::SheetFailed);
      EXPECT_EQ(failed.sheet, Name(c.sheet));
      EXPECT_FALSE(failed.error.isEmpty());
      if (!c.says.isEmpty()) {
        EXPECT_EQ(failed.error, c.says);
      }
      EXPECT_EQ(result.errors,
                std::vector<QString>{Name(c.sheet) + QStringLiteral("：") + failed.error});
      EXPECT_EQ(result.notDone, (std::vector<SheetLeft>{{Name(c.sheet), 0}}));
      // The sheets before and after it, whole.
      for (const std::size_t row : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u}) {
        EXPECT_EQ(result.rows[row].outcome, PhotoOutcome::Written) << row;
      }
      const std::map<QString, QByteArray> files = TakePhotoFiles();
      EXPECT_EQ(files.size(), 8u);
      EXPECT_EQ(files.count(QStringLiteral("2001.jpg")), 1u);
      EXPECT_EQ(files.count(QStringLiteral("3001.jpg")), 0u);
      EXPECT_TRUE(PassSummary(result, false)
                      .endsWith(QStringLiteral("\n1 张纸没有处理完：") + Name(c.sheet) +
                                QStringLiteral("。")));
    }
  }
}

TEST_F(PassAtScaleTest, ASheetFailingAtAPhotoKeepsThePhotosBeforeItAndSaysWhere) {
  // Head rules every print meets, but for the one the measurer fails on.
  settings_.rules.head.crown = RuleRange{0.0, 10000.0};
  int calls = 0;
  tools_.measureHead = [&](const QImage& print) {
    if (++calls == 6) throw Error(QStringLiteral("不能读人脸检测文件 x"));
    HeadMeasure head;
    head.Faces = 1;
    head.FaceLeft = print.width() * 0.3;
    head.FaceRight = print.width() * 0.7;
    head.Crown = print.height() * 0.2;
    head.Chin = print.height() * 0.7;
    head.EyeLine = print.height() * 0.45;
    return head;
  };
  const std::vector<std::string> sheets = WriteSheets(3);
  // One job: the prints are measured one sheet after another, so the sixth
  // is the second sheet's second.
  const PassResult result = Run(sheets, 1);
  ASSERT_EQ(result.rows.size(), 4u + 2 + 4) << ErrorsOf(result);
  EXPECT_EQ(result.rows[4].outcome, PhotoOutcome::Written);
  const PhotoRow& failed = result.rows[5];
  EXPECT_EQ(failed.outcome, PhotoOutcome::SheetFailed);
  EXPECT_EQ(failed.position, 2u);
  EXPECT_EQ(failed.count, 4u);
  EXPECT_EQ(failed.error, QStringLiteral("不能读人脸检测文件 x"));
  EXPECT_EQ(result.notDone, (std::vector<SheetLeft>{{Name(sheets[1]), 2}}));
  EXPECT_EQ(PassSummary(result, false).split(QLatin1Char('\n')).back(),
            QStringLiteral("1 张纸没有处理完：") + Name(sheets[1]) +
                QStringLiteral("（第 2 张相片起）。"));
  const std::map<QString, QByteArray> files = TakePhotoFiles();
  EXPECT_EQ(files.size(), 4u + 1 + 2);
  EXPECT_EQ(files.count(QStringLiteral("2003.jpg")), 1u);
  EXPECT_EQ(files.count(QStringLiteral("2001.jpg")), 0u);
  EXPECT_EQ(files.count(QStringLiteral("3002.jpg")), 1u);
}

TEST_F(PassAtScaleTest, AModuleThatCannotBeLoadedStopsThePassAtTheFirstSheetRead) {
  std::vector<std::string> sheets = WriteSheets(2);
  sheets.insert(sheets.begin(), folder_.WorkFile("gone.bmp").toStdString());
  for (const std::size_t jobs : {1u, 3u}) {
    SCOPED_TRACE(jobs);
    tools_.loadModules = [] {
      throw Error(QStringLiteral("不能载入模块 /p/zubrelt_photo_finder.so"));
    };
    const PassResult result = Run(sheets, jobs);
    EXPECT_EQ(result.status, PassStatus::Failed);
    EXPECT_TRUE(result.stopped);
    // The missing sheet is its own fault, found before the module is asked.
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].outcome, PhotoOutcome::SheetFailed);
    ASSERT_EQ(result.errors.size(), 2u);
    EXPECT_TRUE(result.errors[0].startsWith(Name(sheets[0]) + QStringLiteral("：")));
    EXPECT_EQ(result.errors[1],
              Name(sheets[1]) + QStringLiteral("：不能载入模块 /p/zubrelt_photo_finder.so"));
    EXPECT_EQ(
        result.notDone,
        (std::vector<SheetLeft>{{Name(sheets[0]), 0}, {Name(sheets[1]), 0}, {Name(sheets[2]), 0}}));
    EXPECT_TRUE(TakePhotoFiles().empty());
  }
}

TEST_F(PassAtScaleTest, AFullDiskSaysSoStopsAndNamesWhatWasNotWritten) {
  const std::vector<std::string> sheets = WriteSheets(3);
  const QString third = folder_.PhotoDir() + QStringLiteral("1004.jpg");
  const struct {
    const char* what;
    WriteStage stage;
    int error;
    QString says;
  } cases[] = {
      {.what = "no space left while writing",
       .stage = WriteStage::Write,
       .error = ENOSPC,
       .says =
           QStringLiteral("磁盘已满，不能写入 ") + third + QStringLiteral("，不再写别的相片。")},
      {.what = "the quota full at the flush",
       .stage = WriteStage::Flush,
       .error = EDQUOT,
       .says =
           QStringLiteral("磁盘已满，不能写入 ") + third + QStringLiteral("，不再写别的相片。")},
      {.what = "another failure keeps its words",
       .stage = WriteStage::Create,
       .error = EACCES,
       .says = QStringLiteral("不能创建文件 ") + third},
  };
  for (const auto& c : cases) {
    for (const std::size_t jobs : {1u, 3u}) {
      SCOPED_TRACE(std::string(c.what) + ", jobs " + std::to_string(jobs));
      PassResult result;
      {
        const FaultScope full([&](WriteStage stage, const std::string& target) {
          return stage == c.stage &&
                         QString::fromStdString(target).endsWith(QStringLiteral("/1004.jpg"))
                     ? c.error
                     : 0;
        });
        result = Run(sheets, jobs);
      }
      EXPECT_EQ(result.status, PassStatus::Failed);
      EXPECT_TRUE(result.stopped);
      ASSERT_EQ(result.rows.size(), 3u);
      EXPECT_EQ(result.rows[2].outcome, PhotoOutcome::WriteFailed);
      EXPECT_EQ(result.rows[2].error, c.says);
      EXPECT_EQ(result.errors,
                std::vector<QString>{Name(sheets[0]) + QStringLiteral("：") + c.says});
      EXPECT_EQ(result.notDone,
                (std::vector<SheetLeft>{
                    {Name(sheets[0]), 3}, {Name(sheets[1]), 0}, {Name(sheets[2]), 0}}));
      // What was written before stays, whole; nothing is left half written.
      const std::map<QString, QByteArray> files = TakePhotoFiles();
      EXPECT_EQ(files.size(), 2u);
      EXPECT_EQ(files.count(QStringLiteral("1003.jpg")), 1u);
      EXPECT_EQ(files.count(QStringLiteral("1001.jpg")), 1u);
    }
  }
}

TEST(PassDisk, AFullDiskIsToldApartButReadsAsTheSaveAlwaysSaid) {
  ProgramFolder folder;
  ASSERT_TRUE(QDir().mkpath(folder.PhotoDir()));
  const QByteArray jpeg = EncodeJpeg(MakeTestPicture(30, 40), 80);
  for (const int error : {ENOSPC, EDQUOT}) {
    SCOPED_TRACE(error);
    const FaultScope full([&](WriteStage stage, const std::string&) {
      return stage == WriteStage::Write ? error : 0;
    });
    try {
      WritePhotoFile(jpeg, folder.PhotoFile("1001").toLocal8Bit());
      ADD_FAILURE() << "the write went through";
    } catch (const DiskFullError& disk) {
      // The window and the board show it as any failed save.
      EXPECT_EQ(disk.text(), QStringLiteral("不能创建文件 ") + folder.PhotoFile("1001"));
    }
    EXPECT_TRUE(EntriesOf(folder.PhotoDir()).isEmpty());
  }
}

}  // namespace
}  // namespace zubrelt::test
