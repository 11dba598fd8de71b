/*
 * Checks the text a pass prints and the parsing of its command line, comparing whole strings so
 * that a changed word, space or punctuation mark fails a test. Report tests build their rows in
 * memory through one helper and hand them to the row wording, the table, the summary or the
 * progress bar, so no sheet is read and no photo is written. Command tests run argument lists
 * through the parser and compare the resulting options. The tests share no state and can run in
 * any order.
 */
#include "pass/pass_report.h"

#include <optional>
#include <string>
#include <vector>

#include <QStringList>

#include <gtest/gtest.h>

#include "pass/pass_command.h"

// What zubrelt-pass prints and how it reads its command line.

namespace zubrelt {
namespace {

// Fills in a row as photo `position` of 2 on a.bmp. The box holds two corners, not a size: {120,
// 80, 480, 550} is printed as 120,80 360×470, since 480 - 120 = 360 and 550 - 80 = 470. `file`,
// `label` and `error` stay unset, so a test whose text depends on them sets them itself.
PhotoRow RowOf(PhotoOutcome outcome, std::size_t position = 1, const char* student = "") {
  PhotoRow row;
  row.sheet = QStringLiteral("a.bmp");
  row.position = position;
  row.count = 2;
  row.box = {120, 80, 480, 550};
  row.outcome = outcome;
  row.student = QString::fromUtf8(student);
  return row;
}

TEST(PassReport, TellsEachOutcomeInItsOwnWords) {
  std::vector<QString> texts;
  // Counts on the outcomes being numbered without gaps from 0 and on SheetFailed being the last;
  // an outcome added after it would not be visited.
  for (int o = 0; o <= static_cast<int>(PhotoOutcome::SheetFailed); ++o) {
    texts.push_back(OutcomeText(RowOf(static_cast<PhotoOutcome>(o))));
    EXPECT_FALSE(texts.back().isEmpty()) << o;
  }
  // No two outcomes read alike.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) EXPECT_NE(texts[i], texts[j]) << i << j;
  }
  // Fixed wordings, which take nothing from the row. An outcome spelled out neither here nor
  // below, such as NoPhotos, is held only to being non-empty and unlike the others.
  const struct {
    PhotoOutcome outcome;
    const char* text;
  } words[] = {
      {PhotoOutcome::LabelNotInList, "标签不在名单中"},
      {PhotoOutcome::LabelUnreadable, "标签读不清"},
      {PhotoOutcome::AlreadyHasPhoto, "已有相片"},
      {PhotoOutcome::TwoPhotosOneStudent, "两张相片同一学号"},
      {PhotoOutcome::SizeOutOfRange, "大小不符"},
      {PhotoOutcome::Uncertain, "找到的不确定"},
      {PhotoOutcome::NoLabel, "没有标签"},
      {PhotoOutcome::BackdropOutsideRule, "背景不符"},
      {PhotoOutcome::BackdropNotMeasured, "背景量不准"},
      {PhotoOutcome::FormNumberNotInList, "不在名单中"},
      {PhotoOutcome::FormBoxUnread, "框上的号码读不出"},
  };
  for (const auto& w : words) EXPECT_EQ(OutcomeText(RowOf(w.outcome)), QString::fromUtf8(w.text));

