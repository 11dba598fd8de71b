#include "imaging/bmp_reader.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "support/test_support.h"

// A sheet file is decoded a block of rows at a time rather than read whole
// first. These cases are large enough to span several blocks, so every block
// boundary, the last row's missing padding and a file cut short are met on
// the file path as on the in-memory one.

namespace zubrelt {
namespace {

enum class Layout { kColour24BottomUp, kColour24TopDown, kColour32, kGrey8, kGrey8TopDown };

bool Grey(Layout layout) { return layout == Layout::kGrey8 || layout == Layout::kGrey8TopDown; }

struct FileCase {
  const char* name;
  Layout layout;
  int width;
  int height;
  int cutBytes = 0;  // taken off the end of the file
  bool truncated = false;
};

// 24 bits: 1000 pixels make 3000-byte rows, so one block of about 1 MB holds
// some 350 rows; 8 bits: 2001-pixel rows padded to 2004.
const FileCase kCases[] = {
    {.name = "colour24_bottom_up",
     .layout = Layout::kColour24BottomUp,
     .width = 1000,
     .height = 1100},
    {.name = "colour24_top_down",
     .layout = Layout::kColour24TopDown,
     .width = 1000,
     .height = 1100},
    {.name = "colour32", .layout = Layout::kColour32, .width = 700, .height = 900},
    {.name = "grey8_padded_rows", .layout = Layout::kGrey8, .width = 2001, .height = 1200},
    {.name = "grey8_last_row_without_padding",
     .layout = Layout::kGrey8,
     .width = 2001,
     .height = 1200,
     .cutBytes = 3},
    {.name = "colour24_last_row_without_padding",
     .layout = Layout::kColour24BottomUp,
     .width = 1001,
     .height = 1100,
     .cutBytes = 1},
    {.name = "colour24_cut_in_the_middle",
     .layout = Layout::kColour24BottomUp,
     .width = 1000,
     .height = 1100,
     .cutBytes = 1500000,
     .truncated = true},
    {.name = "grey8_cut_in_the_last_row",
     .layout = Layout::kGrey8,
     .width = 2001,
     .height = 1200,
     .cutBytes = 4,
     .truncated = true},
    {.name = "grey8_top_down", .layout = Layout::kGrey8TopDown, .width = 2001, .height = 1200},
    {.name = "grey8_cut_in_the_middle",
     .layout = Layout::kGrey8,
     .width = 2001,
     .height = 1200,
     .cutBytes = 1300000,
     .truncated = true},
    {.name = "grey8_unpadded_rows", .layout = Layout::kGrey8, .width = 2000, .height = 1200},
};

void Put32(QByteArray& b, qsizetype at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// The picture written in the case's layout; grey files take the green channel.
QByteArray Encode(const QImage& picture, Layout layout) {
  const int w = picture.width();
  const int h = picture.height();
  const int bpp = Grey(layout) ? 8 : layout == Layout::kColour32 ? 32 : 24;
  const qsizetype stride = (qsizetype{w} * bpp + 31) / 32 * 4;
  const qsizetype paletteSize = bpp == 8 ? 256 * 4 : 0;
  const qsizetype offset = 54 + paletteSize;
  QByteArray file(offset + stride * h, '\0');
  file[0] = 'B';
  file[1] = 'M';
  Put32(file, 2, static_cast<std::uint32_t>(file.size()));
  Put32(file, 10, static_cast<std::uint32_t>(offset));
  Put32(file, 14, 40);
  Put32(file, 18, static_cast<std::uint32_t>(w));
  const bool topDown = layout == Layout::kColour24TopDown || layout == Layout::kGrey8TopDown;
  Put32(file, 22, static_cast<std::uint32_t>(topDown ? -h : h));
  file[26] = 1;
  file[28] = static_cast<char>(bpp);
  for (int i = 0; bpp == 8 && i < 256; ++i) {
    file[54 + 4 * i] = file[55 + 4 * i] = file[56 + 4 * i] = static_cast<char>(i);
  }
  for (int fileRow = 0; fileRow < h; ++fileRow) {
    const uchar* src = picture.constScanLine(topDown ? fileRow : h - 1 - fileRow);
    char* dst = file.data() + offset + stride * fileRow;
    for (int x = 0; x < w; ++x) {
      if (bpp == 8) {
        dst[x] = static_cast<char>(src[3 * x + 1]);
        continue;
      }
      char* px = dst + x * (bpp / 8);
      px[0] = static_cast<char>(src[3 * x + 2]);
      px[1] = static_cast<char>(src[3 * x + 1]);
      px[2] = static_cast<char>(src[3 * x + 0]);
    }
  }
  return file;
}

// What the file must decode to, worked out without the decoder: the grey
// files (a palette of the greys in order) stay one byte a pixel.
QImage Expected(const QImage& picture, Layout layout) {
  if (!Grey(layout)) return picture;
  QImage grey(picture.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < grey.height(); ++y) {
    uchar* row = grey.scanLine(y);
    for (int x = 0; x < grey.width(); ++x) row[x] = picture.constScanLine(y)[3 * x + 1];
  }
  return grey;
}

QString ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.text();
  }
  return {};
}

// The case's picture written in its layout to a file, cut as the case says.
struct CaseFile {
  explicit CaseFile(const FileCase& c)
      : picture(test::MakeTestPicture(c.width, c.height, 7)), bytes(Encode(picture, c.layout)) {
    bytes.chop(c.cutBytes);
    const QString path = dir.filePath(QStringLiteral("tempyy.bmp"));
    test::WriteFileBytes(path, bytes);
    fsPath = QFile::encodeName(path).toStdString();
  }
  QTemporaryDir dir;
  QImage picture;
  QByteArray bytes;
  std::string fsPath;
};

class BmpFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(BmpFileTest, FileDecodesAsTheSameBytesInMemory) {
  const FileCase& c = GetParam();
  const CaseFile file(c);
  ASSERT_TRUE(file.dir.isValid());
  const QImage& picture = file.picture;
  const QByteArray& bytes = file.bytes;
  const std::string& fsPath = file.fsPath;

