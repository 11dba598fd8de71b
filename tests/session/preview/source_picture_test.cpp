#include "session/preview/source_picture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "imaging/jpeg_codec.h"
#include "platform/error.h"
#include "support/test_support.h"

// A sheet loaded by its own path: the same pixels as the window's start-up
// gets from the same file, BMP or JPEG by the extension in any letter case.

namespace zubrelt::test {
namespace {

TEST(LoadSheetFile, ReadsABitmapOrAJpegByItsExtensionAsStartUpDoes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QImage picture = MakeTestPicture(64, 48, 5);
  const QString bmp = dir.filePath(QStringLiteral("a.Bmp"));
  const QString jpeg = dir.filePath(QStringLiteral("b.JPEG"));
  WriteFileBytes(bmp, MakeBmp24(picture));
  WriteFileBytes(jpeg, EncodeJpeg(picture, 90, 0));

  EXPECT_EQ(LoadSheetFile(bmp.toStdString()).convertToFormat(QImage::Format_RGB888),
            picture.convertToFormat(QImage::Format_RGB888));
  const QImage fromJpeg = LoadSheetFile(jpeg.toStdString());
  EXPECT_EQ(fromJpeg.format(), QImage::Format_RGB888);
  EXPECT_EQ(fromJpeg, LoadSourcePicture({SourceChoice::Kind::JpgSource, jpeg.toLocal8Bit()}));
  EXPECT_EQ(fromJpeg.size(), picture.size());

  // Named as a JPEG, a bitmap inside is not read as one.
  const QString misnamed = dir.filePath(QStringLiteral("c.jpg"));
  WriteFileBytes(misnamed, MakeBmp24(picture));
  EXPECT_THROW(LoadSheetFile(misnamed.toStdString()), Error);
  EXPECT_THROW(LoadSheetFile(dir.filePath(QStringLiteral("d.png")).toStdString()), Error);
  EXPECT_THROW(LoadSheetFile(dir.filePath(QStringLiteral("none.bmp")).toStdString()), Error);
}

}  // namespace
}  // namespace zubrelt::test
