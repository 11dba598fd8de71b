#pragma once

#include <QPointer>
#include <QWidget>

#include "session/prompts.h"

namespace zubrelt {

// The boxes on real Qt dialogs: modal, centred on the screen, text wrapped
// within half the screen's width, buttons in one centred row.
class QtPrompts : public Prompts {
 public:
  explicit QtPrompts(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  void ShowPlain(const QString& text) override;
  void ShowInformation(const QString& text) override;
  Answer AskConfirmation(const QString& text) override;
  Answer AskYesNoCancel(const QString& text) override;
  void ShowError(const QString& text) override;
  QString AskSavePath(const QString& title, const QString& suggested,
                      const QString& filter) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace zubrelt
