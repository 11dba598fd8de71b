#include "settings/profile.h"

#include <cerrno>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include "platform/files.h"
#include "support/fault_scope.h"
#include "support/folder_holder.h"
#include "support/test_support.h"

namespace zubrelt {
namespace {

using test::FaultScope;

class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  std::string FsPath(const char* name) const { return Path(name).toStdString(); }
  std::string Write(const QByteArray& content) {
    test::WriteFileBytes(Path("x.ini"), content);
    return FsPath("x.ini");
  }

  QTemporaryDir dir_;
};

// One file, joined with each kind of line end in turn.
QByteArray ReadFixture(const QByteArray& lineEnd) {
  const QList<QByteArray> lines = {
      "; written by the records application",
      "mex1=-1",
      "  [ Position ]  ",
      "mex1 = 12 ",
      "MEX2=\t\"156\"\t",
      "mey1='30'",
      "mey2=\"7",
      " spaced key  =  a b  ",
      "key;x=1",
      "  ;mex3=5",
      "bare name",
      "empty=",
      "quoted=\"\"",
      "mixed=\"a'",
      "eq=a=b",
      "",
      "[position]",
      "mex1=999",
      "newkey=1",
      "[rotat]",
      "rotatenum=3",
      "ROTATENUM=4",
      "[\xcd\x41]",
      "k=upper",
      "[\xcd\x61]",
      "k=lower",
      "[\x81\x5d"
      "A]",
      "k=bracket",
  };
  return lines.join(lineEnd) + lineEnd;
}

struct ReadCase {
  QByteArray section;
  QByteArray key;
  QByteArray expected;
};

TEST_F(ProfileFileTest, ReadsValuesLikeTheClassicReaderWithAnyLineEnd) {
  const QByteArray dflt("<default>");
  const ReadCase cases[] = {
      {"position", "mex1", "12"},         // first section wins, case-insensitive, trimmed
      {"POSITION", "mex2", "156"},        // quotes and tabs removed
      {"position", "mey1", "30"},         // single quotes too
      {"position", "mey2", "\"7"},        // an unmatched quote stays
      {"position", "SPACED KEY", "a b"},  // inner blanks stay
      {"position", "key;x", "1"},         // ";" inside a key is no comment
      {"position", ";mex3", dflt},        // a comment is no key
      {"position", "mex3", dflt},
      {"position", "bare name", dflt},  // a name without "=" has no value
      {"position", "empty", ""},        // an empty value is a value
      {"position", "quoted", ""},
      {"position", "mixed", "\"a'"},
      {"position", "eq", "a=b"},     // the first "=" splits
      {"position", "newkey", dflt},  // a repeated section does not count
      {"rotat", "rotatenum", "3"},   // the first of repeated keys wins
      {"missing", "mex1", dflt},
      {"", "mex1", dflt},  // the lines before any section belong to none
      // The second byte of a double-byte character is compared exactly.
      {"\xcd\x41", "k", "upper"},
      {"\xcd\x61", "K", "lower"},
      {"\x81\x5d"
       "a",
       "k", "bracket"},
  };
  for (const QByteArray& lineEnd : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
    const std::string path = Write(ReadFixture(lineEnd));
    for (const ReadCase& c : cases) {
      EXPECT_EQ(ReadProfileString(path, c.section, c.key, dflt), c.expected)
          << "[" << c.section.constData() << "] " << c.key.constData() << " with line end "
          << lineEnd.toHex().constData();
    }
  }
}

TEST_F(ProfileFileTest, ValuesAndDefaultsAreCutTo2047Bytes) {
  QByteArray longValue;
  for (int i = 0; i < 3000; ++i) longValue.append(static_cast<char>('a' + i % 26));
  const std::string path = Write("[xppath]\r\npathx=" + longValue + "\r\n");
  EXPECT_EQ(ReadProfileString(path, "xppath", "pathx", ""), longValue.left(2047));
  EXPECT_EQ(ReadProfileString(path, "xppath", "pathy", longValue), longValue.left(2047));
  const std::string exact = Write("[xppath]\r\npathx=" + longValue.left(2047) + "\r\n");
  EXPECT_EQ(ReadProfileString(exact, "xppath", "pathx", ""), longValue.left(2047));
}

TEST_F(ProfileFileTest, MissingFileOrFolderReadsAsDefaultAndNoKeys) {
  EXPECT_EQ(ReadProfileString(FsPath("nothing.ini"), "a", "b", "d"), QByteArray("d"));
  EXPECT_TRUE(ReadProfileKeys(FsPath("nothing.ini"), "a").isEmpty());
  EXPECT_EQ(ReadProfileString(dir_.path().toStdString(), "a", "b", "d"), QByteArray("d"));
  EXPECT_TRUE(ReadProfileKeys(dir_.path().toStdString(), "a").isEmpty());
}

TEST_F(ProfileFileTest, KeyListingFollowsFileOrderOfTheFirstSection) {
  const std::string path = Write(
      "[student]\r\n"
      "1001 \xcd\xf5\xd0\xa1\xc3\xf7=\r\n"
      "; a comment\r\n"
      "\r\n"
      "  1002 Li  = whatever\r\n"
      "1003 Zhao\r\n"
      "=no name\r\n"
      "1001 Wang=again\r\n"
      "[xppath]\r\n"
      "pathx=D:\\\r\n"
      "[STUDENT]\r\n"
      "9999 Late=\r\n");
  const QList<QByteArray> expected = {"1001 \xcd\xf5\xd0\xa1\xc3\xf7", "1002 Li", "1003 Zhao",
                                      "1001 Wang"};
  EXPECT_EQ(ReadProfileKeys(path, "Student"), expected);
  EXPECT_TRUE(ReadProfileKeys(path, "rotat").isEmpty());
  EXPECT_TRUE(ReadProfileKeys(Write("[student]\r\n[next]\r\na=1\r\n"), "student").isEmpty());
}

struct BufferCase {
  const char* name;
  QList<int> lengths;  // lengths of the names in the file
  QList<int> listed;   // lengths of the names listed
};

TEST_F(ProfileFileTest, KeyListingKeepsTo16384ByteBuffer) {
  const BufferCase cases[] = {
      // 16 names of 1,000 bytes take 16,016; the 17th gets the 366 bytes left
      // before the list's last terminator; the rest are dropped.
      {"many long names", QList<int>(20, 1000), QList<int>(16, 1000) + QList<int>{366}},
      {"a name that fills the buffer exactly", {16382, 5}, {16382}},
      {"a name one byte too long", {16383, 5}, {16382}},
      {"a huge first name", {20000}, {16382}},
      {"room for nothing after", {16381, 1}, {16381}},
      {"room for one byte after", {16380, 3}, {16380, 1}},
  };
  for (const BufferCase& c : cases) {
    QByteArray content("[student]\n");
    QList<QByteArray> names;
    for (qsizetype i = 0; i < c.lengths.size(); ++i) {
      // Distinct names: a number first, then filler.
      QByteArray name = QByteArray::number(i) + QByteArray(c.lengths[i], 'n');
      name.truncate(c.lengths[i]);
      names.append(name);
      content += name + "=v\n";
    }
    const QList<QByteArray> listed = ReadProfileKeys(Write(content), "student");
    ASSERT_EQ(listed.size(), c.listed.size()) << c.name;
    for (qsizetype i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i], names[i].left(c.listed[i])) << c.name << " entry " << i;
    }
  }
}

