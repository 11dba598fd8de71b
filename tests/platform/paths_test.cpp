/*
 * Checks the path helpers: where the running program lives, how a path is cut to its folder, how
 * GBK bytes with backslashes become a file system path, and which paths count as existing files.
 * The program tests compare with what Qt reports for the test binary itself, so they do not depend
 * on where it was built. The existence tests make real entries in a temporary folder, and the last
 * one passes the result of ToFsPath on to FileExists.
 */
#include "platform/paths.h"

#include <string>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/test_support.h"

namespace zubrelt {
namespace {

TEST(Paths, ProgramPathIsTheRunningBinary) {
  const QByteArray path = ProgramPath();
  // The canonical path has symbolic links resolved, so ProgramPath must give the real file even
  // when the binary was started through a link.
  EXPECT_EQ(QString::fromUtf8(path),
            QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

TEST(Paths, ProgramFolderIsTheRealFolderInFullWithSeparator) {
  // canonicalPath ends without a separator, so one is added for the comparison.
  const QString realFolder =
      QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath() + QLatin1Char('/');
  EXPECT_EQ(QString::fromUtf8(ProgramFolder()), realFolder);
}

TEST(Paths, ProgramDirIsTheFolderWithSeparatorCutTo80Bytes) {
  const QByteArray path = ProgramPath();
  const QByteArray dir = ProgramDir();
  // The + 1 keeps the separator itself: "/a/b/prog" gives "/a/b/".
  const QByteArray folder = path.left(path.lastIndexOf('/') + 1);
  EXPECT_EQ(dir, folder.left(80));
  EXPECT_EQ(dir, ProgramFolder().left(80));
  ASSERT_FALSE(dir.isEmpty());
  EXPECT_LE(dir.size(), 80);
  // A folder longer than 80 bytes loses its closing separator in the cut, so the ending is checked
  // only when the whole folder fits.
  if (folder.size() <= 80) {
    EXPECT_TRUE(dir.endsWith('/'));
  }
}

struct FsCase {
  const char* name;
  QByteArray gbk;
  // Raw bytes and not a QString, so that a case can expect bytes that are not valid UTF-8.
  std::string expected;
};

// A path with no separator has an empty folder, not ".", and a path that ends in one is its own
// folder.
TEST(Paths, FolderOfKeepsEverythingUpToTheLastSeparator) {
  const struct {
    std::string path;
    std::string folder;
  } cases[] = {
      {.path = "/opt/zubrelt/sysx/xjpara.ini", .folder = "/opt/zubrelt/sysx/"},
      {.path = "photos/1001.jpg", .folder = "photos/"},
      {.path = "/zubrelt", .folder = "/"},
      {.path = "/opt/zubrelt/", .folder = "/opt/zubrelt/"},
      {.path = "tempyy.jpg", .folder = ""},
      {.path = "", .folder = ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

TEST(Paths, ToFsPathMapsSeparatorsAndGbk) {
  // The test process runs in a UTF-8 (or plain C) locale.
  const FsCase cases[] = {
      {.name = "separators",
       .gbk = QByteArray("D:\\photos\\1001.jpg"),
       .expected = "D:/photos/1001.jpg"},
      {.name = "chinese",
       .gbk = QByteArray("\\\xd5\xd5\xc6\xac\\\xcd\xf5.jpg"),
       .expected = "/照片/王.jpg"},
      // 0x81 0x5C is one character whose second byte is a backslash.
      {.name = "trail byte 0x5C",
       .gbk = QByteArray("a\x81\x5c"
                         "b\\c"),
       .expected = "a乗b/c"},
      // Bytes that are no GBK pass through as they are.
      {.name = "stray byte",
       .gbk = QByteArray("x\xff"
                         "y\\z"),
       .expected = "x\xff"
                   "y/z"},
      {.name = "cut character", .gbk = QByteArray("/tmp/\xcd\xf5\xd0"), .expected = "/tmp/王\xd0"},
      {.name = "empty", .gbk = QByteArray(), .expected = ""},
  };
  for (const FsCase& c : cases) {
    EXPECT_EQ(ToFsPath(c.gbk), c.expected) << c.name;
  }
}

TEST(Paths, FsPathForDisplayShowsUtf8AndMarksBrokenBytes) {
  EXPECT_EQ(FsPathForDisplay("/tmp/照片/x.ini"), QStringLiteral("/tmp/照片/x.ini"));
  // The byte 0xFF never occurs in UTF-8, so it must show as one replacement character.
  EXPECT_EQ(FsPathForDisplay("/tmp/\xff"),
            QStringLiteral("/tmp/") + QChar(QChar::ReplacementCharacter));
}

TEST(Paths, FileExistsOnlyForRegularFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("tempyy.bmp"));
  test::WriteFileBytes(file, QByteArray("BM"));
  // A folder with a picture's extension shows that the kind of entry decides, not its name.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.bmp")));

  EXPECT_TRUE(FileExists(file.toStdString()));
  EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("folder.bmp")).toStdString()));
  EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("missing.bmp")).toStdString()));
  EXPECT_FALSE(FileExists(std::string()));
}

TEST(Paths, FileExistsFindsAGbkNamedFileThroughToFsPath) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  test::WriteFileBytes(dir.filePath(QStringLiteral("照片.jpg")), QByteArray("x"));
  // The file was created under its Unicode name and is looked up by the GBK bytes of that name
  // after a backslash, so it is found only if both are converted. The temporary folder's own path
  // goes through the same conversion, which leaves plain ASCII as it is.
  const QByteArray gbkPath = dir.path().toUtf8() + "\\\xd5\xd5\xc6\xac.jpg";
  EXPECT_TRUE(FileExists(ToFsPath(gbkPath)));
}

}  // namespace
}  // namespace zubrelt
