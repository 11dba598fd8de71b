/*
 * Exercises whole-file replacement through a temporary file, both with the one-call
 * WriteFileAtomic and with an AtomicFileWriter driven step by step. The parameterised tests run
 * under both Durability values, so the two modes are held to the same expectations. Failures come
 * from a FaultScope callback that returns an errno for a chosen stage, or from real obstacles such
 * as a missing folder, and surface as a WriteFailure carrying stage and error. Many tests also
 * compare the folder listing, because a leftover temporary shows up there as an extra entry.
 */
#include "platform/files.h"

#include <cerrno>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "support/fault_scope.h"
#include "support/test_support.h"

namespace zubrelt {
namespace {

// Removes the fault injector again whatever the test does.
using test::FaultScope;

mode_t ModeOf(const QString& path) {
  struct stat info;
  // A failed stat gives 0, so a missing file shows up as a mode mismatch in the caller's
  // expectation. The mask 07777 drops the file type and keeps the permission bits together with
  // setuid, setgid and sticky.
  if (stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

mode_t CurrentUmask() {
  // The mask can be read only by setting it, so a passing value goes in and the old one is put
  // back at once. It belongs to the whole process: a file created by another thread between the
  // two calls would get 022.
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

QStringList Entries(const QTemporaryDir& dir) {
  // Hidden is needed so that a temporary with a leading dot is counted too.
  return QDir(dir.path())
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Every replacement, durable (flushed to the disk: the settings, a photo) or
// scratch (not flushed: the preview), leaves a reader the old file or the new
// one whole, keeps the permission bits, and on a failure at any stage the old
// file and no temporary behind.
class AtomicWriteTest : public ::testing::TestWithParam<Durability> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  std::string FsPath(const char* name) const { return Path(name).toStdString(); }

  // gtest builds a new fixture for each test, so the folder starts empty, and it is deleted with
  // its contents when the fixture goes.
  QTemporaryDir dir_;
};

TEST_P(AtomicWriteTest, NewFileGetsBytesAndDefaultMode) {
  // The length is given because the bytes hold a NUL; without it the array would end after "a".
  const QByteArray bytes("a\0b\r\nc", 6);
  WriteFileAtomic(FsPath("new.ini"), bytes, GetParam());
  EXPECT_EQ(test::ReadFileBytes(Path("new.ini")), bytes);
  // With a umask of 022 this is 0644.
  EXPECT_EQ(ModeOf(Path("new.ini")), 0666 & ~CurrentUmask());
  EXPECT_EQ(Entries(dir_), QStringList{QStringLiteral("new.ini")});
}

TEST_P(AtomicWriteTest, ReplacementKeepsThePermissionBits) {
  test::WriteFileBytes(Path("x.ini"), QByteArray("old"));
  // Under a umask of 022 a new file would get 0644, so 0640 tells a kept mode from a default one.
  ASSERT_EQ(chmod(FsPath("x.ini").c_str(), 0640), 0);
  WriteFileAtomic(FsPath("x.ini"), QByteArray("new contents"), GetParam());
  EXPECT_EQ(test::ReadFileBytes(Path("x.ini")), QByteArray("new contents"));
  EXPECT_EQ(ModeOf(Path("x.ini")), 0640u);
  EXPECT_EQ(Entries(dir_), QStringList{QStringLiteral("x.ini")});
}

TEST_P(AtomicWriteTest, EmptyContentsEmptyTheFile) {
  test::WriteFileBytes(Path("x.ini"), QByteArray("old"));
  WriteFileAtomic(FsPath("x.ini"), QByteArray(), GetParam());
  // Existence is checked on its own because QFileInfo also reports size 0 for a missing file.
  EXPECT_TRUE(QFileInfo::exists(Path("x.ini")));
  EXPECT_EQ(QFileInfo(Path("x.ini")).size(), 0);
}

TEST_P(AtomicWriteTest, InjectedFaultAtEachStageLeavesTheOldFileAndNoTemporary) {
  // Flush is in the list for both modes, so a scratch write must report that stage to the injector
  // as well.
  const WriteStage stages[] = {WriteStage::Create, WriteStage::Write, WriteStage::Flush,
                               WriteStage::Rename};
  const QByteArray old("[rotat]\r\nis3to4=1\r\n");
  for (const WriteStage stage : stages) {
    test::WriteFileBytes(Path("x.ini"), old);
    std::string seenTarget;
    FaultScope fault([&](WriteStage at, const std::string& target) {
      // The callback runs at each stage reached, and the last name it saw is kept. It must be the
      // target's path, not the temporary's.
      seenTarget = target;
      return at == stage ? ENOSPC : 0;
    });
    try {
      WriteFileAtomic(FsPath("x.ini"), QByteArray("changed"), GetParam());
      // ADD_FAILURE records the failure and lets the loop go on to the remaining stages, where
      // FAIL would leave the test.
      ADD_FAILURE() << "no failure at stage " << static_cast<int>(stage);
    } catch (const WriteFailure& failure) {
      EXPECT_EQ(failure.stage(), stage);
      EXPECT_EQ(failure.error(), ENOSPC);
    }
    EXPECT_EQ(seenTarget, FsPath("x.ini"));
    EXPECT_EQ(test::ReadFileBytes(Path("x.ini")), old) << static_cast<int>(stage);
    EXPECT_EQ(Entries(dir_), QStringList{QStringLiteral("x.ini")}) << static_cast<int>(stage);
  }
}

TEST_P(AtomicWriteTest, MissingFolderFailsAtCreate) {
  try {
    // Nothing creates sysx, and the empty listing afterwards shows that the writer does not make
    // it either.
    WriteFileAtomic(FsPath("sysx/xjpara.ini"), QByteArray("x"), GetParam());
    FAIL() << "write into a missing folder succeeded";
  } catch (const WriteFailure& failure) {
    EXPECT_EQ(failure.stage(), WriteStage::Create);
    EXPECT_EQ(failure.error(), ENOENT);
  }
  EXPECT_TRUE(Entries(dir_).isEmpty());
}

TEST_P(AtomicWriteTest, FolderInTheTargetsPlaceIsLeftAlone) {
  // The inner folder makes x.ini a folder with contents. The error is expected only at Rename,
  // when the temporary already exists, so the listing below also proves its removal.
  ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("x.ini/inner")));
  try {
    WriteFileAtomic(FsPath("x.ini"), QByteArray("x"), GetParam());
    FAIL() << "a folder was replaced";
  } catch (const WriteFailure& failure) {
    EXPECT_EQ(failure.stage(), WriteStage::Rename);
    EXPECT_EQ(failure.error(), EISDIR);
  }
  EXPECT_TRUE(QFileInfo(Path("x.ini/inner")).isDir());
  EXPECT_EQ(Entries(dir_), QStringList{QStringLiteral("x.ini")});
}

TEST_P(AtomicWriteTest, UncommittedWriterRemovesItsTemporary) {
  test::WriteFileBytes(Path("x.ini"), QByteArray("old"));
  {
    AtomicFileWriter writer(FsPath("x.ini"), GetParam());
    writer.Write(QByteArray("half"));
    // The two entries are the old file and the temporary beside it; leaving the block destroys the
    // writer without a Commit.
    EXPECT_EQ(Entries(dir_).size(), 2);
  }
  EXPECT_EQ(Entries(dir_), QStringList{QStringLiteral("x.ini")});
  EXPECT_EQ(test::ReadFileBytes(Path("x.ini")), QByteArray("old"));
}

// A version written over before its commit places only the last bytes,
// longer or shorter than the first, in the one temporary file.
TEST_P(AtomicWriteTest, RewriteReplacesAllThatWasWritten) {
  test::WriteFileBytes(Path("x.ini"), QByteArray("old"));
  AtomicFileWriter writer(FsPath("x.ini"), GetParam());
  writer.Write(QByteArray("[position]\r\nmex1=120\r\n"));
  writer.Rewrite(QByteArray("[position]\r\nmex1=1200000\r\n"));
  // The contents go from 22 to 26 to 9 bytes. If the temporary were not cut on this last step, 17
  // bytes of the longer version would follow "[rotat]\r\n".
  writer.Rewrite(QByteArray("[rotat]\r\n"));
  EXPECT_EQ(Entries(dir_).size(), 2);
  writer.Commit();
  EXPECT_EQ(test::ReadFileBytes(Path("x.ini")), QByteArray("[rotat]\r\n"));
  EXPECT_EQ(Entries(dir_), QStringList{QStringLiteral("x.ini")});
}

// To the fault seam a rewrite is a new file created and written; a fault it
// reports leaves what was written before to be committed.
TEST_P(AtomicWriteTest, AFaultReportedAtARewriteLeavesTheWriterAsItWas) {
  for (const WriteStage stage : {WriteStage::Create, WriteStage::Write}) {
    test::WriteFileBytes(Path("x.ini"), QByteArray("old"));
    AtomicFileWriter writer(FsPath("x.ini"), GetParam());
    writer.Write(QByteArray("first"));
    {
      // The injector is installed after the first Write and removed before Commit, so only Rewrite
      // can meet the fault.
      FaultScope fault([&](WriteStage at, const std::string&) { return at == stage ? EIO : 0; });
      try {
        writer.Rewrite(QByteArray("second"));
        ADD_FAILURE() << "no failure at stage " << static_cast<int>(stage);
      } catch (const WriteFailure& failure) {
        EXPECT_EQ(failure.stage(), stage);
        EXPECT_EQ(failure.error(), EIO);
      }
    }
    EXPECT_TRUE(writer.Open());
    writer.Commit();
    EXPECT_EQ(test::ReadFileBytes(Path("x.ini")), QByteArray("first")) << static_cast<int>(stage);
    EXPECT_EQ(Entries(dir_), QStringList{QStringLiteral("x.ini")});
  }
}

TEST_P(AtomicWriteTest, WritesThroughASymbolicLink) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("real")));
  test::WriteFileBytes(Path("real/x.ini"), QByteArray("old"));
  ASSERT_TRUE(QFile::link(Path("real/x.ini"), Path("link.ini")));
  // A rename onto link.ini itself would put a regular file in place of the link and leave
  // real/x.ini old; both are checked.
  WriteFileAtomic(FsPath("link.ini"), QByteArray("new"), GetParam());
  EXPECT_TRUE(QFileInfo(Path("link.ini")).isSymLink());
  EXPECT_EQ(test::ReadFileBytes(Path("real/x.ini")), QByteArray("new"));
}

