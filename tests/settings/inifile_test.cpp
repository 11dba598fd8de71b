/*
 * Checks TIniFile against a real settings file in a temporary program folder: lenient number
 * reads, key listing, writes that leave the other bytes alone, and the Error thrown when a write
 * fails. The reading tests put raw bytes on disk and query them through a TIniFile from Open; the
 * writing tests compare the whole file byte for byte afterwards. Failures come from a missing
 * folder, a folder lying where the file belongs, or a fault injector that is installed for one
 * block and cleared on leaving it.
 */
#include "settings/inifile.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include "platform/error.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace zubrelt {
namespace {

// Makes chosen write stages fail for the length of a block: the injector is asked at a stage, and
// a nonzero errno value refuses it. The destructor also runs when an exception or a failed ASSERT
// leaves the block, so later tests write normally. It clears the injector instead of restoring an
// earlier one, so scopes must not be nested.
class FaultScope {
 public:
  explicit FaultScope(WriteFaultInjector injector) { SetWriteFaultInjector(std::move(injector)); }
  ~FaultScope() { SetWriteFaultInjector(nullptr); }
};

// A program folder in a temporary directory with its sysx folder.
class IniFileTest : public ::testing::Test {
 protected:
  // The sysx folder has to be made here because a write does not create it;
  // WriteWithoutSysxFolderNamesTheFullPath relies on that.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    progDir_ = dir_.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir(progDir_).mkdir(QStringLiteral("sysx")));
  }
  QString SettingsFile() const { return progDir_ + QStringLiteral("sysx/xjpara.ini"); }
  TIniFile Open() const { return TIniFile(SettingsFile().toStdString()); }
  QString WriteFailedText() const { return QStringLiteral("写 %1 失败").arg(SettingsFile()); }

  QTemporaryDir dir_;
  // Ends in "/", so the relative paths are appended to it directly.
  QString progDir_;
};

struct IntReadCase {
  const char* value;  // as written by the records application, or nullptr for no key
  std::int32_t defaultValue;
  std::int32_t expected;
};

TEST_F(IniFileTest, IntegersReadLeniently) {
  // Text that is not wholly an integer gives the default, as "144px" gives 5. Blanks in front and
  // surrounding quotes are dropped first. "$" marks hexadecimal, taken as a 32-bit pattern, so
  // $FFFFFFFF is -1, while decimal 2147483648 is one above INT32_MAX and falls back to 9.
  const IntReadCase cases[] = {
      {"$90", 144, 144},
      {"0x90", 144, 144},
      {"90.0", 144, 144},
      {"156", 144, 156},
      {"-30", 0, -30},
      {"  7", 0, 7},
      {"144px", 5, 5},
      {"", 192, 192},
      {nullptr, 4, 4},
      {"\"12\"", 0, 12},
      {"-2147483648", 0, INT32_MIN},
      {"2147483648", 9, 9},
      {"$FFFFFFFF", 0, -1},
  };
  for (const IntReadCase& c : cases) {
    // For nullptr the section exists but lacks the key, which is a different case from the empty
    // value in the row above it.
    const QByteArray content = c.value == nullptr
                                   ? QByteArray("[position]\r\nother=1\r\n")
                                   : QByteArray("[position]\r\nmex2=") + c.value + "\r\n";
    test::WriteSettings(progDir_, content);
    EXPECT_EQ(Open().ReadInteger("position", "mex2", c.defaultValue), c.expected)
        << (c.value ? c.value : "<missing>");
  }
}

struct BoolReadCase {
  const char* value;
  bool defaultValue;
  bool expected;
};

TEST_F(IniFileTest, BooleansAreIntegers) {
  // The words "true" and "false" are not integers, so they yield the default, even when it is the
  // opposite. Any nonzero integer here counts as true, including 2 and -1; "$0" is a hexadecimal
  // zero and so false.
  const BoolReadCase cases[] = {
      {"false", true, true}, {"true", false, false}, {"0", true, false},
      {"1", false, true},    {"2", false, true},     {"-1", false, true},
      {"", true, true},      {"", false, false},     {"$0", true, false},
  };
  for (const BoolReadCase& c : cases) {
    test::WriteSettings(progDir_, QByteArray("[rotat]\r\niscut=") + c.value + "\r\n");
    EXPECT_EQ(Open().ReadBool("rotat", "iscut", c.defaultValue), c.expected)
        << "\"" << c.value << "\" default " << c.defaultValue;
  }
}

