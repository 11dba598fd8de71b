/*
 * Checks that ProfileWriter takes edits quickly and puts them on disk from a thread of its own.
 * Set reports at once whether the disk accepts the new version, and a version still waiting can be
 * overtaken by a later edit, so the file may be compared only after Finish, WaitUntilIdle or the
 * destructor. Fault injectors count stages, refuse them or hold the thread to make the timing
 * repeatable. The last test covers the clean-up of temporary files left behind by writers that are
 * gone.
 */
#include "settings/profile_writer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/files.h"
#include "support/fault_scope.h"
#include "support/test_support.h"

namespace zubrelt {
namespace {

using test::EntriesOf;
using test::FaultScope;

class ProfileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string Path() const { return dir_.filePath(QStringLiteral("xjpara.ini")).toStdString(); }
  // Shows what is on disk now; an accepted edit may not be in it yet.
  QByteArray File() const {
    return test::ReadFileBytes(dir_.filePath(QStringLiteral("xjpara.ini")));
  }

  QTemporaryDir dir_;
};

TEST_F(ProfileWriterTest, ABurstOfEditsEndsInOneFileHoldingThemAllInOrder) {
  test::WriteFileBytes(dir_.filePath(QStringLiteral("xjpara.ini")),
                       "[student]\r\n1001 Wang=\r\n[compres]\r\ncomprerate=5\r\n");
  // Atomic because the injector runs on the writer's thread as well as on the test's.
  std::atomic<int> flushes{0};
  // Declared before the writer, so it is destroyed after it and the injector outlives the last
  // pending write.
  FaultScope count([&](WriteStage stage, const std::string&) {
    if (stage == WriteStage::Flush) ++flushes;
    return 0;
  });
  ProfileWriter writer(Path());
  for (int step = 0; step < 200; ++step) {
    ASSERT_TRUE(writer.Set("compres", "comprerate", QByteArray::number(step)));
    ASSERT_TRUE(writer.Set("position", "mex1", QByteArray::number(-step)));
  }
  ASSERT_TRUE(writer.Finish());
  // The last step is 199, and both keys must show it: overtaking may skip versions but may not
  // lose an edit or reorder them.
  EXPECT_EQ(File(), QByteArray("[student]\r\n1001 Wang=\r\n[compres]\r\ncomprerate=199\r\n"
                               "[position]\r\nmex1=-199\r\n"));
  // Versions overtaken before their turn were never flushed.
  EXPECT_LT(flushes.load(), 400);
  // The 400 edits need at least one flush, that of the final version.
  EXPECT_GE(flushes.load(), 1);
  EXPECT_EQ(EntriesOf(dir_.path()), QStringList{QStringLiteral("xjpara.ini")});
}

TEST_F(ProfileWriterTest, SeveralKeysGoInAsOneVersionOrNotAtAll) {
  const QByteArray original = "[position]\r\nmex1=1\r\nmey1=2\r\n[rotat]\r\niscut=1\r\n";
  test::WriteFileBytes(dir_.filePath(QStringLiteral("xjpara.ini")), original);
  // Two of the keys exist and are replaced, two are new and appended, so both kinds of edit share
  // one version.
  const std::vector<ProfileChange> corners = {{"position", "mex1", "10"},
                                              {"position", "mey1", "20"},
                                              {"position", "mex2", "30"},
                                              {"position", "mey2", "40"}};
  const QByteArray withCorners =
      "[position]\r\nmex1=10\r\nmey1=20\r\nmex2=30\r\nmey2=40\r\n[rotat]\r\niscut=1\r\n";
  // 0 lets the disk accept the version, EIO refuses it.
  for (const int refused : {0, EIO}) {
    SCOPED_TRACE(refused);
    std::atomic<int> versions{0};
    {
      FaultScope disk([&](WriteStage stage, const std::string&) {
        if (stage != WriteStage::Create) return 0;
        ++versions;
        return refused;
      });
      ProfileWriter writer(Path());
      EXPECT_EQ(writer.Set(corners), refused == 0);
      // One Create for four changes shows that they travel together; with four versions, a refusal
      // midway could leave half a rectangle.
      EXPECT_EQ(versions.load(), 1);
      // True after the refusal too: Set has already reported it, and nothing is left pending.
      EXPECT_EQ(writer.Finish(), true);
    }
    EXPECT_EQ(File(), refused == 0 ? withCorners : original);
    test::WriteFileBytes(dir_.filePath(QStringLiteral("xjpara.ini")), original);
  }
}

// Each edit is a version the disk is asked about, though a version waiting
// its turn is written over rather than replaced by a new file; an edit the
// disk refuses leaves the waiting version to go in.
TEST_F(ProfileWriterTest, AnEditRefusedWhileAVersionWaitsLeavesThatVersion) {
  // Counts the versions the disk is asked about, including the refused one.
  std::atomic<int> created{0};
  // firstFlush turns false when the thread reaches its first flush, and exchange returns the old
  // value, so only that flush is held until released is set.
  std::atomic<bool> refusing{false}, firstFlush{true}, released{false};
  FaultScope disk([&](WriteStage stage, const std::string&) {
    // The first version holds the writer thread, so the next one waits.
    if (stage == WriteStage::Flush && firstFlush.exchange(false)) {
      while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (stage != WriteStage::Create) return 0;
    ++created;
    return refusing.load() ? ENOSPC : 0;
  });
  ProfileWriter writer(Path());
  ASSERT_TRUE(writer.Set("compres", "comprerate", "6"));
  while (firstFlush) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Comes after the wait for the first flush; otherwise this edit could overtake the 6 before it
  // was taken up, and the thread would not be held as planned.
  ASSERT_TRUE(writer.Set("compres", "comprerate", "7"));
  ASSERT_TRUE(writer.Set("compres", "comprerate", "8"));
  // Switched on and off while the thread is still held, so exactly one edit is refused and 8 stays
  // the waiting version.
  refusing = true;
  EXPECT_FALSE(writer.Set("compres", "comprerate", "9"));
  refusing = false;
  released = true;
  ASSERT_TRUE(writer.Finish());
  // The values 6, 7, 8 and 9 each ask once, though 7 never gets into the file.
  EXPECT_EQ(created.load(), 4);
  EXPECT_EQ(File(), QByteArray("[compres]\r\ncomprerate=8\r\n"));
  EXPECT_EQ(EntriesOf(dir_.path()), QStringList{QStringLiteral("xjpara.ini")});
}

TEST_F(ProfileWriterTest, WhatTheFolderRefusesIsRefusedInTheCallersHands) {
  ProfileWriter writer(dir_.filePath(QStringLiteral("missing/xjpara.ini")).toStdString());
  EXPECT_FALSE(writer.Set("rotat", "iscut", "1"));
  // No edit was accepted, so there is nothing to fail.
  EXPECT_TRUE(writer.Finish());
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("xjpara.ini")));
  ProfileWriter overFolder(Path());
  EXPECT_FALSE(overFolder.Set("rotat", "iscut", "1"));
  EXPECT_TRUE(QFileInfo(dir_.filePath(QStringLiteral("xjpara.ini"))).isDir());
}

