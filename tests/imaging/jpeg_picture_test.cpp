/*
 * Checks a JPEG picture class against real files in a temporary folder, byte for byte. A picture
 * gets its content in two ways: loading brings file data that is decoded when the image is first
 * asked for, while assigning brings pixels that are encoded on saving or compressing. The tests
 * follow both paths and count decodes to see when that work is done. The failure tests check that
 * an error carries the right text and that the picture, or the file already on disk, stays as it
 * was.
 */
#include "imaging/jpeg_picture.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "imaging/jpeg_codec.h"
#include "platform/error.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace zubrelt {
namespace {

using test::CjpegOracle;
using test::MakeTestPicture;
using test::ReadFileBytes;
using test::WriteFileBytes;

// When nothing is thrown the placeholder text comes back, so a missing error shows as a plain text
// mismatch in the caller's check. Exceptions of another type pass through and fail the test in
// gtest itself.
QString ErrorTextOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.text();
  }
  return QStringLiteral("<no error>");
}

class JpegPictureTest : public ::testing::Test {
 protected:
  // The injector is installed through a free function and would outlive the test that set it.
  // TearDown runs after a failed ASSERT too, so the next test starts without faults.
  void TearDown() override { SetWriteFaultInjector(nullptr); }

  QString Path(const QString& name) const { return dir_.filePath(name); }
  static std::string Fs(const QString& path) { return path.toStdString(); }
  // Hidden entries are listed as well, so a leftover temporary file whose name starts with a point
  // would still show.
  QStringList Entries() const {
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QTemporaryDir dir_;
};

TEST_F(JpegPictureTest, LoadKeepsTheFileByteForByteAndSavesItUnchanged) {
  // Trailing bytes after the end-of-image marker belong to the data too.
  const QByteArray file = EncodeJpeg(MakeTestPicture(37, 23), 60) + QByteArray("trailing junk");
  WriteFileBytes(Path(QStringLiteral("in.jpg")), file);

  JpegPicture jpeg;
  jpeg.LoadFromFile(Fs(Path(QStringLiteral("in.jpg"))), QStringLiteral("in.jpg"));
  EXPECT_EQ(jpeg.Data(), file);
  EXPECT_EQ(jpeg.Width(), 37);
  EXPECT_EQ(jpeg.Height(), 23);
  EXPECT_FALSE(jpeg.Empty());

  // Drawing does not touch the data, and saving writes it without encoding
  // again, whatever the quality says.
  jpeg.SetQuality(5);
  EXPECT_EQ(jpeg.Picture().size(), QSize(37, 23));
  jpeg.SaveToFile(Fs(Path(QStringLiteral("out.jpg"))), QStringLiteral("out.jpg"));
  EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("out.jpg"))), file);
  EXPECT_EQ(jpeg.Data(), file);
}

TEST_F(JpegPictureTest, PictureDecodesOnceAndKeepsTheResult) {
  const QByteArray bytes = EncodeJpeg(MakeTestPicture(20, 30), 80);
  JpegPicture jpeg;
  jpeg.LoadFromBytes(bytes);
  // The counter is compared as a difference, so earlier decodes do not matter. It is checked
  // before DecodeJpeg runs below, which keeps that call out of the sum.
  const int before = JpegDecodeCount();
  const QImage first = jpeg.Picture();
  const QImage second = jpeg.Picture();
  EXPECT_EQ(JpegDecodeCount(), before + 1);
  EXPECT_EQ(first, DecodeJpeg(bytes));
  EXPECT_EQ(second, first);
}

TEST_F(JpegPictureTest, AFailedDecodeKeepsNothingAndIsTriedAgain) {
  // A header that loads but claims a size the decoder refuses.
  QByteArray bytes = EncodeJpeg(MakeTestPicture(8, 8), 50);
  // From the marker on, bytes 2 and 3 hold the segment's length and byte 4 the precision; height
  // follows at 5 and width at 7, high byte first, so 0xEA 0x60 reads as 60000. The assertion
  // guards the writes: indexOf gives -1 when the marker is absent, and they would then land on
  // other bytes.
  const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(sof, 0);
  bytes[sof + 5] = static_cast<char>(0xEA);  // height 60000
  bytes[sof + 6] = static_cast<char>(0x60);
  bytes[sof + 7] = static_cast<char>(0xEA);  // width 60000
  bytes[sof + 8] = static_cast<char>(0x60);

  JpegPicture jpeg;
  jpeg.LoadFromBytes(bytes);
  EXPECT_EQ(jpeg.Width(), 60000);
  const int before = JpegDecodeCount();
  EXPECT_TRUE(ErrorTextOf([&] { jpeg.Picture(); }).startsWith(QStringLiteral("JPEG error #")));
  EXPECT_TRUE(ErrorTextOf([&] { jpeg.Picture(); }).startsWith(QStringLiteral("JPEG error #")));
  EXPECT_EQ(JpegDecodeCount(), before + 2);
  EXPECT_EQ(jpeg.Data(), bytes);
}