  // These wordings end in a value from the row: the file for a photo written or to be written, the
  // error for a failure.
  PhotoRow written = RowOf(PhotoOutcome::Written);
  written.file = QStringLiteral("/p/1003.jpg");
  EXPECT_EQ(OutcomeText(written), QStringLiteral("已写入 /p/1003.jpg"));
  written.outcome = PhotoOutcome::WouldWrite;
  EXPECT_EQ(OutcomeText(written), QStringLiteral("将写入 /p/1003.jpg"));
  PhotoRow failed = RowOf(PhotoOutcome::WriteFailed);
  failed.error = QStringLiteral("不能创建文件 /p/1003.jpg。");
  EXPECT_EQ(OutcomeText(failed), QStringLiteral("写入失败：不能创建文件 /p/1003.jpg。"));
  PhotoRow sheet = RowOf(PhotoOutcome::SheetFailed, 0);
  sheet.error = QStringLiteral("PNG 文件不是扫描的纸，只收 BMP 和 JPG 文件。");
  EXPECT_EQ(OutcomeText(sheet),
            QStringLiteral("出错：PNG 文件不是扫描的纸，只收 BMP 和 JPG 文件。"));
}

// Position 0 means the sheet failed before any photo, so no place is shown; position 3 of 20 shows
// as 3/20. Both rows carry the box set by RowOf, which must not appear in the table.
TEST(PassReport, AFailedSheetsRowSaysWhereItFailedAndNothingOfAPhoto) {
  PhotoRow before = RowOf(PhotoOutcome::SheetFailed, 0);
  before.count = 0;
  before.error = QStringLiteral("x");
  PhotoRow midway = RowOf(PhotoOutcome::SheetFailed, 3);
  midway.count = 20;
  midway.error = QStringLiteral("内存不足");
  const QStringList lines = PassTable({before, midway}).split(QLatin1Char('\n'));
  // Stops the test here on a wrong count, since the lines below index into the list.
  ASSERT_EQ(lines.size(), 4);
  // simplified() squeezes the column padding to single spaces, so this test looks at the content
  // and leaves the alignment to the next one.
  EXPECT_EQ(lines[1].simplified(), QStringLiteral("a.bmp 出错：x"));
  EXPECT_EQ(lines[2].simplified(), QStringLiteral("a.bmp 3/20 出错：内存不足"));
}

TEST(PassReport, LinesUpTheColumnsWithChineseTakingTwoPlaces) {
  // Four digits, a space and two characters of two places each: 4 + 1 + 4 = 9. The full-width
  // comma also takes two places, hence 1 + 2 + 1 = 4.
  EXPECT_EQ(DisplayWidth(QStringLiteral("1003 王五")), 9);
  EXPECT_EQ(DisplayWidth(QStringLiteral("a，b")), 4);
  PhotoRow first = RowOf(PhotoOutcome::AlreadyHasPhoto, 1, "1003 王五");
  first.label = QStringLiteral("1003");
  PhotoRow second = RowOf(PhotoOutcome::LabelUnreadable, 2);
  second.box = {1, 2, 10, 20};
  const QStringList lines = PassTable({first, second}).split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 4);  // a heading, two rows, and the last line's end
  EXPECT_TRUE(lines[3].isEmpty());
  EXPECT_EQ(lines[1], QStringLiteral("a.bmp  1/2   120,80 360×470  1003  1003 王五  已有相片"));
  // Padding up to the result, with a gap of two after each column. The box text is 8 wide against
  // 14 above, giving 6 + 2 = 8; the empty label gives 4 + 2 = 6; the empty student gives 9 + 2 =
  // 11.
  EXPECT_EQ(lines[2], QStringLiteral("a.bmp  2/2   1,2 9×18") +
                          QString(8 + 6 + 11, QLatin1Char(' ')) + QStringLiteral("标签读不清"));
  // The empty label and student columns keep their places too.
  // Every column starts at the same place on every line.
  const int resultAt = DisplayWidth(lines[1].left(lines[1].indexOf(QStringLiteral("已有"))));
  // Compared by display width, because the character index of the result differs between lines
  // holding different amounts of Chinese.
  EXPECT_EQ(DisplayWidth(lines[0].left(lines[0].indexOf(QStringLiteral("结果")))), resultAt);
  EXPECT_EQ(DisplayWidth(lines[2].left(lines[2].indexOf(QStringLiteral("标签读")))), resultAt);
  // The last column is not padded.
  for (const QString& line : lines)
    EXPECT_FALSE(line.endsWith(QLatin1Char(' '))) << line.toStdString();
}

