/*
 * Checks SettingsFile and the startup reader against a real xjpara.ini in a temporary program
 * folder: how loosely values are read, which bytes a write leaves, and how failures surface. Tests
 * put raw bytes in place with WriteSettings, then read typed settings back, or write some and
 * compare the whole file. A write may still be on its way when Write returns, so tests call
 * FinishWrites before comparing bytes. Faults are injected by WriteStage: early stages make Write
 * itself throw, late ones reach the listener and FinishWrites.
 */
#include "settings/settings_file.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/error.h"
#include "platform/files.h"
#include "settings/startup_settings.h"
#include "support/fault_scope.h"
#include "support/test_support.h"

namespace zubrelt {
namespace {

using test::EntriesOf;
using test::FaultScope;

// A program folder in a temporary directory with its sysx folder.
class SettingsFileTest : public ::testing::Test {
 protected:
  // A write does not create sysx, so it has to exist before any test body runs. The trailing slash
  // is needed because paths are built by plain concatenation.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    progDir_ = dir_.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir(progDir_).mkdir(QStringLiteral("sysx")));
  }
  QString SettingsPath() const { return progDir_ + QStringLiteral("sysx/xjpara.ini"); }
  // Each call builds a new SettingsFile, so a read through it starts from the file on disk. Tests
  // that write keep one object instead, since waiting edits and the listener belong to it.
  SettingsFile Open() const { return SettingsFile(SettingsPath().toStdString()); }
  // The expected text of a failed write, with the full path filled in and no closing full stop;
  // ErrorBoxText adds that.
  QString WriteFailedText() const { return QStringLiteral("写 %1 失败").arg(SettingsPath()); }