TEST_F(ProfileWriterTest, TheDestructorFinishesEveryPendingWrite) {
  {
    // No Finish here: leaving the block has to wait for the write.
    ProfileWriter writer(Path());
    ASSERT_TRUE(writer.Set("rotat", "rotatenum", "3"));
  }
  EXPECT_EQ(File(), QByteArray("[rotat]\r\nrotatenum=3\r\n"));
}

// An edit made by another copy of the tool between two of ours survives: the
// file is read again once our versions are all in place.
TEST_F(ProfileWriterTest, AnotherWritersKeysSurviveBetweenBursts) {
  ProfileWriter ours(Path());
  ASSERT_TRUE(ours.Set("rotat", "iscut", "0"));
  // Without this wait the next edit could build on our own pending text and drop the other
  // writer's key.
  ours.WaitUntilIdle();
  {
    // Its destructor puts the key on disk before our next edit reads the file.
    ProfileWriter theirs(Path());
    ASSERT_TRUE(theirs.Set("student", "1002 Li", ""));
  }
  ASSERT_TRUE(ours.Set("rotat", "is3to4", "1"));
  ASSERT_TRUE(ours.Finish());
  EXPECT_EQ(File(), QByteArray("[rotat]\r\niscut=0\r\nis3to4=1\r\n[student]\r\n1002 Li=\r\n"));
}

TEST(RemoveStaleTemporaryFiles, RemovesOnlyWhatNoLivingWriterHolds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + QLatin1Char('/');
  // Only the first two have a leading dot, an accepted target name and a six-character ending. The
  // ending "short" has five characters, and notes.txt is refused by the filter below.
  for (const char* name : {".xjpara.ini.a1B2c3", ".0001.jpg.Zz9999", "0001.jpg", "xjpara.ini",
                           ".xjpara.ini.short", ".notes.txt.abcdef"}) {
    test::WriteFileBytes(folder + QString::fromLatin1(name), "x");
    test::Backdate(folder + QString::fromLatin1(name), 10);
  }
  // A replacement under way in another writer.
  AtomicFileWriter live((folder + QStringLiteral("0002.jpg")).toStdString());
  live.Write("half");
  for (const QString& name :
       QDir(folder).entryList({QStringLiteral(".0002.jpg.*")}, QDir::Hidden | QDir::Files)) {
    // Made old like the others, so age cannot be what protects it; only its living writer can.
    test::Backdate(folder + name, 10);
  }
  const QStringList withLive = EntriesOf(folder);
  // Six files from the list plus the live writer's temporary file.
  ASSERT_EQ(withLive.size(), 7);

  // A file written after the start of the clean-up's run is not touched.
  timespec now{};
  // Linux commonly stamps files from a coarse clock, so a finer reading could lie slightly ahead
  // of the stamp of a file written just after it.
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  test::WriteFileBytes(folder + QStringLiteral(".xjpara.ini.n3w3r1"), "new");
  const int removed = RemoveStaleTemporaryFiles(
      folder.toStdString(),
      [](const std::string& t) {
        // The filter gets the target's name without the dot and the ending. The size check comes
        // first because t.size() - 4 would wrap around for a shorter name.
        return t == "xjpara.ini" || (t.size() > 4 && t.compare(t.size() - 4, 4, ".jpg") == 0);
      },
      now);
  EXPECT_EQ(removed, 2);
  QStringList left = EntriesOf(folder);
  EXPECT_FALSE(left.contains(QStringLiteral(".xjpara.ini.a1B2c3")));
  EXPECT_FALSE(left.contains(QStringLiteral(".0001.jpg.Zz9999")));
  for (const char* kept :
       {"0001.jpg", "xjpara.ini", ".xjpara.ini.short", ".notes.txt.abcdef", ".xjpara.ini.n3w3r1"}) {
    EXPECT_TRUE(left.contains(QString::fromLatin1(kept))) << kept;
  }
  // The live writer's file is still there, and its replacement still works.
  EXPECT_EQ(left.size(), 6);
  // Renames the temporary file into place, which fails if the clean-up has taken it.
  live.Commit();
  EXPECT_EQ(test::ReadFileBytes(folder + QStringLiteral("0002.jpg")), QByteArray("half"));
}

}  // namespace
}  // namespace zubrelt