TEST(PassReport, SumsUpWhatWasWrittenAndWhatWaits) {
  PassResult result;
  // The row without a label counts as waiting; the NoPhotos row counts as neither written nor
  // waiting.
  result.rows = {RowOf(PhotoOutcome::Written), RowOf(PhotoOutcome::Written),
                 RowOf(PhotoOutcome::NoLabel), RowOf(PhotoOutcome::NoPhotos)};
  EXPECT_EQ(PassSummary(result, false), QStringLiteral("已写入 2 张相片，1 张要在窗口中处理。"));
  result.rows = {RowOf(PhotoOutcome::WouldWrite)};
  EXPECT_EQ(PassSummary(result, true), QStringLiteral("将写入 1 张相片，0 张要在窗口中处理。"));
}

// The line about students stands between the counts and the sheets not done. An absent list and an
// empty one must both leave it out, without an empty line in its place.
TEST(PassReport, NamesTheStudentsOnNoPageOfTheFormOnlyWhenFormPagesLeftSomeOut) {
  PassResult result;
  result.rows = {RowOf(PhotoOutcome::Written), RowOf(PhotoOutcome::FormBoxUnread)};
  result.notDone = {{QStringLiteral("b.bmp"), 0}};
  const QString counts = QStringLiteral("已写入 1 张相片，1 张要在窗口中处理。");
  const QString notDone = QStringLiteral("1 张纸没有处理完：b.bmp。");
  const struct {
    std::optional<std::vector<QString>> onNoPage;
    QString expected;
  } cases[] = {
      // No page of the form given, or every student on one: as ever.
      {std::nullopt, counts + QLatin1Char('\n') + notDone},
      {std::vector<QString>{}, counts + QLatin1Char('\n') + notDone},
      {std::vector<QString>{QStringLiteral("1005 王五"), QStringLiteral("1006")},
       counts + QStringLiteral("\n名单上有 2 名学生不在扫描的表格上：1005 王五、1006。\n") +
           notDone},
  };
  for (const auto& c : cases) {
    result.studentsOnNoPage = c.onNoPage;
    EXPECT_EQ(PassSummary(result, false), c.expected);
  }
}

TEST(PassReport, NamesEverySheetNotFinishedAndWhereTheStopLeftIt) {
  PassResult result;
  // A sheet failed before its photos, the photo at which a full disk
  // stopped the pass, and the sheet after it; neither the failed row nor
  // the failed write waits for the clerk.
  result.rows = {RowOf(PhotoOutcome::SheetFailed, 0), RowOf(PhotoOutcome::Written),
                 RowOf(PhotoOutcome::WriteFailed, 2)};
  // The place is printed only from the second photo on: 0 and 1 both mean the whole sheet is left,
  // so d.bmp is named as plainly as a.bmp.
  result.notDone = {{QStringLiteral("a.bmp"), 0},
                    {QStringLiteral("b.bmp"), 2},
                    {QStringLiteral("c.bmp"), 0},
                    {QStringLiteral("d.bmp"), 1}};
  EXPECT_EQ(PassSummary(result, false),
            QStringLiteral("已写入 1 张相片，0 张要在窗口中处理。\n"
                           "4 张纸没有处理完：a.bmp、b.bmp（第 2 张相片起）、c.bmp、d.bmp。"));
}

TEST(PassReport, DrawsTheProgressOfSheetsAndPhotos) {
  EXPECT_EQ(ProgressLine({0, 2, 0, 0}, 10), QStringLiteral("[..........] 纸 1/2"));
  // Half of the first of two sheets is a quarter of the work, and a quarter of 10 places is 2.5,
  // drawn as 2. The sheet shown is the number done plus one.
  EXPECT_EQ(ProgressLine({0, 2, 2, 4}, 10), QStringLiteral("[##........] 纸 1/2，相片 2/4"));
  EXPECT_EQ(ProgressLine({1, 2, 4, 4}, 10), QStringLiteral("[##########] 纸 2/2，相片 4/4"));
  // No sheets and no photos must still give an empty bar; the photo part is left out while the
  // photo total is 0.
  EXPECT_EQ(ProgressLine({0, 0, 0, 0}, 4), QStringLiteral("[....] 纸 1/0"));
}

