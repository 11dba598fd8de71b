/*
 * Checks reading, listing and writing of ini-style profile files, byte for byte. Most tests write
 * a small file into a temporary folder, call the profile functions on its path and compare the
 * result or the file's bytes. The editing rules are tested apart from the disk through
 * SetProfileValue, which turns old content into new content. The last tests make writes fail, by
 * injected errors, unusable paths or a held folder lock, and check that the old content is still
 * whole.
 */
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

// Each test gets its own fixture object and so its own empty folder, which QTemporaryDir deletes
// with the fixture. The write tests rely on this when they list the folder and expect one file.
class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  std::string FsPath(const char* name) const { return Path(name).toStdString(); }
  // The file name is fixed, so each call replaces the content behind the paths returned earlier.
  // Finish the checks on one content before writing the next.
  std::string Write(const QByteArray& content) {
    test::WriteFileBytes(Path("x.ini"), content);
    return FsPath("x.ini");
  }

  QTemporaryDir dir_;
};

// One file, joined with each kind of line end in turn.
QByteArray ReadFixture(const QByteArray& lineEnd) {
  // The odd lines each set a trap. The section name made of 0x81, 0x5D and "A" holds the byte of
  // "]" as the second half of a double-byte character, so the header must not end there. Its
  // literal is split in two because the hex escape would otherwise take in the "A" as well.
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
  // This text does not occur in the fixture, so a missing key can be told from a key whose value
  // is empty.
  const QByteArray dflt("<default>");
  // The two 0xCD sections differ only in their second byte, 0x41 or 0x61, which are "A" and "a" in
  // ASCII. A reader that folded case byte by byte would find the first section for both and return
  // "upper" twice. In the last case the plain "a" after the double-byte character still matches
  // "A".
  const ReadCase cases[] = {
      // first section wins, case-insensitive, trimmed
      {.section = "position", .key = "mex1", .expected = "12"},
      // quotes and tabs removed
      {.section = "POSITION", .key = "mex2", .expected = "156"},
      // single quotes too
      {.section = "position", .key = "mey1", .expected = "30"},
      // an unmatched quote stays
      {.section = "position", .key = "mey2", .expected = "\"7"},
      // inner blanks stay
      {.section = "position", .key = "SPACED KEY", .expected = "a b"},
      // ";" inside a key is no comment
      {.section = "position", .key = "key;x", .expected = "1"},
      // a comment is no key
      {.section = "position", .key = ";mex3", .expected = dflt},
      {.section = "position", .key = "mex3", .expected = dflt},
      // a name without "=" has no value
      {.section = "position", .key = "bare name", .expected = dflt},
      // an empty value is a value
      {.section = "position", .key = "empty", .expected = ""},
      {.section = "position", .key = "quoted", .expected = ""},
      {.section = "position", .key = "mixed", .expected = "\"a'"},
      // the first "=" splits
      {.section = "position", .key = "eq", .expected = "a=b"},
      // a repeated section does not count
      {.section = "position", .key = "newkey", .expected = dflt},
      // the first of repeated keys wins
      {.section = "rotat", .key = "rotatenum", .expected = "3"},
      {.section = "missing", .key = "mex1", .expected = dflt},
      // the lines before any section belong to none
      {.section = "", .key = "mex1", .expected = dflt},
      // The second byte of a double-byte character is compared exactly.
      {.section = "\xcd\x41", .key = "k", .expected = "upper"},
      {.section = "\xcd\x61", .key = "K", .expected = "lower"},
      {.section = "\x81\x5d"
                  "a",
       .key = "k",
       .expected = "bracket"},
  };
  // The same lines must read alike with CRLF, LF and a lone CR, so a reader that splits only at LF
  // would fail on the third round.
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
  // The running alphabet makes a result that starts at the wrong byte visible, which a single
  // repeated letter would hide.
  for (int i = 0; i < 3000; ++i) longValue.append(static_cast<char>('a' + i % 26));
  const std::string path = Write("[xppath]\r\npathx=" + longValue + "\r\n");
  EXPECT_EQ(ReadProfileString(path, "xppath", "pathx", ""), longValue.left(2047));
  // The key is absent here, so the default is returned, and it is cut at the same limit as a
  // stored value.
  EXPECT_EQ(ReadProfileString(path, "xppath", "pathy", longValue), longValue.left(2047));
  // A value of exactly 2047 bytes must come back whole. This overwrites the file that path names,
  // so it has to follow the checks on the long value.
  const std::string exact = Write("[xppath]\r\npathx=" + longValue.left(2047) + "\r\n");
  EXPECT_EQ(ReadProfileString(exact, "xppath", "pathx", ""), longValue.left(2047));
}