TEST_F(JpegPictureTest, AFileThatIsNoJpegFailsAtLoadingAndChangesNothing) {
  const QByteArray good = EncodeJpeg(MakeTestPicture(11, 13), 70);
  QByteArray garbage;
  // The bytes run 3, 94, 185 and so on: the same on each run, and without the 0xFF 0xD8 that
  // begins a JPEG.
  for (int i = 0; i < 200; ++i) garbage.append(static_cast<char>((i * 91 + 3) & 0xff));
  const struct {
    const char* name;
    QByteArray content;
  } cases[] = {
      {"empty", QByteArray()},
      {"bitmap", test::MakeBmp24(MakeTestPicture(9, 9))},
      {"garbage", garbage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JpegPicture jpeg;
    jpeg.LoadFromBytes(good);
    // Taken before the bad load, so the last check of the round can tell whether the old image
    // survived it.
    const QImage shown = jpeg.Picture();
    WriteFileBytes(Path(QStringLiteral("bad.jpg")), c.content);

    const QString text = ErrorTextOf(
        [&] { jpeg.LoadFromFile(Fs(Path(QStringLiteral("bad.jpg"))), QStringLiteral("bad.jpg")); });
    EXPECT_TRUE(text.startsWith(QStringLiteral("JPEG error #"))) << text.toStdString();
    EXPECT_EQ(jpeg.Data(), good);
    EXPECT_EQ(jpeg.Width(), 11);
    EXPECT_EQ(jpeg.Height(), 13);
    EXPECT_EQ(jpeg.Picture(), shown);
  }
}

TEST_F(JpegPictureTest, AFileThatCannotBeOpenedIsReportedByItsDisplayName) {
  JpegPicture jpeg;
  const QString text = ErrorTextOf([&] {
    jpeg.LoadFromFile(Fs(Path(QStringLiteral("missing.jpg"))),
                      QStringLiteral("D:\\photos0001.jpg"));
  });
  EXPECT_EQ(text, QStringLiteral("不能打开文件 D:\\photos0001.jpg"));
  EXPECT_TRUE(jpeg.Empty());
}

TEST_F(JpegPictureTest, SavingAnAssignedPictureEncodesItAtTheQualityGiven) {
  QImage crop = MakeTestPicture(144, 192, 4);
  const QImage original = crop.copy();
  JpegPicture jpeg;
  jpeg.LoadFromBytes(EncodeJpeg(MakeTestPicture(8, 8), 50));
  jpeg.SetQuality(0);
  jpeg.Assign(crop);
  EXPECT_TRUE(jpeg.Data().isEmpty()) << "assigning forgets the old data";
  EXPECT_EQ(jpeg.Width(), 144);

  // Later writes to the caller's picture do not reach the kept copy.
  crop.fill(Qt::red);
  EXPECT_EQ(jpeg.Picture(), original);

  jpeg.SaveToFile(Fs(Path(QStringLiteral("tempyy.jpg"))), QStringLiteral("tempyy.jpg"));
  // The expected bytes come from the oracle helper and not from EncodeJpeg, so the encoder is not
  // measured against itself.
  const QByteArray expected = CjpegOracle(original, 0);
  EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("tempyy.jpg"))), expected);
  EXPECT_EQ(jpeg.Data(), expected);
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("tempyy.jpg")}) << "no temporary file left";
}

TEST_F(JpegPictureTest, CompressEncodesOnlyWhenNoDataIsHeld) {
  JpegPicture jpeg;
  jpeg.SetQuality(90);
  jpeg.Assign(MakeTestPicture(17, 9));
  jpeg.Compress();
  const QByteArray first = jpeg.Data();
  EXPECT_EQ(first, EncodeJpeg(MakeTestPicture(17, 9), 90));
  jpeg.SetQuality(10);
  jpeg.Compress();
  EXPECT_EQ(jpeg.Data(), first);
}

TEST_F(JpegPictureTest, AFileThatCannotBeCreatedIsReportedAndNothingIsWritten) {
  JpegPicture jpeg;
  jpeg.Assign(MakeTestPicture(16, 16));
  const QString target = Path(QStringLiteral("no such folder/0001.jpg"));
  const QString text =
      ErrorTextOf([&] { jpeg.SaveToFile(Fs(target), QStringLiteral("0001.jpg")); });
  EXPECT_EQ(text, QStringLiteral("不能创建文件 0001.jpg"));
  EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(JpegPictureTest, AFailedWriteLeavesTheOldFileWhole) {
  const QString target = Path(QStringLiteral("0002.jpg"));
  WriteFileBytes(target, "old photo");
  for (const WriteStage stage : {WriteStage::Write, WriteStage::Flush, WriteStage::Rename}) {
    // The fault is reported at this round's stage alone; 0 lets the other stages pass, so a save
    // can get as far as the rename before it fails.
    SetWriteFaultInjector(
        [stage](WriteStage at, const std::string&) { return at == stage ? 5 : 0; });
    JpegPicture jpeg;
    jpeg.Assign(MakeTestPicture(16, 16));
    EXPECT_EQ(ErrorTextOf([&] { jpeg.SaveToFile(Fs(target), QStringLiteral("0002.jpg")); }),
              QStringLiteral("不能创建文件 0002.jpg"));
    EXPECT_EQ(ReadFileBytes(target), QByteArray("old photo"));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("0002.jpg")});
  }
}

TEST_F(JpegPictureTest, AnEncodingErrorLeavesTheOldFileWhole) {
  const QString target = Path(QStringLiteral("tempyy.jpg"));
  WriteFileBytes(target, "previous preview");
  JpegPicture jpeg;
  // A width of 65501 still fits JPEG's 16-bit size field, so it is the encoder's own limit that
  // has to refuse it.
  jpeg.Assign(QImage(65501, 1, QImage::Format_RGB888));
  const QString text =
      ErrorTextOf([&] { jpeg.SaveToFile(Fs(target), QStringLiteral("tempyy.jpg")); });
  EXPECT_TRUE(text.startsWith(QStringLiteral("JPEG error #"))) << text.toStdString();
  EXPECT_EQ(ReadFileBytes(target), QByteArray("previous preview"));
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("tempyy.jpg")});
}

}  // namespace
}  // namespace zubrelt