TEST_F(IniFileTest, NoSettingsFileGivesEveryDefault) {
  const TIniFile ini = Open();
  // Seeded with an entry to prove that ReadSection empties the list even when there is no file to
  // read.
  QList<QByteArray> students = {"stale entry"};
  ini.ReadSection("student", students);
  EXPECT_TRUE(students.isEmpty());
  EXPECT_EQ(ini.ReadString("xppath", "pathx", ""), QByteArray());
  EXPECT_FALSE(ini.ReadBool("xppath", "isonefile", false));
  EXPECT_EQ(ini.ReadInteger("position", "mex2", 144), 144);
  EXPECT_EQ(ini.ReadInteger("position", "xhrightlenx", 4), 4);
  EXPECT_TRUE(ini.ReadBool("rotat", "is3to4", true));
  // Reading must not create the file as a side effect.
  EXPECT_FALSE(QFileInfo::exists(SettingsFile()));
}

TEST_F(IniFileTest, StudentKeyNamesAreListedWhateverTheValues) {
  test::WriteSettings(progDir_,
                      "[xppath]\r\npathx=D:\\photos\\\r\n"
                      "[student]\r\n1001 Wang=\r\n1002 Li=anything at all\r\n"
                      "[position]\r\nxhrightlenx=4\r\n");
  QList<QByteArray> students;
  // The listing has to stop at the [position] header and skip the [xppath] keys in front.
  Open().ReadSection("student", students);
  EXPECT_EQ(students, (QList<QByteArray>{"1001 Wang", "1002 Li"}));
  EXPECT_EQ(Open().ReadString("xppath", "pathx", ""), QByteArray("D:\\photos\\"));
}

TEST_F(IniFileTest, ReadStringIsCutTo2047Bytes) {
  const QByteArray name(3000, 'p');
  test::WriteSettings(progDir_, "[xppath]\r\nnamex=" + name + "\r\n");
  EXPECT_EQ(Open().ReadString("xppath", "namex", ""), name.left(2047));
}

// Keys are appended to their section and new sections to the end of the file, so the expected text
// follows the order of the calls. INT32_MIN is included because its magnitude does not fit a
// positive 32-bit integer.
TEST_F(IniFileTest, WritesUseDecimalAndOneZero) {
  TIniFile ini = Open();
  ini.WriteInteger("position", "mex1", 12);
  ini.WriteInteger("position", "mey1", -30);
  ini.WriteInteger("position", "mex2", INT32_MIN);
  ini.WriteInteger("position", "mey2", 2147483647);
  ini.WriteBool("rotat", "is3to4", false);
  ini.WriteBool("rotat", "iscut", true);
  ini.WriteInteger("compres", "comprerate", 0);
  EXPECT_EQ(test::ReadFileBytes(SettingsFile()),
            QByteArray("[position]\r\nmex1=12\r\nmey1=-30\r\nmex2=-2147483648\r\n"
                       "mey2=2147483647\r\n[rotat]\r\nis3to4=0\r\niscut=1\r\n"
                       "[compres]\r\ncomprerate=0\r\n"));
  // The same object reads back what it wrote.
  EXPECT_EQ(ini.ReadInteger("position", "mex2", 0), INT32_MIN);
  EXPECT_FALSE(ini.ReadBool("rotat", "is3to4", true));
}