TEST_F(ProfileFileTest, MissingFileOrFolderReadsAsDefaultAndNoKeys) {
  EXPECT_EQ(ReadProfileString(FsPath("nothing.ini"), "a", "b", "d"), QByteArray("d"));
  EXPECT_TRUE(ReadProfileKeys(FsPath("nothing.ini"), "a").isEmpty());
  // A folder given in place of a file counts as unreadable, with the same result as a missing file
  // and no error reported.
  EXPECT_EQ(ReadProfileString(dir_.path().toStdString(), "a", "b", "d"), QByteArray("d"));
  EXPECT_TRUE(ReadProfileKeys(dir_.path().toStdString(), "a").isEmpty());
}

TEST_F(ProfileFileTest, KeyListingFollowsFileOrderOfTheFirstSection) {
  // Comments, blank lines and the line with nothing before "=" give no key, while "1003 Zhao" is
  // listed without any "=". The two 1001 entries are different names, since the whole text before
  // "=" counts. The second student section, spelled in capitals, is not read, so "9999 Late" must
  // not appear.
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
  // A section that exists but has no lines lists nothing; a=1 belongs to the section after it.
  EXPECT_TRUE(ReadProfileKeys(Write("[student]\r\n[next]\r\na=1\r\n"), "student").isEmpty());
}

// The entries of listed match those of lengths by position: a smaller number means that name was
// cut, and missing ones at the end were dropped.
struct BufferCase {
  const char* name;
  QList<int> lengths;  // lengths of the names in the file
  QList<int> listed;   // lengths of the names listed
};

TEST_F(ProfileFileTest, KeyListingKeepsTo16384ByteBuffer) {
  // A name costs its length plus one terminator, and the whole list needs one more at the end. A
  // single name can therefore have 16384 - 2 = 16382 bytes. After a name of 16380 bytes, 16381 are
  // used and 3 remain; two go to terminators, so the next name keeps 1 byte. After 16381 bytes
  // nothing is left for another name.
  const BufferCase cases[] = {
      // 16 names of 1,000 bytes take 16,016; the 17th gets the 366 bytes left
      // before the list's last terminator; the rest are dropped.
      {.name = "many long names",
       .lengths = QList<int>(20, 1000),
       .listed = QList<int>(16, 1000) + QList<int>{366}},
      {.name = "a name that fills the buffer exactly", .lengths = {16382, 5}, .listed = {16382}},
      {.name = "a name one byte too long", .lengths = {16383, 5}, .listed = {16382}},
      {.name = "a huge first name", .lengths = {20000}, .listed = {16382}},
      {.name = "room for nothing after", .lengths = {16381, 1}, .listed = {16381}},
      {.name = "room for one byte after", .lengths = {16380, 3}, .listed = {16380, 1}},
  };
  for (const BufferCase& c : cases) {
    QByteArray content("[student]\n");
    QList<QByteArray> names;
    for (qsizetype i = 0; i < c.lengths.size(); ++i) {
      // Distinct names: a number first, then filler.
      QByteArray name = QByteArray::number(i) + QByteArray(c.lengths[i], 'n');
      // The number in front makes the name longer than asked, so it is cut back to the exact
      // length that the buffer sums depend on.
      name.truncate(c.lengths[i]);
      names.append(name);
      content += name + "=v\n";
    }
    const QList<QByteArray> listed = ReadProfileKeys(Write(content), "student");
    // This stops the test on a mismatch, because the loop below uses the same index for listed,
    // names and c.listed.
    ASSERT_EQ(listed.size(), c.listed.size()) << c.name;
    for (qsizetype i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i], names[i].left(c.listed[i])) << c.name << " entry " << i;
    }
  }
}

// Both before and after are the whole content of a file, so a case also proves that the bytes
// around the edit did not change.
struct EditCase {
  const char* name;
  QByteArray before;
  QByteArray section;
  QByteArray key;
  QByteArray value;
  QByteArray after;
};

