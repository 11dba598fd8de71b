/*
 * Pairs each line of shortcut help with the key sequences it describes and the window handler each
 * one calls. MakeTable assembles the rows, taking the arrow keys from NudgeKeys, and ShortcutTable
 * keeps the result for later calls. ShortcutHelpText reads only the rows' text and puts the photo
 * rules' lines beneath it. The actions store no window; whoever runs one passes the window in.
 */
#include "ui/shortcut_table.h"

#include <QStringList>

#include "session/rules/photo_rules.h"
#include "ui/crop_window.h"

namespace zubrelt {

namespace {

std::vector<ShortcutKey> NudgeKeys() {
  struct Nudge {
    Qt::Key key;
    int dx;
    int dy;
  };
  std::vector<ShortcutKey> keys;
  for (const Nudge& n : {Nudge{Qt::Key_Left, -1, 0}, Nudge{Qt::Key_Right, 1, 0},
                         Nudge{Qt::Key_Up, 0, -1}, Nudge{Qt::Key_Down, 0, 1}}) {
    // Captures n by value: the action runs long after the loop and its list of steps are gone, so
    // a reference would dangle.
    keys.push_back(
        {QKeySequence(Qt::CTRL | n.key), [n](CropWindow& w) { w.OnCutNudged(n.dx, n.dy); }});
    // The same unit step times ten: Left, (-1, 0), becomes (-10, 0).
    keys.push_back({QKeySequence(Qt::CTRL | Qt::SHIFT | n.key),
                    [n](CropWindow& w) { w.OnCutNudged(10 * n.dx, 10 * n.dy); }});
  }
  return keys;
}

// Row order is the order of the help lines. Qt tells the main Enter key (Key_Return) from the
// keypad's (Key_Enter), so Ctrl+Enter needs both entries.
std::vector<ShortcutRow> MakeTable() {
  auto grow = [](CropWindow& w) { w.OnCutResized(CutResize::Grow); };
  return {
      {QStringLiteral("Ctrl+←/→/↑/↓：切取框移动 1 个像素，加按 Shift 移动 10 个像素"), NudgeKeys()},
      // The keypad's keys come with the keypad modifier, which the shortcut
      // map drops when nothing matches with it: Ctrl++ and Ctrl+- cover them.
      {QStringLiteral("Ctrl+= 或 Ctrl++：切取框放大；Ctrl+-：缩小"),
       {{QKeySequence(Qt::CTRL | Qt::Key_Equal), grow},
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), grow},
        {QKeySequence(Qt::CTRL | Qt::Key_Minus),
         [](CropWindow& w) { w.OnCutResized(CutResize::Shrink); }}}},
      {QStringLiteral("Ctrl+N：切取纸上的下一张相片；Ctrl+Shift+N：上一张"
                      "（从上到下、从左到右，到头后从另一头接着）"),
       {{QKeySequence(Qt::CTRL | Qt::Key_N), [](CropWindow& w) { w.OnFoundPhotoTaken(1); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
         [](CropWindow& w) { w.OnFoundPhotoTaken(-1); }}}},
      {QStringLiteral("Ctrl+Enter：纸上所有的相片按标签与学生配对，一起查看、一起存盘"),
       {{QKeySequence(Qt::CTRL | Qt::Key_Return), [](CropWindow& w) { w.OnBoardPressed(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), [](CropWindow& w) { w.OnBoardPressed(); }}}},
      {QStringLiteral("Ctrl+S：相片存盘，然后选择名单中下一个还没有相片的学生"),
       {{QKeySequence(Qt::CTRL | Qt::Key_S), [](CropWindow& w) { w.OnSaveAndMoveOnPressed(); }}}},
      {QStringLiteral("Ctrl+F：选择使相片文件符合规定大小的最高质量"),
       {{QKeySequence(Qt::CTRL | Qt::Key_F), [](CropWindow& w) { w.OnFitQualityPressed(); }}}},
      {QStringLiteral("Ctrl+P：写出全班的相片表格（A4 PDF），每个学生一个框，印出后把相片贴在框里"),
       {{QKeySequence(Qt::CTRL | Qt::Key_P), [](CropWindow& w) { w.OnFormPressed(); }}}},
      {QStringLiteral("F1：本说明"),
       {{QKeySequence(Qt::Key_F1), [](CropWindow& w) { w.OnHelpPressed(); }}}},
  };
}

}  // namespace

const std::vector<ShortcutRow>& ShortcutTable() {
  // Built on the first call and kept until exit, so the returned reference stays valid between
  // calls.
  static const std::vector<ShortcutRow> table = MakeTable();
  return table;
}

QString ShortcutHelpText(const PhotoRules& rules) {
  QStringList lines = {QStringLiteral("快捷键（焦点在任何控件上都可用）：")};
  for (const ShortcutRow& row : ShortcutTable()) lines << row.help;
  // An empty entry, which join turns into a blank line between the shortcuts and the rules.
  lines << QString();
  lines << PhotoRulesHelpLines(rules);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace zubrelt
