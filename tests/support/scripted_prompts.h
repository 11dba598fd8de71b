#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "session/prompts.h"

namespace zubrelt::test {

// Prompts that a test answers in advance and that remember every text.
class ScriptedPrompts : public Prompts {
 public:
  struct Shown {
    QString kind;  // "plain", "information", "confirm", "ask", "error", "save"
    QString text;
  };

  void ShowPlain(const QString& text) override;
  void ShowInformation(const QString& text) override;
  Answer AskConfirmation(const QString& text) override;
  // Takes its answer from confirmAnswers too; Cancel once they run out.
  Answer AskYesNoCancel(const QString& text) override;
  void ShowError(const QString& text) override;
  // Records the box as "save" with the suggested path as its text and gives
  // the next of savePaths; empty (cancelled) once they run out.
  QString AskSavePath(const QString& title, const QString& suggested,
                      const QString& filter) override;

  // Answers for the confirmation boxes, in order; No once they run out.
  std::vector<Answer> confirmAnswers;
  // Answers for the save boxes, in order.
  std::vector<QString> savePaths;
  // Runs while a box is "open", to check what happens meanwhile.
  std::function<void(const Shown&)> onShow;
  std::vector<Shown> shown;

  int Count(const QString& kind) const;

 private:
  void Record(const QString& kind, const QString& text);
};

}  // namespace zubrelt::test