TEST_F(IniFileTest, CompletedSelectionRewritesOnlyItsKeys) {
  const QByteArray records(
      "[student]\r\n1001 \xcd\xf5\xd0\xa1\xc3\xf7=\r\n1002 Li=\r\n"
      "[xppath]\r\npathx=D:\\\xd5\xd5\xc6\xac\\\r\nisonefile=0\r\n"
      "[position]\r\nmex1=0\r\nmex2=144\r\nmey1=0\r\nmey2=192\r\nxhrightlenx=4\r\n"
      "[rotat]\r\nrotatenum=3\r\nis3to4=1\r\n");
  test::WriteSettings(progDir_, records);
  TIniFile ini = Open();
  ini.WriteInteger("position", "mex1", 12);
  ini.WriteInteger("position", "mey1", 30);
  ini.WriteInteger("position", "mex2", 156);
  ini.WriteInteger("position", "mey2", 222);
  ini.WriteInteger("rotat", "rotatenum", 0);
  // Each replaced pattern occurs once in the records, so the expected bytes differ in five values
  // only. The keys keep their places although the file lists mex2 before mey1 and the writes come
  // in another order.
  QByteArray expected = records;
  expected.replace("mex1=0", "mex1=12")
      .replace("mex2=144", "mex2=156")
      .replace("mey1=0", "mey1=30")
      .replace("mey2=192", "mey2=222")
      .replace("rotatenum=3", "rotatenum=0");
  EXPECT_EQ(test::ReadFileBytes(SettingsFile()), expected);
}

TEST_F(IniFileTest, WriteWithoutSysxFolderNamesTheFullPath) {
  ASSERT_TRUE(QDir(progDir_ + QStringLiteral("sysx")).removeRecursively());
  TIniFile ini = Open();
  try {
    ini.WriteInteger("compres", "comprerate", 0);
    FAIL() << "write without its folder succeeded";
  } catch (const Error& error) {
    EXPECT_EQ(error.text(), WriteFailedText());
    // The box text is the message with a full stop added.
    EXPECT_EQ(ErrorBoxText(error.text()), WriteFailedText() + QLatin1Char('.'));
  }
  EXPECT_FALSE(QFileInfo::exists(progDir_ + QStringLiteral("sysx")));
}

TEST_F(IniFileTest, FailedWriteLeavesTheFileAndThrowsTheMessage) {
  const QByteArray old("[rotat]\r\nis3to4=1\r\n");
  test::WriteSettings(progDir_, old);
  TIniFile ini = Open();
  for (const WriteStage stage :
       {WriteStage::Create, WriteStage::Write, WriteStage::Flush, WriteStage::Rename}) {
    // Declared inside the loop, so one stage's injector is cleared before the next is installed.
    FaultScope fault(
        [stage](WriteStage at, const std::string&) { return at == stage ? ENOSPC : 0; });
    try {
      ini.WriteBool("rotat", "is3to4", false);
      // ADD_FAILURE lets the remaining stages run, where FAIL would leave the test.
      ADD_FAILURE() << "no failure at stage " << static_cast<int>(stage);
    } catch (const Error& error) {
      EXPECT_EQ(error.text(), WriteFailedText());
    }
    EXPECT_EQ(test::ReadFileBytes(SettingsFile()), old) << static_cast<int>(stage);
  }
}

TEST_F(IniFileTest, FolderInTheSettingsFilesPlaceIsLeftAlone) {
  ASSERT_TRUE(QDir(progDir_).mkpath(QStringLiteral("sysx/xjpara.ini/inner")));
  TIniFile ini = Open();
  EXPECT_EQ(ini.ReadInteger("compres", "comprerate", 7), 7);
  try {
    ini.WriteInteger("compres", "comprerate", 1);
    FAIL() << "a folder was replaced";
  } catch (const Error& error) {
    EXPECT_EQ(error.text(), WriteFailedText());
  }
  EXPECT_TRUE(QFileInfo(SettingsFile() + QStringLiteral("/inner")).isDir());
}

TEST(IniFileMessage, ChinesePathShowsInTheMessage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // None of these folders is created, so the write must fail; the path goes in as UTF-8 and has to
  // come back unchanged in the message.
  const QString path = dir.path() + QStringLiteral("/学生照片/sysx/xjpara.ini");
  TIniFile ini(path.toStdString());
  try {
    ini.WriteBool("rotat", "iscut", true);
    FAIL() << "write into a missing folder succeeded";
  } catch (const Error& error) {
    EXPECT_EQ(error.text(), QStringLiteral("写 %1 失败").arg(path));
  }
}

}  // namespace
}  // namespace zubrelt
