/*
 * Puts the results of a pass into words for the terminal: a table of photos, a closing summary and
 * a progress line. PassTable turns each row into a Line of six cells, measures the columns with
 * DisplayWidth and pads them; OutcomeText supplies the last cell. PassSummary counts the same rows
 * and adds the lines for students and sheets left over. The functions only build strings and keep
 * no state between calls; printing is left to the caller.
 */
#include "pass/pass_report.h"

#include <algorithm>
#include <array>

#include <QStringList>

#include "session/saving/write_policy.h"

namespace zubrelt {

namespace {

QString ReasonText(PhotoOutcome outcome) {
  // What the write policy left for the clerk, in the policy's words.
  if (const auto reason = ReasonOf(outcome)) return WriteReasonText(*reason);
  // Reached only by outcomes that ReasonOf gives no reason for. One without a case here ends as an
  // empty text, so a new outcome needs either a policy reason or a case.
  switch (outcome) {
    case PhotoOutcome::Written:
      return QStringLiteral("已写入");
    case PhotoOutcome::WouldWrite:
      return QStringLiteral("将写入");
    case PhotoOutcome::WriteFailed:
      return QStringLiteral("写入失败");
    case PhotoOutcome::NoPhotos:
      return QStringLiteral("纸上没有找到相片");
    case PhotoOutcome::SheetFailed:
      return QStringLiteral("出错");
    default:
      break;
  }
  return {};
}

// East Asian wide and full-width characters take two places.
bool IsWide(char32_t c) {
  // U+303F is left out because it is a half-width character inside an otherwise wide range.
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// A box at left 10, top 20, 140 wide and 188 high reads "10,20 140×188".
QString BoxText(const PixelRect& box) {
  return QStringLiteral("%1,%2 %3×%4")
      .arg(box.Left)
      .arg(box.Top)
      .arg(box.Width())
      .arg(box.Height());
}

// A further column needs a heading in PassTable and a cell in each return of LineOf. An array
// given too few values leaves the rest as empty strings, with no compile error.
constexpr int kColumns = 6;
using Line = std::array<QString, kColumns>;

QString PositionText(const PhotoRow& row) {
  return QStringLiteral("%1/%2").arg(row.position).arg(row.count);
}

Line LineOf(const PhotoRow& row) {
  if (row.outcome == PhotoOutcome::NoPhotos) return {row.sheet, {}, {}, {}, {}, OutcomeText(row)};
  if (row.outcome == PhotoOutcome::SheetFailed) {
    // Where it failed, when its photos were known; nothing of a photo.
    return {row.sheet,       row.position > 0 ? PositionText(row) : QString(), {}, {}, {},
            OutcomeText(row)};
  }
  // Cells stand in the order of the headings in PassTable.
  return {row.sheet, PositionText(row), BoxText(row.box), row.label, row.student, OutcomeText(row)};
}

}  // namespace

QString OutcomeText(const PhotoRow& row) {
  QString text = ReasonText(row.outcome);
  if (row.outcome == PhotoOutcome::Written || row.outcome == PhotoOutcome::WouldWrite) {
    text += QLatin1Char(' ') + row.file;
  } else if (row.outcome == PhotoOutcome::WriteFailed || row.outcome == PhotoOutcome::SheetFailed) {
    text += QStringLiteral("：") + row.error;
  }
  return text;
}

int DisplayWidth(const QString& text) {
  int width = 0;
  // Counts whole code points, not QChars: a character from U+20000 up is a surrogate pair of two
  // QChars but takes two places once, not twice.
  for (const char32_t c : text.toUcs4()) width += IsWide(c) ? 2 : 1;
  return width;
}

QString PassTable(const std::vector<PhotoRow>& rows) {
  // The headings are a line like the others, so they count towards the column widths too.
  std::vector<Line> lines = {{QStringLiteral("纸"), QStringLiteral("位置"), QStringLiteral("框"),
                              QStringLiteral("标签"), QStringLiteral("学生"),
                              QStringLiteral("结果")}};
  for (const PhotoRow& row : rows) lines.push_back(LineOf(row));
  std::array<int, kColumns> widths{};
  for (const Line& line : lines) {
    for (int c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], DisplayWidth(line[c]));
  }
  QString table;
  for (const Line& line : lines) {
    QString text;
    for (int c = 0; c < kColumns; ++c) {
      // Padding is the column width less the cell's own, plus two spaces between columns. With
      // "a.bmp" as the widest cell (5 places), the heading 纸 (2 places) gets 5 - 2 + 2 = 5 spaces.
      // The width is the column's maximum, so the count is at least 2.
      text += line[c];
      // The last column is not padded: no line ends in spaces.
      if (c + 1 < kColumns)
        text += QString(widths[c] - DisplayWidth(line[c]) + 2, QLatin1Char(' '));
    }
    table += text + QLatin1Char('\n');
  }
  return table;
}

QString PassSummary(const PassResult& result, bool dryRun) {
  qsizetype done = 0;
  qsizetype waiting = 0;
  for (const PhotoRow& row : result.rows) {
    if (row.outcome == PhotoOutcome::Written || row.outcome == PhotoOutcome::WouldWrite) {
      // Rows for no photos, a failed write or a failed sheet enter neither count, so the two
      // numbers can add up to less than the rows. Any other outcome counts as waiting, a newly
      // added one included.
      ++done;
    } else if (row.outcome != PhotoOutcome::NoPhotos && row.outcome != PhotoOutcome::WriteFailed &&
               row.outcome != PhotoOutcome::SheetFailed) {
      ++waiting;
    }
  }
  // The wording follows dryRun alone, while the count above takes in both Written and WouldWrite.
  const QString doneText =
      dryRun ? QStringLiteral("将写入 %1 张相片") : QStringLiteral("已写入 %1 张相片");
  QString summary = doneText.arg(done) + QStringLiteral("，%1 张要在窗口中处理。").arg(waiting);
  if (result.studentsOnNoPage && !result.studentsOnNoPage->empty()) {
    summary += QLatin1Char('\n') + OnNoPageText(*result.studentsOnNoPage);
  }
  if (!result.notDone.empty()) summary += QLatin1Char('\n') + NotDoneText(result.notDone);
  return summary;
}

QString OnNoPageText(const std::vector<QString>& students) {
  QStringList names(students.begin(), students.end());
  return QStringLiteral("名单上有 %1 名学生不在扫描的表格上：%2。")
      .arg(students.size())
      .arg(names.join(QStringLiteral("、")));
}

QString NotDoneText(const std::vector<SheetLeft>& notDone) {
  QStringList sheets;
  for (const SheetLeft& left : notDone) {
    // A sheet left from its first photo was not done at all.
    sheets << (left.fromPhoto > 1
                   ? QStringLiteral("%1（第 %2 张相片起）").arg(left.sheet).arg(left.fromPhoto)
                   : left.sheet);
  }
  return QStringLiteral("%1 张纸没有处理完：%2。")
      .arg(notDone.size())
      .arg(sheets.join(QStringLiteral("、")));
}

QString ProgressLine(const PassProgress& progress, int barWidth) {
  // At least 1, so that a pass with no sheets does not divide by zero.
  const double sheets = static_cast<double>(std::max<std::size_t>(progress.sheets, 1));
  double done = static_cast<double>(progress.sheet);
  if (progress.photos > 0) {
    // The current sheet counts by the share of its photos done; until its photos are known it adds
    // nothing.
    done += static_cast<double>(progress.photo) / static_cast<double>(progress.photos);
  }
  // With sheet 1 of 4 sheets, photo 2 of 4 and 30 places, done is 1.5 and 1.5 / 4 * 30 = 11.25, so
  // 11 places are filled and 19 are dots. The clamp keeps both fill lengths from going negative.
  const int filled = std::clamp(static_cast<int>(done / sheets * barWidth), 0, barWidth);
  // progress.sheet counts from 0 and is shown from 1: the sheet 1 above reads "纸 2/4".
  QString line = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
                 QString(barWidth - filled, QLatin1Char('.')) +
                 QStringLiteral("] 纸 %1/%2").arg(progress.sheet + 1).arg(progress.sheets);
  if (progress.photos > 0) {
    line += QStringLiteral("，相片 %1/%2").arg(progress.photo).arg(progress.photos);
  }
  return line;
}

}  // namespace zubrelt