TEST_P(AtomicWriteTest, LargeContentsArriveWhole) {
  QByteArray big;
  // The cast keeps the low 8 bits. As 7 is odd, the pattern repeats only after 256 bytes, so most
  // lost or shifted pieces would show.
  for (int i = 0; i < 300000; ++i) big.append(static_cast<char>(i * 7));
  WriteFileAtomic(FsPath("big.bin"), big, GetParam());
  QByteArray back;
  ASSERT_TRUE(ReadWholeFile(FsPath("big.bin"), back));
  EXPECT_EQ(back, big);
}

TEST_P(AtomicWriteTest, ReadWholeFileFailsForMissingNamesAndFolders) {
  QByteArray out("untouched");
  EXPECT_FALSE(ReadWholeFile(FsPath("missing"), out));
  EXPECT_FALSE(ReadWholeFile(dir_.path().toStdString(), out));
  // A failed read must leave the caller's array as it was, neither cleared nor partly filled.
  EXPECT_EQ(out, QByteArray("untouched"));
}

INSTANTIATE_TEST_SUITE_P(Both, AtomicWriteTest,
                         ::testing::Values(Durability::Durable, Durability::Scratch),
                         [](const ::testing::TestParamInfo<Durability>& tested) {
                           return std::string(tested.param == Durability::Scratch ? "scratch"
                                                                                  : "durable");
                         });

}  // namespace
}  // namespace zubrelt