  QTemporaryDir dir_;
  QString progDir_;
};

TEST(SettingsPathIn, IsAPlainConcatenation) {
  EXPECT_EQ(SettingsPathIn("/opt/zubrelt/"), QByteArray("/opt/zubrelt/sysx/xjpara.ini"));
  // A cut program folder is not repaired: the path then names a missing folder.
  EXPECT_EQ(SettingsPathIn("/opt/zubr"), QByteArray("/opt/zubrsysx/xjpara.ini"));
}

struct IntReadCase {
  const char* value;  // as written by the records application, or nullptr for no key
  std::int32_t defaultValue;
  std::int32_t expected;
};

// A value counts as a whole or not at all: "144px" gives the default 5, not 144. Leading blanks
// and enclosing quotes are dropped. Decimal 2147483648 is one past the largest 32-bit value and
// gives the default 9, while "$FFFFFFFF" is taken as a hexadecimal bit pattern and gives -1.
TEST_F(SettingsFileTest, IntegersReadLeniently) {
  const IntReadCase cases[] = {
      {.value = "$90", .defaultValue = 144, .expected = 144},
      {.value = "0x90", .defaultValue = 144, .expected = 144},
      {.value = "90.0", .defaultValue = 144, .expected = 144},
      {.value = "156", .defaultValue = 144, .expected = 156},
      {.value = "-30", .defaultValue = 0, .expected = -30},
      {.value = "  7", .defaultValue = 0, .expected = 7},
      {.value = "144px", .defaultValue = 5, .expected = 5},
      {.value = "", .defaultValue = 192, .expected = 192},
      {.value = nullptr, .defaultValue = 4, .expected = 4},
      {.value = "\"12\"", .defaultValue = 0, .expected = 12},
      {.value = "-2147483648", .defaultValue = 0, .expected = INT32_MIN},
      {.value = "2147483648", .defaultValue = 9, .expected = 9},
      {.value = "$FFFFFFFF", .defaultValue = 0, .expected = -1},
  };
  for (const IntReadCase& c : cases) {
    // For nullptr the section stays and only the key is absent, which is a different input from
    // "mex2=" with nothing after it. Both must end at the default.
    const QByteArray content = c.value == nullptr
                                   ? QByteArray("[position]\r\nother=1\r\n")
                                   : QByteArray("[position]\r\nmex2=") + c.value + "\r\n";
    test::WriteSettings(progDir_, content);
    EXPECT_EQ(Open().Read(IntSetting{"position", "mex2", c.defaultValue}), c.expected)
        << (c.value ? c.value : "<missing>");
  }
}

struct BoolReadCase {
  const char* value;
  bool defaultValue;
  bool expected;
};

// The text goes through the integer rule first and is then compared with zero, so "2" and "-1" are
// true and "$0" is false. The words "true" and "false" are no numbers and leave the default
// standing: "false" with default true reads as true.
TEST_F(SettingsFileTest, BooleansAreIntegers) {
  const BoolReadCase cases[] = {
      {.value = "false", .defaultValue = true, .expected = true},
      {.value = "true", .defaultValue = false, .expected = false},
      {.value = "0", .defaultValue = true, .expected = false},
      {.value = "1", .defaultValue = false, .expected = true},
      {.value = "2", .defaultValue = false, .expected = true},
      {.value = "-1", .defaultValue = false, .expected = true},
      {.value = "", .defaultValue = true, .expected = true},
      {.value = "", .defaultValue = false, .expected = false},
      {.value = "$0", .defaultValue = true, .expected = false},
  };
  for (const BoolReadCase& c : cases) {
    test::WriteSettings(progDir_, QByteArray("[rotat]\r\niscut=") + c.value + "\r\n");
    EXPECT_EQ(Open().Read(BoolSetting{"rotat", "iscut", c.defaultValue}), c.expected)
        << "\"" << c.value << "\" default " << c.defaultValue;
  }
}

TEST_F(SettingsFileTest, NoSettingsFileGivesEveryDefault) {
  const StartupSettings s = ReadStartupSettings(Open());
  EXPECT_TRUE(s.students.isEmpty());
  EXPECT_TRUE(s.photoFolder.isEmpty());
  EXPECT_TRUE(s.sourceFolder.isEmpty());
  EXPECT_TRUE(s.sourceName.isEmpty());
  EXPECT_FALSE(s.conversionAsked);
  EXPECT_EQ(s.savedSelection, (PixelRect{0, 0, 144, 192}));
  EXPECT_EQ(s.savedSelectionAngle, 0);
  EXPECT_EQ(s.savedQuarterTurns, 0);
  EXPECT_EQ(s.numberLength, 4);
  EXPECT_TRUE(s.aspectLocked);
  EXPECT_TRUE(s.actualSizeView);
  EXPECT_EQ(s.savedSliderPosition, 0);
  // Reading alone must not create the file.
  EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
}

// Every value here differs from the default that the test above expects, so a key looked up under
// a wrong section or name shows up as its default.
TEST_F(SettingsFileTest, StartupReadsEveryKeyUnderItsOwnName) {
  test::WriteSettings(progDir_,
                      "[student]\r\n1002 Li=\r\n1001 Wang=\r\n"
                      "[xppath]\r\npathx=P/\r\npathy=S/\r\nnamex=a.bmp\r\nisonefile=1\r\n"
                      "[position]\r\nmex1=1\r\nmey1=2\r\nmex2=3\r\nmey2=4\r\nxhrightlenx=6\r\n"
                      "meangle=-2.75\r\n"
                      "[rotat]\r\nrotatenum=-7\r\nis3to4=0\r\niscut=0\r\n"
                      "[compres]\r\ncomprerate=-30\r\n");
  const StartupSettings s = ReadStartupSettings(Open());
  // The section lists 1002 before 1001; the names come back sorted, not in file order.
  EXPECT_EQ(s.students, (QList<QByteArray>{"1001 Wang", "1002 Li"}));
  EXPECT_EQ(s.photoFolder, QByteArray("P/"));
  EXPECT_EQ(s.sourceFolder, QByteArray("S/"));
  EXPECT_EQ(s.sourceName, QByteArray("a.bmp"));
  EXPECT_TRUE(s.conversionAsked);
  // The rectangle takes mex1, mey1, mex2, mey2 in this order; four different numbers make a swap
  // visible.
  EXPECT_EQ(s.savedSelection, (PixelRect{1, 2, 3, 4}));
  EXPECT_EQ(s.savedSelectionAngle, -2.75);
  // Turns are kept as stored: -7 is not reduced to a value from 0 to 3 on reading.
  EXPECT_EQ(s.savedQuarterTurns, -7);
  EXPECT_EQ(s.numberLength, 6);
  EXPECT_FALSE(s.aspectLocked);
  EXPECT_FALSE(s.actualSizeView);
  EXPECT_EQ(s.savedSliderPosition, -30);
}

TEST_F(SettingsFileTest, TheBackdropRuleIsReadAsTheGbkBytesTheFileHolds) {
  // "淡蓝,白" in GBK, in a [photo] section the records application never
  // writes; the key's name in any case.
  test::WriteSettings(progDir_, "[photo]\r\nBackDrop=\xB5\xAD\xC0\xB6,\xB0\xD7\r\n");
  EXPECT_EQ(ReadStartupSettings(Open()).photoBackdrop, QByteArray("\xB5\xAD\xC0\xB6,\xB0\xD7"));
  // The section is there without the key, which reads as empty, not as an error.
  test::WriteSettings(progDir_, "[photo]\r\nwidth=358\r\n");
  EXPECT_TRUE(ReadStartupSettings(Open()).photoBackdrop.isEmpty());
}

// Unlike the integers, an angle gets no leniency: a leading blank, a plus sign or trailing text
// makes it 0. The range is -45 to 45 with both ends included, and what lies outside is not
// clamped: "45.01" gives 0, not 45.
TEST(SelectionAngle, WhatTheFileCannotMeanIsUpright) {
  const struct {
    const char* text;
    double degrees;
  } cases[] = {
      {.text = "2.5", .degrees = 2.5}, {.text = "-45", .degrees = -45},
      {.text = "45", .degrees = 45},   {.text = "0.31", .degrees = 0.31},
      {.text = "1e1", .degrees = 10},  {.text = "", .degrees = 0},
      {.text = "abc", .degrees = 0},   {.text = "2.5x", .degrees = 0},
      {.text = " 2.5", .degrees = 0},  {.text = "45.01", .degrees = 0},
      {.text = "-90", .degrees = 0},   {.text = "nan", .degrees = 0},
      {.text = "inf", .degrees = 0},   {.text = "-inf", .degrees = 0},
      {.text = "1e400", .degrees = 0}, {.text = "0x10", .degrees = 0},
      {.text = "+2", .degrees = 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SelectionAngleFromText(c.text), c.degrees) << c.text;
}

// Equality is exact, so the text must carry enough digits to restore the same double. Written with
// 16 significant digits, -0.30000000000000004 would come back as -0.3.
TEST(SelectionAngle, TheTextReadsBackAsTheSameAngle) {
  for (const double degrees : {0.0, 2.0, -3.0, 1.7320508075688772, -0.30000000000000004, 44.999}) {
    const QByteArray text = SelectionAngleText(degrees);
    EXPECT_EQ(SelectionAngleFromText(text), degrees) << text.constData();
  }
  // Carrying enough digits must not pad simple angles: a whole number has no decimal point.
  EXPECT_EQ(SelectionAngleText(2), QByteArray("2"));
  EXPECT_EQ(SelectionAngleText(-1.5), QByteArray("-1.5"));
}

TEST_F(SettingsFileTest, StudentKeyNamesAreListedWhateverTheValues) {
  test::WriteSettings(progDir_,
                      "[xppath]\r\npathx=D:\\photos\\\r\n"
                      "[student]\r\n1001 Wang=\r\n1002 Li=anything at all\r\n"
                      "[position]\r\nxhrightlenx=4\r\n");
  const QList<QByteArray> students = Open().Read(KeyListSetting{"student"});
  EXPECT_EQ(students, (QList<QByteArray>{"1001 Wang", "1002 Li"}));
  // The closing backslash belongs to the value; it neither escapes anything nor joins the next
  // line.
  EXPECT_EQ(Open().Read(TextSetting{"xppath", "pathx"}), QByteArray("D:\\photos\\"));
}

TEST_F(SettingsFileTest, ReadStringIsCutTo2047Bytes) {
  const QByteArray name(3000, 'p');
  test::WriteSettings(progDir_, "[xppath]\r\nnamex=" + name + "\r\n");
  // The cut is silent: the first 2047 of the 3000 bytes come back, not the default.
  EXPECT_EQ(Open().Read(TextSetting{"xppath", "namex"}), name.left(2047));
}

TEST_F(SettingsFileTest, WritesUseDecimalAndOneZero) {
  SettingsFile ini = Open();
  ini.Write(IntSetting{"position", "mex1", 0}, 12);
  ini.Write(IntSetting{"position", "mey1", 0}, -30);
  ini.Write(IntSetting{"position", "mex2", 0}, INT32_MIN);
  ini.Write(IntSetting{"position", "mey2", 0}, 2147483647);
  ini.Write(BoolSetting{"rotat", "is3to4", false}, false);
  ini.Write(BoolSetting{"rotat", "iscut", false}, true);
  ini.Write(IntSetting{"compres", "comprerate", 0}, 0);
  // Write may return before the new version is in place, so the bytes on disk are settled only
  // after this call.
  ini.FinishWrites();
  // With no file beforehand, sections and keys appear in the order they were first written.
  EXPECT_EQ(test::ReadFileBytes(SettingsPath()),
            QByteArray("[position]\r\nmex1=12\r\nmey1=-30\r\nmex2=-2147483648\r\n"
                       "mey2=2147483647\r\n[rotat]\r\nis3to4=0\r\niscut=1\r\n"
                       "[compres]\r\ncomprerate=0\r\n"));
  // The defaults given here differ from the stored values, so a match proves that the value came
  // from the file.
  EXPECT_EQ(ini.Read(IntSetting{"position", "mex2", 0}), INT32_MIN);
  EXPECT_FALSE(ini.Read(BoolSetting{"rotat", "is3to4", true}));
}

TEST_F(SettingsFileTest, CompletedSelectionRewritesOnlyItsKeys) {
  const QByteArray records(
      "[student]\r\n1001 \xcd\xf5\xd0\xa1\xc3\xf7=\r\n1002 Li=\r\n"
      "[xppath]\r\npathx=D:\\\xd5\xd5\xc6\xac\\\r\nisonefile=0\r\n"
      "[position]\r\nmex1=0\r\nmex2=144\r\nmey1=0\r\nmey2=192\r\nxhrightlenx=4\r\n"
      "[rotat]\r\nrotatenum=3\r\nis3to4=1\r\n");
  test::WriteSettings(progDir_, records);
  SettingsFile ini = Open();
  // These writes come in another order than the keys have in the file; each key must be changed
  // where it stands, without moving.
  ini.Write(IntSetting{"position", "mex1", 0}, 12);
  ini.Write(IntSetting{"position", "mey1", 0}, 30);
  ini.Write(IntSetting{"position", "mex2", 0}, 156);
  ini.Write(IntSetting{"position", "mey2", 0}, 222);
  ini.Write(IntSetting{"rotat", "rotatenum", 0}, 0);
  // The expected bytes are derived from the original, so any other change, to the GBK names, the
  // key order or the line ends, breaks the comparison. Each pattern occurs once, which matters
  // because replace() changes every occurrence.
  QByteArray expected = records;
  expected.replace("mex1=0", "mex1=12")
      .replace("mex2=144", "mex2=156")
      .replace("mey1=0", "mey1=30")
      .replace("mey2=192", "mey2=222")
      .replace("rotatenum=3", "rotatenum=0");
  ini.FinishWrites();
  EXPECT_EQ(test::ReadFileBytes(SettingsPath()), expected);
}

TEST_F(SettingsFileTest, WriteWithoutSysxFolderNamesTheFullPath) {
  ASSERT_TRUE(QDir(progDir_ + QStringLiteral("sysx")).removeRecursively());
  SettingsFile ini = Open();
  try {
    // A missing folder is noticed within the call, so the error is thrown here and not told later
    // through a listener.
    ini.Write(IntSetting{"compres", "comprerate", 0}, 0);
    FAIL() << "write without its folder succeeded";
  } catch (const Error& error) {
    EXPECT_EQ(error.text(), WriteFailedText());
    EXPECT_EQ(ErrorBoxText(error.text()), WriteFailedText() + QLatin1Char('.'));
  }
  // The failed write must not have made the folder on its own.
  EXPECT_FALSE(QFileInfo::exists(progDir_ + QStringLiteral("sysx")));
}

// Creating and writing the next version happen in the writer's hands: a
// failure there is the write's own.
TEST_F(SettingsFileTest, FailedWriteLeavesTheFileAndThrowsTheMessage) {
  const QByteArray old("[rotat]\r\nis3to4=1\r\n");
  test::WriteSettings(progDir_, old);
  SettingsFile ini = Open();
  for (const WriteStage stage : {WriteStage::Create, WriteStage::Write}) {
    // The hook returns an errno to make a stage fail and 0 to let it go ahead. It stays in force
    // until the end of this loop pass.
    FaultScope fault(
        [stage](WriteStage at, const std::string&) { return at == stage ? ENOSPC : 0; });
    try {
      ini.Write(BoolSetting{"rotat", "is3to4", false}, false);
      // Unlike FAIL, this does not return from the test, so the second stage is still tried.
      ADD_FAILURE() << "no failure at stage " << static_cast<int>(stage);
    } catch (const Error& error) {
      EXPECT_EQ(error.text(), WriteFailedText());
    }
    // The fault still stands, so an edit kept for a retry would make this call throw. An edit
    // whose Write threw is dropped.
    ini.FinishWrites();
    EXPECT_EQ(test::ReadFileBytes(SettingsPath()), old) << static_cast<int>(stage);
  }
}

// The flush and the rename happen off the caller's thread: their failure is
// told once, late, the file stays whole, and the edit is not lost but goes in
// with the next write, or when the writes are finished.
TEST_F(SettingsFileTest, LateFailureIsToldOnceAndTheEditGoesInLater) {
  const QByteArray old("[rotat]\r\nis3to4=1\r\n");
  for (const WriteStage stage : {WriteStage::Flush, WriteStage::Rename}) {
    SCOPED_TRACE(static_cast<int>(stage));
    // The pass before ended with is3to4=0 on disk, so the old content has to be put back.
    test::WriteSettings(progDir_, old);
    SettingsFile ini = Open();
    // The listener may run on another thread than the test, so both sides take this lock around
    // told.
    std::mutex mutex;
    QStringList told;
    ini.SetLateFailureListener([&](const QString& text) {
      const std::lock_guard<std::mutex> hold(mutex);
      told << text;
    });
    {
      FaultScope fault(
          [stage](WriteStage at, const std::string&) { return at == stage ? EIO : 0; });
      // Creating and writing succeed under this fault, so the call returns without throwing.
      ini.Write(BoolSetting{"rotat", "is3to4", false}, false);
      // A read waits for the version on its way, which fails.
      EXPECT_TRUE(ini.Read(BoolSetting{"rotat", "is3to4", false}));
      // Finishing retries once, still on the failing disk, and says so itself.
      EXPECT_THROW(ini.FinishWrites(), Error);
      EXPECT_EQ(test::ReadFileBytes(SettingsPath()), old);
      // The unfinished next version must not stay behind next to the settings file.
      EXPECT_EQ(EntriesOf(progDir_ + QStringLiteral("sysx")),
                QStringList{QStringLiteral("xjpara.ini")});
    }
    {
      const std::lock_guard<std::mutex> hold(mutex);
      // Two attempts failed but only one message arrived: the second failure was thrown by
      // FinishWrites instead.
      EXPECT_EQ(told, QStringList{WriteFailedText()});
    }
    // The disk is well again: the next write takes the kept edit along.
    ini.Write(BoolSetting{"rotat", "iscut", false}, false);
    ini.FinishWrites();
    EXPECT_EQ(test::ReadFileBytes(SettingsPath()),
              QByteArray("[rotat]\r\nis3to4=0\r\niscut=0\r\n"));
  }
}

TEST_F(SettingsFileTest, FolderInTheSettingsFilesPlaceIsLeftAlone) {
  // The inner folder makes the obstacle a non-empty one and shows afterwards whether its content
  // survived.
  ASSERT_TRUE(QDir(progDir_).mkpath(QStringLiteral("sysx/xjpara.ini/inner")));
  SettingsFile ini = Open();
  // A folder cannot be read as a file, and that counts as having no settings: the default 7 comes
  // back.
  EXPECT_EQ(ini.Read(IntSetting{"compres", "comprerate", 7}), 7);
  try {
    ini.Write(IntSetting{"compres", "comprerate", 0}, 1);
    FAIL() << "a folder was replaced";
  } catch (const Error& error) {
    EXPECT_EQ(error.text(), WriteFailedText());
  }
  EXPECT_TRUE(QFileInfo(SettingsPath() + QStringLiteral("/inner")).isDir());
}

TEST(IniFileMessage, ChinesePathShowsInTheMessage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The Chinese folder is never created, so the write has to fail. The path passes through a UTF-8
  // std::string and must reach the message unchanged.
  const QString path = dir.path() + QStringLiteral("/学生照片/sysx/xjpara.ini");
  SettingsFile ini(path.toStdString());
  try {
    ini.Write(BoolSetting{"rotat", "iscut", false}, true);
    FAIL() << "write into a missing folder succeeded";
  } catch (const Error& error) {
    EXPECT_EQ(error.text(), QStringLiteral("写 %1 失败").arg(path));
  }
}

}  // namespace
}  // namespace zubrelt
