#pragma once

#include <QString>

namespace zubrelt {

// Result codes of the boxes, as the records side of the world knows them.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Every box the tool shows goes through this, so tests can answer them.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // No icon, the program's title as caption, one button "确定".
  virtual void Plain(const QString& text) = 0;
  // Caption "信息", information icon, one button "确定"; returns kIdOk.
  virtual int Information(const QString& text) = 0;
  // Caption "确认", question icon, "是[&Y]" (default) and "否[&N]" (Esc);
  // returns kIdYes, kIdNo, or kIdCancel when closed from the title bar.
  virtual int Confirm(const QString& text) = 0;
  // The error box: text already carries its full stop (ErrorBoxText), caption
  // "Zubrelt", stop icon, one OK button.
  virtual void ErrorBox(const QString& text) = 0;
};

}  // namespace zubrelt