// A bad option or a bad value ends the reading, so sheets after it are not collected: "--force
// a.bmp" leaves none, while "a.bmp --jobs" keeps a.bmp. An option takes the next argument as its
// value whatever it looks like, which makes "--jobs a.bmp" a bad number. After "--" everything is
// a sheet. Jobs may run from 1 to 1024, and asking for help needs no sheet.
TEST(PassCommand, ReadsOptionsAndSheetsInAnyOrder) {
  const struct {
    std::vector<std::string> arguments;
    bool help;
    bool dryRun;
    const char* settings;  // nullptr: the default
    std::vector<std::string> sheets;
    bool error;
    std::size_t jobs;  // 0: DefaultJobs()
  } cases[] = {
      {{"a.bmp"}, false, false, nullptr, {"a.bmp"}, false, 0},
      {{"--dry-run", "a.bmp", "b.jpg"}, false, true, nullptr, {"a.bmp", "b.jpg"}, false, 0},
      {{"a.bmp", "--settings", "/s/x.ini", "--dry-run"},
       false,
       true,
       "/s/x.ini",
       {"a.bmp"},
       false,
       0},
      {{"--settings=/s/y.ini", "a.bmp"}, false, false, "/s/y.ini", {"a.bmp"}, false, 0},
      {{"--", "--dry-run", "-"}, false, false, nullptr, {"--dry-run", "-"}, false, 0},
      {{"--help"}, true, false, nullptr, {}, false, 0},
      {{"a.bmp", "-h"}, true, false, nullptr, {"a.bmp"}, false, 0},
      {{}, false, false, nullptr, {}, true, 0},
      {{"--dry-run"}, false, true, nullptr, {}, true, 0},
      {{"a.bmp", "--settings"}, false, false, nullptr, {"a.bmp"}, true, 0},
      {{"--settings=", "a.bmp"}, false, false, "", {"a.bmp"}, true, 0},
      {{"--force", "a.bmp"}, false, false, nullptr, {}, true, 0},
      {{"--jobs", "4", "a.bmp"}, false, false, nullptr, {"a.bmp"}, false, 4},
      {{"a.bmp", "--jobs=1"}, false, false, nullptr, {"a.bmp"}, false, 1},
      {{"--jobs", "1024", "a.bmp"}, false, false, nullptr, {"a.bmp"}, false, 1024},
      {{"a.bmp", "--jobs"}, false, false, nullptr, {"a.bmp"}, true, 0},
      {{"--jobs", "0", "a.bmp"}, false, false, nullptr, {}, true, 0},
      {{"--jobs", "1025", "a.bmp"}, false, false, nullptr, {}, true, 0},
      {{"--jobs=-2", "a.bmp"}, false, false, nullptr, {}, true, 0},
      {{"--jobs", "a.bmp"}, false, false, nullptr, {}, true, 0},
      {{"--jobs=", "a.bmp"}, false, false, nullptr, {}, true, 0},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& a : c.arguments) joined += a + " ";
    SCOPED_TRACE(joined);
    const PassCommand command = ParsePassCommand(c.arguments);
    EXPECT_EQ(command.help, c.help);
    EXPECT_EQ(command.options.dryRun, c.dryRun);
    EXPECT_EQ(command.settingsPath.has_value(), c.settings != nullptr);
    // The check above does not stop the test, so the path is tested again before it is
    // dereferenced.
    if (c.settings != nullptr && command.settingsPath) {
      EXPECT_EQ(*command.settingsPath, c.settings);
    }
    EXPECT_EQ(command.options.sheets, c.sheets);
    EXPECT_EQ(!command.error.isEmpty(), c.error) << command.error.toStdString();
    // The number of jobs is compared only for a command line that was accepted; the 0 in the
    // failing cases is a filler.
    if (!c.error) {
      EXPECT_EQ(command.options.jobs, c.jobs != 0 ? c.jobs : DefaultJobs());
    }
  }
  // The message has to name the option at fault, both for an unknown option and for a bad value.
  EXPECT_TRUE(ParsePassCommand({"--force"}).error.contains(QStringLiteral("--force")));
  EXPECT_TRUE(ParsePassCommand({"--jobs", "x", "a.bmp"}).error.contains(QStringLiteral("--jobs")));
  EXPECT_GE(DefaultJobs(), 1u);
}

}  // namespace
}  // namespace zubrelt
