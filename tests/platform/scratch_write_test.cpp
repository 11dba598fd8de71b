/*
 * Runs two replacement tests under both Durability values, so the durable mode is the yardstick
 * for the scratch one. The first replaces a file in one call to WriteFileAtomic; the second takes
 * an AtomicFileWriter from construction to Commit with an error injected at one stage. Both start
 * from an existing file and end by comparing its bytes and the folder listing, where a leftover
 * temporary would be a second entry.
 */
#include "platform/files.h"

#include <cerrno>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "support/fault_scope.h"
#include "support/test_support.h"

// The preview is written as scratch: not flushed to the disk, and nothing
// else given up. A reader still finds the old file or the new one whole, the
// permission bits stay, and a failure at any stage leaves the old file and no
// temporary behind, exactly as for a durable file.

namespace zubrelt {
namespace {

using test::FaultScope;

mode_t ModeOf(const QString& path) {
  struct stat info;
  // The 0 returned on failure cannot match the 0640 expected below.
  if (stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

QStringList Entries(const QTemporaryDir& dir) {
  return QDir(dir.path())
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class ScratchWriteTest : public ::testing::TestWithParam<Durability> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path() const { return dir_.filePath(QStringLiteral("tempyy.jpg")); }
  std::string FsPath() const { return QFile::encodeName(Path()).toStdString(); }

  QTemporaryDir dir_;
};

TEST_P(ScratchWriteTest, ReplacesTheFileWholeAndKeepsItsMode) {
  test::WriteFileBytes(Path(), QByteArray("old preview"));
  ASSERT_EQ(chmod(QFile::encodeName(Path()).constData(), 0640), 0);
  QByteArray bytes;
  // Since 13 is odd, the low byte runs through all 256 values before it repeats, which makes lost
  // or shifted pieces visible.
  for (int i = 0; i < 200000; ++i) bytes.append(static_cast<char>(i * 13));

  WriteFileAtomic(FsPath(), bytes, GetParam());

  EXPECT_EQ(test::ReadFileBytes(Path()), bytes);
  EXPECT_EQ(ModeOf(Path()), mode_t{0640});
  EXPECT_EQ(Entries(dir_), QStringList{QStringLiteral("tempyy.jpg")});
}

TEST_P(ScratchWriteTest, FailureAtAnyStageLeavesTheOldFile) {
  const QByteArray old("old preview");
  for (const WriteStage stage :
       {WriteStage::Create, WriteStage::Write, WriteStage::Flush, WriteStage::Rename}) {
    test::WriteFileBytes(Path(), old);
    // The injector is in place before the writer is constructed, so a fault at Create is caught as
    // well.
    FaultScope fault([stage](WriteStage at, const std::string&) { return at == stage ? EIO : 0; });
    try {
      // The writer lives inside the try block, so it is destroyed before the handler runs and its
      // temporary must be gone by the listing check.
      AtomicFileWriter writer(FsPath(), GetParam());
      writer.Write(QByteArray("new preview"));
      writer.Commit();
      // This does not leave the test, so the later stages are still tried.
      ADD_FAILURE() << "no failure at stage " << static_cast<int>(stage);
    } catch (const WriteFailure& failure) {
      EXPECT_EQ(failure.stage(), stage);
      EXPECT_EQ(failure.error(), EIO);
    }
    EXPECT_EQ(test::ReadFileBytes(Path()), old) << static_cast<int>(stage);
    EXPECT_EQ(Entries(dir_), QStringList{QStringLiteral("tempyy.jpg")}) << static_cast<int>(stage);
  }
}

INSTANTIATE_TEST_SUITE_P(Both, ScratchWriteTest,
                         ::testing::Values(Durability::Scratch, Durability::Durable),
                         [](const ::testing::TestParamInfo<Durability>& tested) {
                           return std::string(tested.param == Durability::Scratch ? "scratch"
                                                                                  : "durable");
                         });

}  // namespace
}  // namespace zubrelt
