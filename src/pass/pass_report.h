#pragma once

#include <vector>

#include <QString>

#include "pass/sheet_pass.h"

namespace zubrelt {

// What became of a photo, in a few words for the clerk: "已写入",
// "标签读不清", "已有相片"...
QString OutcomeText(const PhotoRow& row);

// The table of every photo: sheet, position ("3/8"), box, label read,
// student (number and name) and what became of it, one line each with the
// columns lined up on a terminal (a Chinese character takes two places).
QString PassTable(const std::vector<PhotoRow>& rows);

// The last line: how many were written (or would be) and how many wait for
// the clerk; below it, when pages of the class form left students of the
// list out, the OnNoPageText line, and when the pass did not finish every
// sheet, the NotDoneText line.
QString PassSummary(const PassResult& result, bool dryRun);

// The students of the list on no page of the form given: "名单上有 2 名学生
// 不在扫描的表格上：1005 王五、1006 赵六。"
QString OnNoPageText(const std::vector<QString>& students);

// How many sheets were not finished and which, each from the photo it was
// left at when that was not its first: "2 张纸没有处理完：b.bmp、c.bmp（第 3
// 张相片起）。"
QString NotDoneText(const std::vector<SheetLeft>& notDone);

// One line of progress, `barWidth` places of bar and the sheet and photo
// counts, to be redrawn in place.
QString ProgressLine(const PassProgress& progress, int barWidth = 30);

// The places a text takes on a terminal.
int DisplayWidth(const QString& text);

}  // namespace zubrelt
