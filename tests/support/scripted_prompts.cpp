/*
 * Stands in for message boxes: each call is noted through Record, then answered from a list the
 * test filled beforehand. Both kinds of question draw on the same confirmAnswers, so their answers
 * must be queued in the order the boxes appear.
 */
#include "support/scripted_prompts.h"

namespace zubrelt::test {

void ScriptedPrompts::ShowPlain(const QString& text) { Record(QStringLiteral("plain"), text); }

void ScriptedPrompts::ShowInformation(const QString& text) {
  Record(QStringLiteral("information"), text);
}

Answer ScriptedPrompts::AskConfirmation(const QString& text) {
  Record(QStringLiteral("confirm"), text);
  // Looked at only after Record has run onShow, so that callback can still queue the answer to the
  // box it is told of.
  if (confirmAnswers.empty()) return Answer::No;
  const Answer answer = confirmAnswers.front();
  confirmAnswers.erase(confirmAnswers.begin());
  return answer;
}

Answer ScriptedPrompts::AskYesNoCancel(const QString& text) {
  Record(QStringLiteral("ask"), text);
  if (confirmAnswers.empty()) return Answer::Cancel;
  const Answer answer = confirmAnswers.front();
  confirmAnswers.erase(confirmAnswers.begin());
  return answer;
}

void ScriptedPrompts::ShowError(const QString& text) { Record(QStringLiteral("error"), text); }

QString ScriptedPrompts::AskSavePath(const QString& /*title*/, const QString& suggested,
                                     const QString& /*filter*/) {
  Record(QStringLiteral("save"), suggested);
  if (savePaths.empty()) return QString();
  const QString path = savePaths.front();
  savePaths.erase(savePaths.begin());
  return path;
}

void ScriptedPrompts::Record(const QString& kind, const QString& text) {
  // Stored before the callback runs, so onShow already finds the box in shown and in Count().
  shown.push_back({kind, text});
  if (onShow) onShow(shown.back());
}

int ScriptedPrompts::Count(const QString& kind) const {
  int n = 0;
  for (const auto& box : shown) n += box.kind == kind ? 1 : 0;
  return n;
}

}  // namespace zubrelt::test