// A new key goes in after the last line of its section that is not blank, so the blank lines
// before the next section stay where they were. A comment counts as such a line. If the section
// does not exist, its header and the key are added at the end.
TEST(SetProfileValue, ChangesOnlyWhatTheWriteNeeds) {
  // Replacing drops everything after "=", even what looks like a trailing comment, and keeps what
  // stands before it: "x = 1 ; c" becomes "x =5". Added lines use the first line end found in the
  // content, or CRLF if there is none, as with "[a]" alone. An unfinished last line is ended
  // before something is added after it, but a replacement on that line adds no line end.
  const EditCase cases[] = {
      {.name = "replace in place",
       .before = "; top\r\n[a]\r\nx = 1 ; c\r\ny=2\r\n",
       .section = "a",
       .key = "X",
       .value = "5",
       .after = "; top\r\n[a]\r\nx =5\r\ny=2\r\n"},
      {.name = "replace keeps the key's spelling",
       .before = "[Rotat]\nIsCut=0\n",
       .section = "rotat",
       .key = "iscut",
       .value = "1",
       .after = "[Rotat]\nIsCut=1\n"},
      {.name = "replace on the last line without line end",
       .before = "[a]\nx=1",
       .section = "a",
       .key = "x",
       .value = "22",
       .after = "[a]\nx=22"},
      {.name = "append after the last filled line",
       .before = "[a]\nx=1\n\n[b]\ny=2\n",
       .section = "a",
       .key = "z",
       .value = "3",
       .after = "[a]\nx=1\nz=3\n\n[b]\ny=2\n"},
      {.name = "append after a blank-separated key",
       .before = "[a]\n\nx=1\n\n\n[b]\n",
       .section = "a",
       .key = "y",
       .value = "2",
       .after = "[a]\n\nx=1\ny=2\n\n\n[b]\n"},
      {.name = "append to an empty section",
       .before = "[a]\n\n",
       .section = "a",
       .key = "y",
       .value = "2",
       .after = "[a]\ny=2\n\n"},
      {.name = "a comment is no key",
       .before = "[a]\n;x=1\n",
       .section = "a",
       .key = "x",
       .value = "2",
       .after = "[a]\n;x=1\nx=2\n"},
      {.name = "new section at the end",
       .before = "[a]\r\nx=1\r\n",
       .section = "b",
       .key = "k",
       .value = "v",
       .after = "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
      {.name = "new file gets CRLF",
       .before = "",
       .section = "compres",
       .key = "comprerate",
       .value = "0",
       .after = "[compres]\r\ncomprerate=0\r\n"},
      {.name = "LF file stays LF",
       .before = "[a]\nx=1\n",
       .section = "b",
       .key = "k",
       .value = "v",
       .after = "[a]\nx=1\n[b]\nk=v\n"},
      {.name = "CR file stays CR",
       .before = "[a]\rx=1\r",
       .section = "a",
       .key = "y",
       .value = "2",
       .after = "[a]\rx=1\ry=2\r"},
      {.name = "first line end decides",
       .before = "[a]\nx=1\r\n",
       .section = "b",
       .key = "k",
       .value = "v",
       .after = "[a]\nx=1\r\n[b]\nk=v\n"},
      {.name = "no trailing line end, new section",
       .before = "[a]\nx=1",
       .section = "b",
       .key = "k",
       .value = "v",
       .after = "[a]\nx=1\n[b]\nk=v\n"},
      {.name = "no trailing line end, same section",
       .before = "[a]\nx=1",
       .section = "a",
       .key = "y",
       .value = "2",
       .after = "[a]\nx=1\ny=2\n"},
      {.name = "no line end at all",
       .before = "[a]",
       .section = "a",
       .key = "y",
       .value = "2",
       .after = "[a]\r\ny=2\r\n"},
      {.name = "the first of repeated sections",
       .before = "[a]\nx=1\n[A]\ny=1\n",
       .section = "a",
       .key = "y",
       .value = "2",
       .after = "[a]\nx=1\ny=2\n[A]\ny=1\n"},
      {.name = "the first of repeated keys",
       .before = "[a]\nx=1\nx=2\n",
       .section = "a",
       .key = "x",
       .value = "3",
       .after = "[a]\nx=3\nx=2\n"},
      {.name = "a bare name gets its value",
       .before = "[a]\nfoo  \nbar=1\n",
       .section = "a",
       .key = "FOO",
       .value = "2",
       .after = "[a]\nfoo=2\nbar=1\n"},
      {.name = "lines before any section are not the section",
       .before = "x=1\n",
       .section = "a",
       .key = "x",
       .value = "2",
       .after = "x=1\n[a]\nx=2\n"},
      {.name = "GBK bytes elsewhere stay",
       .before = "[student]\r\n1001 \xcd\xf5=\r\n[rotat]\r\n",
       .section = "rotat",
       .key = "iscut",
       .value = "0",
       .after = "[student]\r\n1001 \xcd\xf5=\r\n[rotat]\r\niscut=0\r\n"},
  };
  for (const EditCase& c : cases) {
    EXPECT_EQ(SetProfileValue(c.before, c.section, c.key, c.value), c.after) << c.name;
  }
}

TEST_F(ProfileFileTest, WriteCreatesTheFileAndReadsBack) {
  ASSERT_TRUE(WriteProfileString(FsPath("new.ini"), "compres", "comprerate", "35"));
  EXPECT_EQ(test::ReadFileBytes(Path("new.ini")), QByteArray("[compres]\r\ncomprerate=35\r\n"));
  // Section and key are looked up in another case than they were written in, so the match must
  // ignore case for a file made by this code too.
  EXPECT_EQ(ReadProfileString(FsPath("new.ini"), "COMPRES", "CompreRate", ""), QByteArray("35"));
}

TEST_F(ProfileFileTest, WriteKeepsEveryOtherByte) {
  // The content mixes GBK bytes, blanks around "=" and a last line without a line end, so a writer
  // that parsed the file and wrote it out anew would change bytes nobody asked to change.
  const QByteArray before(
      "; records application\n[student]\n1001 \xcd\xf5\xd0\xa1\xc3\xf7=\n\n[position]\n"
      "mex1 = 1\nxhrightlenx=4\n\n[rotat]\nrotatenum=0");
  const std::string path = Write(before);
  // The three writes build on each other: the first replaces in place and keeps the blank before
  // "=", the second adds a key before the blank line that ends the section, and the third first
  // has to end the file's last line.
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
    // The hook returns EIO at the chosen stage and 0, meaning no fault, at the others, so the
    // write gets as far as that stage. The scope lasts one round, so faults do not pile up.
    FaultScope fault([stage](WriteStage at, const std::string&) { return at == stage ? EIO : 0; });
    EXPECT_FALSE(WriteProfileString(path, "rotat", "is3to4", "0")) << static_cast<int>(stage);
    EXPECT_EQ(test::ReadFileBytes(Path("x.ini")), old) << static_cast<int>(stage);
  }
  // Hidden files are listed too, so a temporary file left behind by a failed write would show up
  // even with a leading dot.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("x.ini")});

  // A missing folder makes the write fail, and the writer must not create the folder on the way.
  EXPECT_FALSE(WriteProfileString(FsPath("sysx/xjpara.ini"), "rotat", "is3to4", "0"));
  EXPECT_FALSE(QFileInfo::exists(Path("sysx")));

  // Here the target name is a folder with something in it. The write must fail and leave that
  // folder and its content in place.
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
  // Without this check the refused write below would prove nothing, since the lock might never
  // have been held.
  ASSERT_TRUE(other.Holding());
  EXPECT_FALSE(WriteProfileString(path, "rotat", "is3to4", "0"));
  // The holder must still have its lock, which shows that the write gave up and did not take the
  // lock over.
  EXPECT_TRUE(other.Holding());
  EXPECT_EQ(test::ReadFileBytes(Path("x.ini")), old);
  other.LetGo();
  EXPECT_TRUE(WriteProfileString(path, "rotat", "is3to4", "0"));
  EXPECT_EQ(test::ReadFileBytes(Path("x.ini")), QByteArray("[rotat]\r\nis3to4=0\r\n"));
  // After one refused and one successful write, x.ini is the only file in the folder, hidden ones
  // included, so neither a temporary file nor a lock file stays there.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("x.ini")});
}

}  // namespace
}  // namespace zubrelt