struct EditCase {
  const char* name;
  QByteArray before;
  QByteArray section;
  QByteArray key;
  QByteArray value;
  QByteArray after;
};

TEST(SetProfileValue, ChangesOnlyWhatTheWriteNeeds) {
  const EditCase cases[] = {
      {"replace in place", "; top\r\n[a]\r\nx = 1 ; c\r\ny=2\r\n", "a", "X", "5",
       "; top\r\n[a]\r\nx =5\r\ny=2\r\n"},
      {"replace keeps the key's spelling", "[Rotat]\nIsCut=0\n", "rotat", "iscut", "1",
       "[Rotat]\nIsCut=1\n"},
      {"replace on the last line without line end", "[a]\nx=1", "a", "x", "22", "[a]\nx=22"},
      {"append after the last filled line", "[a]\nx=1\n\n[b]\ny=2\n", "a", "z", "3",
       "[a]\nx=1\nz=3\n\n[b]\ny=2\n"},
      {"append after a blank-separated key", "[a]\n\nx=1\n\n\n[b]\n", "a", "y", "2",
       "[a]\n\nx=1\ny=2\n\n\n[b]\n"},
      {"append to an empty section", "[a]\n\n", "a", "y", "2", "[a]\ny=2\n\n"},
      {"a comment is no key", "[a]\n;x=1\n", "a", "x", "2", "[a]\n;x=1\nx=2\n"},
      {"new section at the end", "[a]\r\nx=1\r\n", "b", "k", "v", "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
      {"new file gets CRLF", "", "compres", "comprerate", "0", "[compres]\r\ncomprerate=0\r\n"},
      {"LF file stays LF", "[a]\nx=1\n", "b", "k", "v", "[a]\nx=1\n[b]\nk=v\n"},
      {"CR file stays CR", "[a]\rx=1\r", "a", "y", "2", "[a]\rx=1\ry=2\r"},
      {"first line end decides", "[a]\nx=1\r\n", "b", "k", "v", "[a]\nx=1\r\n[b]\nk=v\n"},
      {"no trailing line end, new section", "[a]\nx=1", "b", "k", "v", "[a]\nx=1\n[b]\nk=v\n"},
      {"no trailing line end, same section", "[a]\nx=1", "a", "y", "2", "[a]\nx=1\ny=2\n"},
      {"no line end at all", "[a]", "a", "y", "2", "[a]\r\ny=2\r\n"},
      {"the first of repeated sections", "[a]\nx=1\n[A]\ny=1\n", "a", "y", "2",
       "[a]\nx=1\ny=2\n[A]\ny=1\n"},
      {"the first of repeated keys", "[a]\nx=1\nx=2\n", "a", "x", "3", "[a]\nx=3\nx=2\n"},
      {"a bare name gets its value", "[a]\nfoo  \nbar=1\n", "a", "FOO", "2", "[a]\nfoo=2\nbar=1\n"},
      {"lines before any section are not the section", "x=1\n", "a", "x", "2", "x=1\n[a]\nx=2\n"},
      {"GBK bytes elsewhere stay", "[student]\r\n1001 \xcd\xf5=\r\n[rotat]\r\n", "rotat", "iscut",
       "0", "[student]\r\n1001 \xcd\xf5=\r\n[rotat]\r\niscut=0\r\n"},
  };
  for (const EditCase& c : cases) {
    EXPECT_EQ(SetProfileValue(c.before, c.section, c.key, c.value), c.after) << c.name;
  }
}

TEST_F(ProfileFileTest, WriteCreatesTheFileAndReadsBack) {
  ASSERT_TRUE(WriteProfileString(FsPath("new.ini"), "compres", "comprerate", "35"));
  EXPECT_EQ(test::ReadFileBytes(Path("new.ini")), QByteArray("[compres]\r\ncomprerate=35\r\n"));
  EXPECT_EQ(ReadProfileString(FsPath("new.ini"), "COMPRES", "CompreRate", ""), QByteArray("35"));
}

TEST_F(ProfileFileTest, WriteKeepsEveryOtherByte) {
  const QByteArray before(
      "; records application\n[student]\n1001 \xcd\xf5\xd0\xa1\xc3\xf7=\n\n[position]\n"
      "mex1 = 1\nxhrightlenx=4\n\n[rotat]\nrotatenum=0");
  const std::string path = Write(before);
  ASSERT_TRUE(WriteProfileString(path, "position", "mex1", "12"));
  ASSERT_TRUE(WriteProfileString(path, "position", "mey2", "222"));
  ASSERT_TRUE(WriteProfileString(path, "rotat", "is3to4", "0"));
  EXPECT_EQ(test::ReadFileBytes(Path("x.ini")),
            QByteArray("; records application\n[student]\n1001 \xcd\xf5\xd0\xa1\xc3\xf7=\n\n"
                       "[position]\nmex1 =12\nxhrightlenx=4\nmey2=222\n\n"
                       "[rotat]\nrotatenum=0\nis3to4=0\n"));
}

TEST_F(ProfileFileTest, FailedWritesLeaveTheOldFileWhole) {
  const QByteArray old("[rotat]\r\nis3to4=1\r\n");
  const std::string path = Write(old);

  for (const WriteStage stage :
       {WriteStage::Create, WriteStage::Write, WriteStage::Flush, WriteStage::Rename}) {
    FaultScope fault([stage](WriteStage at, const std::string&) { return at == stage ? EIO : 0; });
    EXPECT_FALSE(WriteProfileString(path, "rotat", "is3to4", "0")) << static_cast<int>(stage);
    EXPECT_EQ(test::ReadFileBytes(Path("x.ini")), old) << static_cast<int>(stage);
  }
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("x.ini")});

  EXPECT_FALSE(WriteProfileString(FsPath("sysx/xjpara.ini"), "rotat", "is3to4", "0"));
  EXPECT_FALSE(QFileInfo::exists(Path("sysx")));

  ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("folder.ini/inner")));
  EXPECT_FALSE(WriteProfileString(FsPath("folder.ini"), "rotat", "is3to4", "0"));
  EXPECT_TRUE(QFileInfo(Path("folder.ini/inner")).isDir());
}

// The one-off write waits for another writer's folder lock only so long:
// past FolderLock::kPatience it fails as any refused write does, leaving the
// file whole; once the folder is free it goes in.
TEST_F(ProfileFileTest, AWriteGivesUpOnAFolderHeldTooLongAndLeavesTheFileWhole) {
  const QByteArray old("[rotat]\r\nis3to4=1\r\n");
  const std::string path = Write(old);
  test::FolderHolder other(dir_.path());
  ASSERT_TRUE(other.Holding());
  EXPECT_FALSE(WriteProfileString(path, "rotat", "is3to4", "0"));
  EXPECT_TRUE(other.Holding());
  EXPECT_EQ(test::ReadFileBytes(Path("x.ini")), old);
  other.LetGo();
  EXPECT_TRUE(WriteProfileString(path, "rotat", "is3to4", "0"));
  EXPECT_EQ(test::ReadFileBytes(Path("x.ini")), QByteArray("[rotat]\r\nis3to4=0\r\n"));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("x.ini")});
}

}  // namespace
}  // namespace zubrelt
