#pragma once

#include <QString>

namespace zubrelt {

// How the clerk closed a confirmation box.
enum class Answer {
  Yes,
  No,
  // Closed from the title bar: neither button, so it counts as No.
  Dismissed,
  // The third button of a three-way question, or Esc there.
  Cancel,
};

// Every box the tool shows goes through this, so the session can ask and tell
// without a window and tests can answer in advance.
class Prompts {
 public:
  virtual ~Prompts() = default;
  // No icon, the program's title as caption, one button "确定".
  virtual void ShowPlain(const QString& text) = 0;
  // Caption "信息", information icon, one button "确定".
  virtual void ShowInformation(const QString& text) = 0;
  // Caption "确认", question icon, "是[&Y]" (the default) and "否[&N]" (Esc).
  virtual Answer AskConfirmation(const QString& text) = 0;
  // Caption "确认", question icon, "是[&Y]" (the default), "否[&N]" and
  // "取消" (Esc): Yes, No or Cancel, the title bar counting as Cancel.
  virtual Answer AskYesNoCancel(const QString& text) = 0;
  // The error box: caption "Zubrelt", stop icon, one OK button. The text
  // already carries its full stop (ErrorBoxText).
  virtual void ShowError(const QString& text) = 0;
  // The save box for a file the tool makes: titled `title`, starting at
  // `suggested` (a full path), offering `filter` ("PDF 文件 (*.pdf)"); it
  // asks itself before an existing file is replaced. The path chosen, or
  // empty when the clerk cancelled.
  virtual QString AskSavePath(const QString& title, const QString& suggested,
                              const QString& filter) = 0;
};

}  // namespace zubrelt