  if (c.truncated) {
    EXPECT_EQ(ErrorOf([&] { LoadBmpFile(fsPath, QStringLiteral("tempyy.bmp")); }),
              QStringLiteral("读流发生错误"));
    EXPECT_EQ(ErrorOf([&] { DecodeBmp(bytes); }), QStringLiteral("读流发生错误"));
    return;
  }
  const QImage fromFile = LoadBmpFile(fsPath, QStringLiteral("tempyy.bmp"));
  ASSERT_EQ(fromFile.format(), Expected(picture, c.layout).format());
  EXPECT_EQ(fromFile, Expected(picture, c.layout));
  EXPECT_EQ(fromFile, DecodeBmp(bytes));
}

// In two steps, as a start-up takes a sheet: rows read from the file before
// the whole is decoded are the rows the whole decodes to.
TEST_P(BmpFileTest, RowsReadBeforeTheWholeAreItsRows) {
  const FileCase& c = GetParam();
  const CaseFile written(c);
  ASSERT_TRUE(written.dir.isValid());
  const QImage& picture = written.picture;
  const std::string& fsPath = written.fsPath;
  if (c.truncated) {
    // Refused as the headers are read, before any pixel is decoded.
    EXPECT_EQ(ErrorOf([&] { BmpFile::Open(fsPath, QStringLiteral("tempyy.bmp")); }),
              QStringLiteral("读流发生错误"));
    return;
  }
  const QImage expected = Expected(picture, c.layout);
  BmpFile file = BmpFile::Open(fsPath, QStringLiteral("tempyy.bmp"));
  ASSERT_TRUE(file.ReadsRows());
  ASSERT_EQ(file.Picture().size(), expected.size());
  ASSERT_EQ(file.Picture().format(), expected.format());
  const auto rowBytes = static_cast<std::size_t>(expected.width()) *
                        (expected.format() == QImage::Format_Grayscale8 ? 1 : 3);
  std::vector<uchar> row(rowBytes);
  const std::size_t depth = rowBytes / static_cast<std::size_t>(expected.width());
  for (const int y : {0, c.height / 2, c.height - 1}) {
    file.ReadRow(y, row.data());
    EXPECT_EQ(std::memcmp(row.data(), expected.constScanLine(y), rowBytes), 0) << "row " << y;
    // The middle third alone.
    const int first = c.width / 3;
    const int count = c.width / 3;
    file.ReadRow(y, first, count, row.data());
    EXPECT_EQ(std::memcmp(row.data(), expected.constScanLine(y) + first * depth, count * depth), 0)
        << "span of row " << y;
  }
  file.DecodeAll();
  EXPECT_EQ(file.Picture(), expected);
}

// The file cut short after its headers were read (the records application
// writing a new sheet meanwhile): the rest is refused, not read past its end.
TEST(BmpFileInSteps, AFileCutShortAfterItsHeadersIsRefusedWhenItsPixelsAreRead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray bytes = Encode(test::MakeTestPicture(1000, 1100, 7), Layout::kColour24BottomUp);
  const QString path = dir.filePath(QStringLiteral("tempyy.bmp"));
  test::WriteFileBytes(path, bytes);
  BmpFile file = BmpFile::Open(QFile::encodeName(path).toStdString(), QStringLiteral("tempyy.bmp"));
  ASSERT_TRUE(QFile::resize(path, bytes.size() / 2));
  std::vector<uchar> row(3000);
  // Row 0 is the file's last: gone.
  EXPECT_EQ(ErrorOf([&] { file.ReadRow(0, row.data()); }), QStringLiteral("读流发生错误"));
  EXPECT_EQ(ErrorOf([&] { file.DecodeAll(); }), QStringLiteral("读流发生错误"));
  // White, whatever the memory held before.
  QImage white(1000, 1100, QImage::Format_RGB888);
  white.fill(Qt::white);
  EXPECT_EQ(file.Picture(), white);
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpFileTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FileCase>& tested) {
                           return std::string(tested.param.name);
                         });

}  // namespace
}  // namespace zubrelt
